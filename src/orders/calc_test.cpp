/*
 * Checks the bill arithmetic with a table of cases read from bill_cases.json and with small tables
 * written here. A case the order columns can hold is stored and goes through recalc_order, so
 * reading, computing and writing are tested together; the others go straight to compute_bill. The
 * BillArithmetic tests need no database and cover rounding, number parsing and overflow.
 */
#include "orders/calc.h"

#include <cmath>
#include <fstream>
#include <limits>

#include <nlohmann/json.hpp>

#include "core/stored_values.h"
#include "orders/order_test_support.h"
#include "temp_dir.h"

namespace orders {
namespace {

using order_testing::OrderDb;

// The same table of bills runs against the page's preview, so the two can never disagree.
nlohmann::json bill_cases() {
  std::ifstream in(testing_support::test_data_dir() / "bill_cases.json");
  return nlohmann::json::parse(in);
}

// Adds storing a JSON case to the database fixture, so a test can compare the figures returned
// with those in the row.
class Bill : public OrderDb {
 protected:
  // Stores the order as saving it would and recalculates it.
  base::Result<BillTotals> store_and_recalc(const nlohmann::json& c, bool is_nc = false);
};

base::Result<BillTotals> Bill::store_and_recalc(const nlohmann::json& c, bool is_nc) {
  auto& db = *this;
  // Settings are stored as text, and recalc_order reads them from the database, so they must be in
  // place before it runs.
  db.set_setting("service_charge_percent", c["settings"]["service_charge_percent"].get<std::string>());
  db.set_setting("gst_enabled", c["settings"]["gst_enabled"].get<std::string>());
  const auto id = db.insert(
      "INSERT INTO orders (order_type, discount_type, discount_value, packing_charge, delivery_charge, is_nc) "
      "VALUES (?1, ?2, ?3, ?4, ?5, ?6)",
      c["orderType"].get<std::string>(), c["discountType"].get<std::string>(), c["discountValue"].get<double>(),
      c["packingCharge"].get<std::int64_t>(), c["deliveryCharge"].get<std::int64_t>(), is_nc);
  // Add-ons are summed into addon_total and kept apart from the price, which leaves the adding of
  // the two to recalc_order.
  for (const auto& l : c["lines"]) {
    std::int64_t addons = 0;
    for (const auto& a : l["addons"]) addons += a.get<std::int64_t>();
    db.insert(
        "INSERT INTO order_items (order_id, name, price, addon_total, qty, tax_rate) "
        "VALUES (?1, 'x', ?2, ?3, ?4, ?5)",
        id, l["price"].get<std::int64_t>(), addons, l["qty"].get<std::int64_t>(), l["taxRate"].get<double>());
  }
  // A line taken off after a KOT stays at quantity 0 and must not count.
  db.insert(
      "INSERT INTO order_items (order_id, name, price, addon_total, qty, kot_qty, tax_rate) "
      "VALUES (?1, 'void', 9900, 0, 0, 1, 5)",
      id);
  // The lambda holds the lock for the calculation only and gives it up before the row is read
  // back. recalc_order expects its caller to hold it.
  auto got = [&] {
    auto locked = db.state().lock();
    return recalc_order(locked.db(), id);
  }();
  // After a failure there are no figures to compare, so the error goes back to the caller, which
  // asserts on it.
  if (got) {
    EXPECT_EQ(db.rows(fmt::format("SELECT subtotal, discount_amount, service_charge, tax_amount, round_off, total "
                                  "FROM orders WHERE id = {}",
                                  id)),
              fmt::format("{}|{}|{}|{}|{}|{}", got->subtotal, got->discount_amount, got->service_charge,
                          got->tax_amount, got->round_off, got->total));
  }
  return got;
}

// Whether the order's columns may hold the case as stored.
bool storable(const nlohmann::json& c) {
  // Asks the columns' own rules, so a changed rule moves a case from one path to the other without
  // an edit here. The discount type, the discount value and each line's price decide.
  bool held = core::holds(core::column_rule("orders", "discount_type"), c["discountType"].get<std::string>()) &&
              core::holds(core::column_rule("orders", "discount_value"), c["discountValue"].get<double>());
  for (const auto& l : c["lines"]) {
    held = held && core::holds(core::column_rule("order_items", "price"), l["price"].get<std::int64_t>());
  }
  return held;
}

// The bill of a case figured by the arithmetic alone, as the page's preview
// figures what is typed.
base::Result<BillTotals> compute_case(const nlohmann::json& c) {
  BillInput in;
  in.discount_type = c["discountType"].get<std::string>();
  in.discount_value = c["discountValue"].get<double>();
  in.packing_charge = c["packingCharge"].get<std::int64_t>();
  in.delivery_charge = c["deliveryCharge"].get<std::int64_t>();
  // Repeats the choices recalc_order makes: "0" turns GST off, only dine-in bears service, and a
  // percent that does not parse counts as 0. If one side changes, the other has to follow.
  in.gst_on = c["settings"]["gst_enabled"].get<std::string>() != "0";
  if (c["orderType"] == "dine_in") {
    in.service_percent = parse_decimal(c["settings"]["service_charge_percent"].get<std::string>()).value_or(0.0);
  }
  for (const auto& l : c["lines"]) {
    std::int64_t addons = 0;
    for (const auto& a : l["addons"]) addons += a.get<std::int64_t>();
    in.lines.push_back(
        {l["price"].get<std::int64_t>() + addons, l["qty"].get<std::int64_t>(), l["taxRate"].get<double>()});
  }
  return compute_bill(in);
}

TEST_F(Bill, FiguresFollowTheFixedOrderOfOperations) {
  for (const auto& c : bill_cases()) {
    const auto name = c["name"].get<std::string>();
    const auto& w = c["want"];
    // Filled by position in the order of BillTotals' fields, which differ in name from the JSON
    // keys.
    const BillTotals want{w["subtotal"],  w["discountAmount"], w["serviceCharge"],
                          w["taxAmount"], w["roundOff"],       w["total"]};
    // A case no order may be stored as (a discount type or a price outside
    // the columns' rules) is one the page's preview still meets as typed.
    const auto got = storable(c) ? store_and_recalc(c) : compute_case(c);
    // A refused bill ends the test at this case, since there is nothing to dereference; wrong
    // figures are reported and the loop goes on.
    ASSERT_TRUE(got) << name << ": " << got.error();
    EXPECT_EQ(*got, want) << name << ": got " << got->subtotal << " " << got->discount_amount << " "
                          << got->service_charge << " " << got->tax_amount << " " << got->round_off << " "
                          << got->total;
  }
}

// 10000 plus 500 of add-ons, times 2, gives 21000, all of it discounted. The 10 percent service,
// the GST and the charges of 2000 and 3000 leave no trace, and the line at quantity 0 that
// store_and_recalc adds does not count either.
TEST_F(Bill, NoChargeBillDiscountsEverythingChargesIncluded) {
  const auto c = nlohmann::json::parse(R"({"orderType": "dine_in",
      "settings": {"service_charge_percent": "10", "gst_enabled": "1"},
      "discountType": "percent", "discountValue": 0, "packingCharge": 2000, "deliveryCharge": 3000,
      "lines": [{"price": 10000, "addons": [500], "qty": 2, "taxRate": 5}]})");
  const auto got = store_and_recalc(c, true);
  ASSERT_TRUE(got) << got.error();
  EXPECT_EQ(*got, (BillTotals{21000, 21000, 0, 0, 0, 0}));
}

// The order is looked up before its lines and settings, so an unknown id gives its own error and
// not an empty bill.
TEST_F(Bill, AnUnknownOrderIsNamed) {
  auto locked = state().lock();
  auto got = recalc_order(locked.db(), 999);
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error().text, "Order 999 was not found.");
}

