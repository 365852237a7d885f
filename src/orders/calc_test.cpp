#include "orders/calc.h"

#include <cmath>
#include <limits>

#include "orders/order_test_support.h"

namespace orders {
namespace {

using order_testing::OrderDb;
using Bill = OrderDb;

struct Line {
  std::int64_t price;
  std::int64_t addon_total;
  std::int64_t qty;
  double tax_rate;
};

struct BillCase {
  const char* name;
  const char* order_type = "dine_in";
  const char* service_percent = "0";
  const char* gst_enabled = "1";
  const char* discount_type = "percent";
  double discount_value = 0;
  std::int64_t packing = 0;
  std::int64_t delivery = 0;
  bool is_nc = false;
  std::vector<Line> lines;
  BillTotals want;  // subtotal, discount, service, tax, round_off, total
};

TEST_F(Bill, FiguresFollowTheFixedOrderOfOperations) {
  const std::vector<Line> worked = {{26000, 3000, 2, 5}, {6000, 0, 3, 5}, {7000, 0, 1, 18}, {9900, 0, 0, 5}};
  const BillCase cases[] = {
      {.name = "worked example, 10 percent",
       .service_percent = "5",
       .discount_value = 10,
       .lines = worked,
       .want = {83000, 8300, 3735, 4741, 24, 83200}},
      {.name = "worked example, flat 50 rupees",
       .service_percent = "5",
       .discount_type = "flat",
       .discount_value = 50,
       .lines = worked,
       .want = {83000, 5000, 3900, 4950, 50, 86900}},
      {.name = "a half paisa of tax rounds up",
       .order_type = "takeaway",
       .lines = {{31930, 0, 1, 5}},
       .want = {31930, 0, 0, 1597, -27, 33500}},
      {.name = "GST off",
       .order_type = "takeaway",
       .gst_enabled = "0",
       .lines = {{33450, 0, 1, 5}},
       .want = {33450, 0, 0, 0, 50, 33500}},
      {.name = "takeaway ignores the service charge",
       .order_type = "takeaway",
       .service_percent = "10",
       .lines = {{10000, 0, 1, 5}},
       .want = {10000, 0, 0, 500, 0, 10500}},
      {.name = "GST off still charges service",
       .service_percent = "10",
       .gst_enabled = "0",
       .lines = {{10000, 0, 1, 5}},
       .want = {10000, 0, 1000, 0, 0, 11000}},
      {.name = "flat discount above the subtotal leaves the charges",
       .order_type = "takeaway",
       .service_percent = "10",
       .discount_type = "flat",
       .discount_value = 500,
       .packing = 2050,
       .lines = {{10000, 0, 1, 5}},
       .want = {10000, 10000, 0, 0, 50, 2100}},
      {.name = "no-charge bill with packing",
       .packing = 2000,
       .delivery = 3000,
       .is_nc = true,
       .lines = {{10000, 500, 2, 5}},
       .want = {21000, 21000, 0, 0, 0, 0}},
      {.name = "service percent 7.5",
       .service_percent = "7.5",
       .lines = {{10000, 0, 1, 5}},
       .want = {10000, 0, 750, 538, 12, 11300}},
      {.name = "service percent with a blank counts as 0",
       .service_percent = " 5",
       .lines = {{10000, 0, 1, 5}},
       .want = {10000, 0, 0, 500, 0, 10500}},
      {.name = "service percent that is no number counts as 0",
       .service_percent = "abc",
       .lines = {{10000, 0, 1, 5}},
       .want = {10000, 0, 0, 500, 0, 10500}},
      {.name = "\"Percent\" is a flat discount in rupees",
       .order_type = "takeaway",
       .discount_type = "Percent",
       .discount_value = 10,
       .lines = {{10000, 0, 1, 5}},
       .want = {10000, 1000, 0, 450, 50, 9500}},
      {.name = "negative discount gives none",
       .order_type = "takeaway",
       .discount_value = -10,
       .lines = {{10000, 0, 1, 5}},
       .want = {10000, 0, 0, 500, 0, 10500}},
      {.name = "only a delivery charge",
       .order_type = "delivery",
       .delivery = 4050,
       .lines = {{10000, 0, 0, 5}},
       .want = {0, 0, 0, 0, 50, 4100}},
      {.name = "negative subtotal gets no discount",
       .order_type = "takeaway",
       .discount_value = 10,
       .lines = {{-5000, 0, 1, 5}},
       .want = {-5000, 0, 0, -250, -50, -5300}},
  };
  for (const auto& c : cases) {
    set_setting("service_charge_percent", c.service_percent);
    set_setting("gst_enabled", c.gst_enabled);
    const auto id = insert(
        "INSERT INTO orders (order_type, discount_type, discount_value, packing_charge, delivery_charge, is_nc) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6)",
        c.order_type, c.discount_type, c.discount_value, c.packing, c.delivery, c.is_nc);
    for (const auto& l : c.lines) {
      insert("INSERT INTO order_items (order_id, name, price, addon_total, qty, tax_rate) "
             "VALUES (?1, 'x', ?2, ?3, ?4, ?5)",
             id, l.price, l.addon_total, l.qty, l.tax_rate);
    }
    core::Result<BillTotals> got = [&] {
      auto locked = state().lock();
      return recalc_order(locked.db(), id);
    }();
    ASSERT_TRUE(got) << c.name << ": " << got.error();
    EXPECT_EQ(*got, c.want) << c.name << ": got " << got->subtotal << " " << got->discount_amount << " "
                            << got->service_charge << " " << got->tax_amount << " " << got->round_off << " "
                            << got->total;
    const auto& w = c.want;
    EXPECT_EQ(rows(fmt::format("SELECT subtotal, discount_amount, service_charge, tax_amount, round_off, total "
                               "FROM orders WHERE id = {}",
                               id)),
              fmt::format("{}|{}|{}|{}|{}|{}", w.subtotal, w.discount_amount, w.service_charge, w.tax_amount,
                          w.round_off, w.total))
        << c.name;
  }
}

TEST_F(Bill, AnUnknownOrderIsTheNoRowError) {
  auto locked = state().lock();
  auto got = recalc_order(locked.db(), 999);
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error(), "Query returned no rows");
}

TEST(BillArithmetic, RoundingIsHalfAwayFromZeroAndSaturates) {
  constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
  constexpr auto kMin = std::numeric_limits<std::int64_t>::min();
  const struct {
    double in;
    std::int64_t want;
  } cases[] = {
      {1596.5, 1597}, {2.5, 3}, {-2.5, -3}, {2.4999999, 2}, {-0.4, 0}, {std::nan(""), 0},
      {1e300, kMax},  {-1e300, kMin}, {9223372036854775808.0, kMax}, {-9223372036854775808.0, kMin},
      {std::numeric_limits<double>::infinity(), kMax},
  };
  for (const auto& c : cases) EXPECT_EQ(round_to_int(c.in), c.want) << c.in;
}

TEST(BillArithmetic, ServicePercentIsADecimalNumberWrittenInFull) {
  const struct {
    const char* in;
    std::optional<double> want;
  } cases[] = {
      {"5", 5}, {"7.5", 7.5}, {"+2", 2}, {"-1.5", -1.5}, {".5", 0.5}, {"5.", 5}, {"1e1", 10}, {"2.5E-1", 0.25},
      {"", std::nullopt}, {" 5", std::nullopt}, {"5 ", std::nullopt}, {"abc", std::nullopt}, {"inf", std::nullopt},
      {"nan", std::nullopt}, {"0x10", std::nullopt}, {"1e", std::nullopt}, {"+-1", std::nullopt}, {".", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_decimal(c.in), c.want) << c.in;
  EXPECT_EQ(parse_decimal("1e999"), std::numeric_limits<double>::infinity());
}

TEST(BillArithmetic, AnOverflowingLineRefusesTheBill) {
  BillInput in;
  in.lines = {{1'000'000'000'000'000'000, 10, 5}};
  EXPECT_EQ(compute_bill(in).error(), kNumbersTooLarge);
  in.lines = {{std::numeric_limits<std::int64_t>::max() / 2 + 1, 1, 0}, {std::numeric_limits<std::int64_t>::max() / 2 + 1, 1, 0}};
  EXPECT_EQ(compute_bill(in).error(), kNumbersTooLarge);
  // Charges that push the gross past the limit.
  in.lines = {{100, 1, 0}};
  in.packing_charge = std::numeric_limits<std::int64_t>::max();
  EXPECT_EQ(compute_bill(in).error(), kNumbersTooLarge);
  // A gross that fits, but whose rounding to whole rupees would not.
  in.packing_charge = std::numeric_limits<std::int64_t>::max() - 100;
  EXPECT_EQ(compute_bill(in).error(), kNumbersTooLarge);
}

}  // namespace
}  // namespace orders
