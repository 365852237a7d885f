/*
 * Tests the loyalty rules first as plain functions over tables of cases, then the database steps
 * and the two commands on a fixture with one customer and one order. The fixture's helpers turn
 * each result into text, "ok" or the error sentence, so success and refusal are compared alike.
 * Within a database test the balance carries on from step to step, so the order of the lines is
 * part of the expected numbers.
 */
#include "orders/loyalty.h"

#include <gtest/gtest.h>

#include <limits>

#include "core/number.h"
#include "orders/customer_test_db.h"

namespace orders {
namespace {

constexpr auto kMax = std::numeric_limits<std::int64_t>::max();

// "0" and "-3" give 1 rather than 0, which keeps the later division possible. "1e400" overflows to
// infinity and is capped at the top, "-1e400" ends at the floor, and text that is no number falls
// back to 100.
TEST(LoyaltyRules, PointValueInPaise) {
  struct Case {
    const char* setting;
    std::int64_t want;
  } cases[] = {
      {"1", 100},     {"0.5", 50},     {"0", 1},      {"-3", 1},    {"0.005", 1},  // half a paisa rounds up
      {"0.025", 3},   {"2.5", 250},    {"abc", 100},  {"", 100},    {" 1", 100},   // blanks: not a number
      {"1e30", kMax}, {"1e400", kMax}, {"-1e400", 1}, {"nan", 100}, {"0x10", 100},
  };
  for (const auto& c : cases) EXPECT_EQ(point_value_paise(c.setting), c.want) << '"' << c.setting << '"';
}

// `kMax` ends in 07, so dividing by 100 leaves 7 and adds one point. With `kMax` or `kMax - 1` as
// the amount, adding `value - 1` first would overflow in the cases where the value is above 1 or
// 2.
TEST(LoyaltyRules, PointsNeededRoundUpWithoutOverflow) {
  struct Case {
    std::int64_t amount, value, want;
  } cases[] = {
      {15050, 100, 151}, {15000, 100, 150},           {5000, 100, 50}, {1, 100, 1},         {7, 1, 7},
      {kMax, 1, kMax},   {kMax, 100, kMax / 100 + 1}, {kMax, kMax, 1}, {kMax - 1, kMax, 1},
  };
  for (const auto& c : cases) EXPECT_EQ(points_needed(c.amount, c.value), c.want) << c.amount << " / " << c.value;
}

// A sign is accepted, but blanks, fractions and 2^63, one past the largest value, fall back to 0,
// which means no minimum.
TEST(LoyaltyRules, MinimumIsAStrictInteger) {
  EXPECT_EQ(min_redeem_points("100"), 100);
  EXPECT_EQ(min_redeem_points("+5"), 5);
  EXPECT_EQ(min_redeem_points("-5"), -5);
  EXPECT_EQ(min_redeem_points(" 100"), 0);
  EXPECT_EQ(min_redeem_points("1.5"), 0);
  EXPECT_EQ(min_redeem_points("9223372036854775808"), 0);
}

// The third case fails both checks and must name the balance. A negative minimum, as in the last
// case, blocks nobody who has enough points.
TEST(LoyaltyRules, BalanceIsCheckedBeforeTheMinimum) {
  struct Case {
    std::int64_t needed, balance, minimum;
    const char* want;
  } cases[] = {
      {151, 150, 100, "Only 150 points available."},
      {50, 80, 100, "Points can be redeemed from 100 points."},
      {500, 80, 100, "Only 80 points available."},
      {100, 100, 100, "ok"},
      {1, 5, -10, "ok"},
  };
  for (const auto& c : cases) {
    const auto got = check_redemption(c.needed, c.balance, c.minimum);
    EXPECT_EQ(got ? "ok" : got.error().text, c.want) << c.needed << " of " << c.balance;
  }
}

// The amount is clamped at 0 before the rate applies, and a negative rate ends at 0 too, so a bill
// cannot take points away.
TEST(LoyaltyRules, PointsEarned) {
  struct Case {
    std::int64_t amount;
    const char* per_100;
    std::int64_t want;
  } cases[] = {
      {2599, "5", 1},  // 1.2995 rounds down
      {40000, "5", 20},      {9999, "1", 0},   {10000, "2.5", 2}, {-50000, "5", 0}, {50000, "abc", 0},
      {50000, " 5", 0},      {50000, "-5", 0}, {0, "1e400", 0},  // infinity times nothing is not a number
      {kMax, "1e300", kMax},
  };
  for (const auto& c : cases) EXPECT_EQ(points_earned(c.amount, c.per_100), c.want) << c.amount << " at " << c.per_100;
}

// A customer with an order of 52000 paise, loyalty switched on.
class LoyaltyDb : public testing::CustomerDb {
 protected:
  // The base set-up comes first, because the lines after it already write to its database.
  void SetUp() override {
    CustomerDb::SetUp();
    set("loyalty_enabled", "1");
    customer = add_customer("9800000001", "Asha");
    order = add_order({.customer_id = customer, .status = "running", .total = 52000});
  }
  // Runs without a transaction around it, so a move inserted here stays for the next step.
  std::string redeem(std::int64_t amount) {
    auto got = with_db([&](db::Connection& c) { return redeem_loyalty(c, order, amount); });
    return got ? "ok" : got.error().text;
  }
  std::string earn(std::int64_t order_id) {
    auto got = with_db([&](db::Connection& c) { return earn_loyalty(c, order_id); });
    return got ? "ok" : got.error().text;
  }
  // Adds up the moves with its own SQL, so the tests do not lean on the balance function that the
  // code under test uses.
  std::int64_t balance() {
    return number(fmt::format("SELECT COALESCE(SUM(points),0) FROM loyalty_moves WHERE customer_id = {}", customer));
  }
  std::int64_t customer = 0, order = 0;
};

TEST_F(LoyaltyDb, RedeemingChecksSwitchCustomerAndBalance) {
  add_points(customer, 150);
  // 15050 paise need 151 points at 100 paise each, one more than the customer has; the next line
  // adds that point.
  EXPECT_EQ(redeem(15050), "Only 150 points available.");
  add_points(customer, 1);
  EXPECT_EQ(redeem(15050), "ok");
  EXPECT_EQ(balance(), 0);
  EXPECT_EQ(number("SELECT points FROM loyalty_moves WHERE kind = 'redeem' AND order_id = " + std::to_string(order)),
            -151);

  EXPECT_EQ(redeem(0), "ok");  // no points paid: nothing to check
  EXPECT_EQ(redeem(-100), "Payment amounts cannot be negative.");
  add_points(customer, 80);
  // 50 points are needed and 80 are there, so the balance is enough and the minimum of 100
  // refuses. Lowering it to 50 lets the same payment through.
  EXPECT_EQ(redeem(5000), "Points can be redeemed from 100 points.");
  set("loyalty_min_redeem", "50");
  EXPECT_EQ(redeem(5000), "ok");

  set("loyalty_enabled", "0");
  EXPECT_EQ(redeem(100), "Loyalty points are turned off in Settings.");
  EXPECT_EQ(redeem(0), "ok");
  set("loyalty_enabled", "1");
  exec("UPDATE orders SET customer_id = NULL");
  EXPECT_EQ(redeem(100), "Add the customer's mobile number to redeem points.");
  // The two moves are those of 151 and 50 points: neither the refused calls nor the zero amounts
  // left a row.
  EXPECT_EQ(number("SELECT COUNT(*) FROM loyalty_moves WHERE kind = 'redeem'"), 2);
}

TEST_F(LoyaltyDb, EarningCountsOnlyWhatWasNotPaidInPointsAndOnlyOnce) {
  add_payment(order, "cash", 40000);
  add_payment(order, "loyalty", 12000);
  EXPECT_EQ(earn(order), "ok");
  // 52000 less 12000 paid in points is 40000 paise, and 5 points per 100 rupees make 20. The cash
  // payment is not read at all; the order's total is.
  EXPECT_EQ(balance(), 20);
  EXPECT_EQ(number("SELECT loyalty_earned FROM orders WHERE id = " + std::to_string(order)), 20);
  // The repeated call succeeds without a new move, because `loyalty_earned` is already 20.
  EXPECT_EQ(earn(order), "ok");
  EXPECT_EQ(balance(), 20);

  // The tip lies outside the total and earns nothing.
  const auto tipped = add_order({.customer_id = customer, .total = 2599, .tip = 100000});
  EXPECT_EQ(earn(tipped), "ok");
  // 2599 paise earn 1 point, making 21; had the tip counted, 102599 paise would have earned 51.
  EXPECT_EQ(balance(), 21);

  const auto all_points = add_order({.customer_id = customer, .total = 30000});
  add_payment(all_points, "loyalty", 30000);
  const auto anonymous = add_order({.total = 30000});
  // Nothing is left to earn on the first order and nobody is there to earn on the second; both
  // succeed quietly.
  EXPECT_EQ(earn(all_points), "ok");
  EXPECT_EQ(earn(anonymous), "ok");
  set("loyalty_earn_per_100", "five");
  EXPECT_EQ(earn(add_order({.customer_id = customer, .total = 90000})), "ok");
  set("loyalty_earn_per_100", "5");
  set("loyalty_enabled", "0");
  EXPECT_EQ(earn(add_order({.customer_id = customer, .total = 90000})), "ok");
  EXPECT_EQ(balance(), 21);

  set("loyalty_enabled", "1");
  // The scheme has to be on again for this: when off, `earn_loyalty` returns before it looks the
  // order up.
  EXPECT_EQ(earn(999), "Order 999 was not found.");
}

TEST_F(LoyaltyDb, AdjustPointsAndHistory) {
  struct Step {
    std::int64_t customer_id, points;
    std::string want;
  };
  // The steps run in sequence and share one balance: 0, 30, refused at -1, back to 0, up to the
  // largest exact whole number and down to 0 again. The final step uses an id that names no
  // customer.
  const Step steps[] = {
      {customer, 0, "error: Enter the points to add or remove."},
      {customer, 30, "30"},
      {customer, -31, "error: The customer has only 30 points."},
      {customer, -30, "0"},
      {customer, kMax,
       "error: The loyalty points must be a whole number from -9,00,71,99,25,47,40,991 to 9,00,71,99,25,47,40,991."},
      {customer, core::kLargestExactWhole, std::to_string(core::kLargestExactWhole)},
      {customer, -core::kLargestExactWhole, "0"},
      {customer + 100, 5, fmt::format("error: Customer {} was not found.", customer + 100)},
  };
  for (const auto& s : steps) {
    EXPECT_EQ(call("adjust_points", {{"customerId", s.customer_id}, {"points", s.points}, {"note", "by hand"}}), s.want)
        << s.points;
  }

  // Newest first, each move with the bill number of its order.
  exec(fmt::format("UPDATE orders SET bill_no = 'LM/000007' WHERE id = {}", order));
  exec(fmt::format("INSERT INTO loyalty_moves (customer_id, order_id, points, kind) VALUES ({}, {}, 12, 'earn')",
                   customer, order));
  // Order 777 does not exist, so this move has an order id but finds no bill number.
  exec(fmt::format("INSERT INTO loyalty_moves (customer_id, order_id, points, kind) VALUES ({}, 777, 3, 'earn')",
                   customer));
  const std::string text = call("loyalty_history", {{"customerId", customer}});
  // Compact, keys in name order: the text the page has always been sent.
  EXPECT_EQ(text, nlohmann::json::parse(text).dump());
  const auto history = nlohmann::json::parse(text);
  // Four accepted adjustments and the two moves inserted by hand; the refused steps wrote nothing.
  ASSERT_EQ(history.size(), 6u);
  EXPECT_EQ(history[0]["billNo"], nullptr);  // its bill no longer exists
  EXPECT_EQ(history[1]["billNo"], "LM/000007");
  EXPECT_EQ(history[1]["points"], 12);
  EXPECT_EQ(history[2]["kind"], "adjust");
  EXPECT_EQ(history[2]["note"], "by hand");
  EXPECT_EQ(history[2]["billNo"], nullptr);
  std::vector<std::string> keys;
  for (const auto& [key, value] : history[0].items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"billNo", "createdAt", "id", "kind", "note", "points"}));
}

TEST_F(LoyaltyDb, HistoryListsTheNewest200) {
  // The points count up with the ids from 1 to 205, so each row's points show its place. The
  // newest 200 run from 205 down to 6, and 1 to 5 are cut off.
  exec(
      fmt::format("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 205) "
                  "INSERT INTO loyalty_moves (customer_id, points, kind) SELECT {}, i, 'adjust' FROM n",
                  customer));
  const auto history = nlohmann::json::parse(call("loyalty_history", {{"customerId", customer}}));
  ASSERT_EQ(history.size(), 200u);
  EXPECT_EQ(history.front()["points"], 205);
  EXPECT_EQ(history.back()["points"], 6);
  EXPECT_EQ(call("loyalty_history", {{"customerId", customer + 1}}),
            fmt::format("error: Customer {} was not found.", customer + 1));
}

}  // namespace
}  // namespace orders