// 2.5 and -2.5 both move away from zero, which rounding halves to even would not do.
// 9223372036854775808.0 is 2^63, one more than the largest integer, and saturates; its negative is
// the smallest integer and converts exactly.
TEST(BillArithmetic, RoundingIsHalfAwayFromZeroAndSaturates) {
  constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
  constexpr auto kMin = std::numeric_limits<std::int64_t>::min();
  const struct {
    double in;
    std::int64_t want;
  } cases[] = {
      {1596.5, 1597},
      {2.5, 3},
      {-2.5, -3},
      {2.4999999, 2},
      {-0.4, 0},
      {std::nan(""), 0},
      {1e300, kMax},
      {-1e300, kMin},
      {9223372036854775808.0, kMax},
      {-9223372036854775808.0, kMin},
      {std::numeric_limits<double>::infinity(), kMax},
  };
  for (const auto& c : cases) EXPECT_EQ(round_to_int(c.in), c.want) << c.in;
}

// A leading plus has its own row because from_chars refuses it and parse_decimal has to strip it.
// "1e" has an exponent without digits, and "0x10" stops at the x, so both are refused.
TEST(BillArithmetic, ServicePercentIsADecimalNumberWrittenInFull) {
  const struct {
    const char* in;
    std::optional<double> want;
  } cases[] = {
      {"5", 5},
      {"7.5", 7.5},
      {"+2", 2},
      {"-1.5", -1.5},
      {".5", 0.5},
      {"5.", 5},
      {"1e1", 10},
      {"2.5E-1", 0.25},
      {"", std::nullopt},
      {" 5", std::nullopt},
      {"5 ", std::nullopt},
      {"abc", std::nullopt},
      {"inf", std::nullopt},
      {"nan", std::nullopt},
      {"0x10", std::nullopt},
      {"1e", std::nullopt},
      {"+-1", std::nullopt},
      {".", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_decimal(c.in), c.want) << c.in;
  // Too large for a double but well formed, so it becomes infinity and not a refusal.
  EXPECT_EQ(parse_decimal("1e999"), std::numeric_limits<double>::infinity());
}

TEST(BillArithmetic, AnOverflowingLineRefusesTheBill) {
  BillInput in;
  // 10^18 times 10 is 10^19, above the 64-bit limit of about 9.22 * 10^18, so the line's own
  // product fails.
  in.lines = {{1'000'000'000'000'000'000, 10, 5}};
  EXPECT_EQ(compute_bill(in).error().text, kNumbersTooLarge);
  // Each line is 2^62 and fits alone; the second brings the subtotal to 2^63, one past the limit,
  // so here the sum fails and not a product.
  in.lines = {{std::numeric_limits<std::int64_t>::max() / 2 + 1, 1, 0},
              {std::numeric_limits<std::int64_t>::max() / 2 + 1, 1, 0}};
  EXPECT_EQ(compute_bill(in).error().text, kNumbersTooLarge);
  // Charges that push the gross past the limit.
  in.lines = {{100, 1, 0}};
  // The line leaves 100 after discount, with no service or tax, so adding the largest integer
  // overflows in the loop over the charges.
  in.packing_charge = std::numeric_limits<std::int64_t>::max();
  EXPECT_EQ(compute_bill(in).error().text, kNumbersTooLarge);
  // A gross that fits, but whose rounding to whole rupees would not.
  in.packing_charge = std::numeric_limits<std::int64_t>::max() - 100;
  // The gross is now exactly the largest integer. Divided by 100 as a double it becomes
  // 92233720368547760, and that times 100 is past the limit, so the checked product refuses the
  // bill.
  EXPECT_EQ(compute_bill(in).error().text, kNumbersTooLarge);
}

}  // namespace
}  // namespace orders
