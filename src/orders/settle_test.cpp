/*
 * Runs bill settlements through the `settle_order` command and compares what is stored afterwards
 * with expected text. A table of cases describes an order, the call's arguments and the outcome;
 * the fixture saves that order, forces it into states that saving cannot reach, and renders the
 * affected tables as strings. Successful cases are checked column by column, while refused ones
 * must leave a snapshot taken just before the call unchanged. The cases share one database, so the
 * loop clears the previous case's rows and counters before preparing the next. Two further tests
 * cover settling twice and calls that name no known order or carry unreadable arguments.
 */
#include "orders/settle.h"

#include <limits>

#include "orders/order_test_support.h"

namespace orders {
namespace {

using nlohmann::json;

// One settlement: the order as it stands before, the call, and what must be
// stored after it. A refusal must leave every table it could touch as it was.
struct Case {
  const char* name;
  std::string args;  // the call's arguments after `orderId`
  std::string want;  // the order after settling (see Settle::order_row), or "error: " and the sentence
  // The default also fits successful credit and no-charge cases: only a paid settlement deletes
  // and rewrites payments, so the earlier row survives there.
  std::string want_payments = "upi:100";  // the stored payment that every order starts with
  // Compared only on success, and it includes the "adjust" move that a non-zero `balance` puts in
  // first.
  std::string want_points = "";           // the customer's loyalty moves, "kind:points"
  // The order before:
  std::int64_t price = 50000;  // of its one line, tax free, so it is also the total
  // Not part of `total`, but due on a paid bill: price 50000 with tip 2000 must be paid with
  // 52000.
  std::int64_t tip = 0;
  bool customer = true;
  // Zero writes no loyalty move at all, so `want_points` can then start with the settlement's own
  // moves.
  std::int64_t balance = 0;  // the customer's points
  bool loyalty_on = false;
  std::string status = "running";
  // Null leaves the order unnumbered, so settling draws the next number from the sequence.
  const char* bill_no = nullptr;
  bool missing_customer_row = false;  // the order names a customer that is gone
  bool dangling_recipe = false;       // the dish's recipe names a stock item that is gone
};

// Adds a dish with a stock recipe to the order database, and the helpers that build a case's
// order, settle it and read the result back.
class Settle : public order_testing::OrderDb {
 protected:
  // The base set-up comes first because the inserts need its database. Each insert returns the id
  // that the next rows refer to. The recipe's 0.25 of Rice is what one settled Thali takes from
  // stock.
  void SetUp() override {
    OrderDb::SetUp();
    const auto category = insert("INSERT INTO categories (name, sort) VALUES ('Thalis', 99)");
    thali_ = insert("INSERT INTO items (category_id, name, price) VALUES (?1, 'Thali', 50000)", category);
    const auto rice = insert("INSERT INTO stock_items (name, qty) VALUES ('Rice', 10.0)");
    insert("INSERT INTO recipes (item_id, stock_item_id, qty) VALUES (?1, ?2, 0.25)", thali_, rice);
  }

  // Saves the case's order the way the page does, then sets what the page
  // cannot (status, a stored payment, points).
  std::int64_t prepare(const Case& c) {
    // The line carries the case's own price rather than the 50000 on the menu item, which is how
    // one case reaches a bill of 0.
    json item = order_testing::line("Thali", c.price, 1, 0);
    // Ties the line to the dish, so that the stock deduction finds its recipe.
    item["itemId"] = thali_;
    json input = {{"orderType", "takeaway"}, {"tip", c.tip}, {"items", json::array({item})}};
    if (c.customer) input["customerPhone"] = "9800000001";
    const auto id = save(input)["id"].get<std::int64_t>();
    // Guards the fixture itself: if tax or rounding crept into the total, the amounts written in
    // the cases would no longer match the bill.
    EXPECT_EQ(rows(fmt::format("SELECT total FROM orders WHERE id = {}", id)), std::to_string(c.price));
    // The status is spliced into the SQL unescaped, so a case's status must not contain a quote.
    exec(fmt::format("UPDATE orders SET status = '{}' WHERE id = {}", c.status, id));
    // A leftover payment shows whether a paid settlement clears old rows, and whether a refusal
    // after that delete brings them back.
    insert("INSERT INTO payments (order_id, mode, amount) VALUES (?1, 'upi', 100)", id);
    if (c.bill_no) {
      // `insert` runs an UPDATE here because it binds parameters. The billing time is set along
      // with the number, as `order_row` expects both on a settled bill.
      insert("UPDATE orders SET bill_no = ?1, billed_at = '2026-01-01 09:00:00' WHERE id = ?2", c.bill_no, id);
    }
    // The customer is read from the order, so this has to run before the order is pointed at
    // customer 9999 below.
    if (c.balance != 0) {
      insert(
          "INSERT INTO loyalty_moves (customer_id, points, kind) SELECT customer_id, ?1, 'adjust' FROM orders "
          "WHERE id = ?2",
          c.balance, id);
    }
    if (c.loyalty_on) set_setting("loyalty_enabled", "1");
    if (c.missing_customer_row) exec(fmt::format("UPDATE orders SET customer_id = 9999 WHERE id = {}", id));
    if (c.dangling_recipe) {
      exec("PRAGMA foreign_keys = OFF");
      insert("INSERT INTO recipes (item_id, stock_item_id, qty) VALUES (?1, 9999, 1.0)", thali_);
      exec("PRAGMA foreign_keys = ON");
    }
    return id;
  }

  // `args` is raw JSON text placed after the id: id 7 with `"payments": []` gives `{"orderId": 7,
  // "payments": []}`. An empty string adds no comma.
  std::string settle(std::int64_t id, const std::string& args) {
    return call("settle_order", fmt::format(R"({{"orderId": {}{}{}}})", id, args.empty() ? "" : ", ", args));
  }

  // status|payment_mode|bill_no|billed|settled|is_credit|is_nc|nc_reason|tip|total|stock_deducted|loyalty_earned
  std::string order_row(std::int64_t id) {
    // The two times are reduced to 1 or 0 because the settlement time differs on each run. An
    // empty reason shows as two adjacent bars.
    return rows(fmt::format(
        "SELECT status, payment_mode, bill_no, billed_at IS NOT NULL, settled_at IS NOT NULL, is_credit, is_nc, "
        "nc_reason, tip, total, stock_deducted, loyalty_earned FROM orders WHERE id = {}",
        id));
  }
  // Ordering by id keeps the order of insertion, so the expected text lists payments as the call
  // gave them.
  std::string payments(std::int64_t id) {
    return rows(fmt::format("SELECT mode || ':' || amount FROM payments WHERE order_id = {} ORDER BY id", id));
  }
  // Not limited to one order or customer, so it relies on the table having been emptied before the
  // case.
  std::string points() { return rows("SELECT kind || ':' || points FROM loyalty_moves ORDER BY id"); }
  // Everything a settlement could write.
  std::string everything(std::int64_t id) {
    // Includes the bill counter and the stock quantities, because a late failure, such as in the
    // stock deduction, comes after a number has been assigned. Subtotal and discount are included
    // for changes that `order_row` would not show.
    return order_row(id) + "\n" + payments(id) + "\n" + points() + "\n" +
           rows("SELECT key || '=' || value FROM settings WHERE key IN ('bill_seq', 'bill_fy') ORDER BY key") + "\n" +
           rows("SELECT COUNT(*) FROM stock_moves") + "\n" + rows("SELECT qty FROM stock_items ORDER BY id") + "\n" +
           rows(fmt::format("SELECT subtotal, discount_amount FROM orders WHERE id = {}", id));
  }

  std::int64_t thali_ = 0;
};

// Adding another 50000 to this leaves the 64-bit range, so the sum is refused before it is
// compared with the bill.
constexpr auto kMax = std::numeric_limits<std::int64_t>::max();

// The point figures follow from the amounts. Redeeming 15050 costs 151 points, as 150.5 rounds up,
// which is why a balance of 150 is too small. The remaining 34950 earns 17, one point per full
// 2000, and a cash bill of 50000 earns 25; counting its tip of 2000 would have given 26.
TEST_F(Settle, Scenarios) {
  // Exactly the default price, so it settles any case that sets neither a price nor a tip.
  const std::string cash_50000 = R"("payments": [{"mode": "cash", "amount": 50000}])";
  // Designated initialisers must follow the order in which `Case` declares its fields; fields left
  // out keep their defaults.
  const Case cases[] = {
      {.name = "exact payment, kind absent",
       .args = cash_50000,
       .want = "paid|cash|LM000001|1|1|0|0||0|50000|1|0",
       .want_payments = "cash:50000"},
      {.name = "payment as a positional pair",
       .args = R"("payments": [["card", 50000]], "kind": "paid")",
       .want = "paid|card|LM000001|1|1|0|0||0|50000|1|0",
       .want_payments = "card:50000"},
      {.name = "the tip is paid on top of the total",
       .args = R"("payments": [{"mode": "cash", "amount": 52000}])",
       .want = "paid|cash|LM000001|1|1|0|0||2000|50000|1|0",
       .want_payments = "cash:52000",
       .tip = 2000},
      {.name = "payments that leave out the tip",
       .args = cash_50000,
       .want = "error: Payment 50000 does not match bill total 52000.",
       .tip = 2000},
      {.name = "one non-zero payment gives its mode; the zero one is not stored",
       .args = R"("payments": [{"mode": "cash", "amount": 50000}, {"mode": "card", "amount": 0}])",
       .want = "paid|cash|LM000001|1|1|0|0||0|50000|1|0",
       .want_payments = "cash:50000"},
      {.name = "two payments of one mode are a part payment",
       .args = R"("payments": [{"mode": "cash", "amount": 30000}, {"mode": "cash", "amount": 20000}])",
       .want = "paid|part|LM000001|1|1|0|0||0|50000|1|0",
       .want_payments = "cash:30000\ncash:20000"},
      {.name = "a bill of 0 with no payments",
       .args = R"("payments": [])",
       .want = "paid|part|LM000001|1|1|0|0||0|0|1|0",
       .want_payments = "",
       .price = 0},
      {.name = "no payments for a bill that costs something",
       .args = R"("payments": [])",
       .want = "error: Payment 0 does not match bill total 50000."},
      {.name = "a negative payment",
       .args = R"("payments": [{"mode": "cash", "amount": 60000}, {"mode": "card", "amount": -10000}])",
       .want = "error: Payment amounts cannot be negative."},
      {.name = "a negative payment in points",
       .args = R"("payments": [{"mode": "cash", "amount": 55000}, {"mode": "loyalty", "amount": -5000}])",
       .want = "error: Payment amounts cannot be negative.",
       .balance = 500,
       .loyalty_on = true},
      {.name = "payments whose sum leaves the 64-bit range",
       .args =
           fmt::format(R"("payments": [{{"mode": "cash", "amount": {}}}, {{"mode": "card", "amount": 50000}}])", kMax),
       .want = "error: The number is too large."},
      {.name = "credit ignores the payments and earns nothing",
       .args = R"("payments": [{"mode": "cash", "amount": 1}], "kind": "credit")",
       .want = "paid|credit|LM000001|1|1|1|0||0|50000|1|0",
       .loyalty_on = true},
      {.name = "credit without a customer",
       .args = R"("payments": [], "kind": "credit")",
       .want = "error: Add the customer's mobile number before giving credit.",
       .customer = false},
      {.name = "no-charge zeroes the totals and the tip",
       .args = R"("payments": [], "kind": "nc", "ncReason": "Owner's guest")",
       .want = "paid|nc|LM000001|1|1|0|1|Owner's guest|0|0|1|0",
       .tip = 2000,
       .loyalty_on = true},
      {.name = "no-charge without a reason",
       .args = R"("payments": [], "kind": "nc", "ncReason": null)",
       .want = "paid|nc|LM000001|1|1|0|1||0|0|1|0"},
      {.name = "points redeemed, the rest earns",
       .args = R"("payments": [{"mode": "loyalty", "amount": 15050}, {"mode": "cash", "amount": 34950}])",
       .want = "paid|part|LM000001|1|1|0|0||0|50000|1|17",
       .want_payments = "loyalty:15050\ncash:34950",
       .want_points = "adjust:200\nredeem:-151\nearn:17",
       .balance = 200,
       .loyalty_on = true},
      {.name = "paid entirely in points earns nothing",
       .args = R"("payments": [{"mode": "loyalty", "amount": 50000}])",
       .want = "paid|loyalty|LM000001|1|1|0|0||0|50000|1|0",
       .want_payments = "loyalty:50000",
       .want_points = "adjust:600\nredeem:-500",
       .balance = 600,
       .loyalty_on = true},
      {.name = "a cash bill earns, the tip does not",
       .args = R"("payments": [{"mode": "cash", "amount": 52000}])",
       .want = "paid|cash|LM000001|1|1|0|0||2000|50000|1|25",
       .want_payments = "cash:52000",
       .want_points = "earn:25",
       .tip = 2000,
       .loyalty_on = true},
      {.name = "an unknown kind word is refused, not settled like paid",
       .args = R"("payments": [{"mode": "loyalty", "amount": 10000}, {"mode": "cash", "amount": 40000}],
                  "kind": "PAID")",
       .want = "error: A bill is settled as \"paid\", \"credit\" or \"nc\", not \"PAID\".",
       .balance = 300,
       .loyalty_on = true},
      {.name = "too few points",
       .args = R"("payments": [{"mode": "loyalty", "amount": 15050}, {"mode": "cash", "amount": 34950}])",
       .want = "error: Only 150 points available.",
       .balance = 150,
       .loyalty_on = true},
      {.name = "below the redemption minimum",
       .args = R"("payments": [{"mode": "loyalty", "amount": 5000}, {"mode": "cash", "amount": 45000}])",
       .want = "error: Points can be redeemed from 100 points.",  // the default minimum
       .balance = 80,
       .loyalty_on = true},
      {.name = "points while loyalty is off",
       .args = R"("payments": [{"mode": "loyalty", "amount": 5000}, {"mode": "cash", "amount": 45000}])",
       .want = "error: Loyalty points are turned off in Settings.",
       .balance = 500},
      {.name = "points without a customer",
       .args = R"("payments": [{"mode": "loyalty", "amount": 5000}, {"mode": "cash", "amount": 45000}])",
       .want = "error: Add the customer's mobile number to redeem points.",
       .customer = false,
       .loyalty_on = true},
      {.name = "earning for a customer row that is gone fails on its foreign key",
       .args = cash_50000,
       .want = "error: FOREIGN KEY constraint failed",
       .loyalty_on = true,
       .missing_customer_row = true},
      {.name = "stock deduction failing on a foreign key after numbering",
       .args = cash_50000,
       .want = "error: FOREIGN KEY constraint failed",
       .dangling_recipe = true},
      {.name = "a printed bill keeps its number",
       .args = cash_50000,
       .want = "paid|cash|LM000777|1|1|0|0||0|50000|1|0",
       .want_payments = "cash:50000",
       .status = "printed",
       .bill_no = "LM000777"},
      {.name = "already paid", .args = cash_50000, .want = "error: Order is already paid.", .status = "paid"},
      {.name = "already cancelled",
       .args = cash_50000,
       .want = "error: Order is already cancelled.",
       .status = "cancelled"},
      {.name = "already merged",
       .args = R"("payments": [], "kind": "credit")",
       .want = "error: Order is already merged.",
       .status = "merged"},
  };
  for (const auto& c : cases) {
    // Puts the case's name into each failure message, since all cases share the same checks.
    SCOPED_TRACE(c.name);
    // Each case on a clean slate: no earlier settlement moves the counters.
    exec(
        "DELETE FROM loyalty_moves; DELETE FROM stock_moves; DELETE FROM payments; DELETE FROM orders; "
        "DELETE FROM customers; DELETE FROM settings WHERE key IN ('bill_seq', 'bill_fy', 'loyalty_enabled'); "
        "UPDATE stock_items SET qty = 10.0");
    // Removes the orphan recipe a previous case may have added, which would otherwise make later
    // settlements fail too. The Rice recipe stays.
    exec(fmt::format("DELETE FROM recipes WHERE stock_item_id = 9999"));
    const auto id = prepare(c);
    // Has to be read after `prepare` and before the call, so that any difference comes from the
    // settlement alone.
    const std::string before = everything(id);
    const std::string answer = settle(id, c.args);
    // The sentence must match in full. The `continue` means that `want_payments` and `want_points`
    // are not consulted for a refusal.
    if (c.want.starts_with("error: ")) {
      EXPECT_EQ(answer, c.want);
      EXPECT_EQ(everything(id), before);
      continue;
    }
    // An error sentence is not JSON and would make the parse below throw. A failure here ends the
    // whole test, so the cases after it do not run.
    ASSERT_FALSE(answer.starts_with("error: ")) << answer;
    EXPECT_EQ(order_row(id), c.want);
    EXPECT_EQ(payments(id), c.want_payments);
    EXPECT_EQ(points(), c.want_points);
    // The answer is the reloaded order as stored.
    const json order = json::parse(answer);
    // Credit and no-charge bills also end as "paid"; only the payment mode and the flags tell them
    // apart.
    EXPECT_EQ(order["status"], "paid");
    EXPECT_EQ(order["paymentMode"], rows(fmt::format("SELECT payment_mode FROM orders WHERE id = {}", id)));
    EXPECT_EQ(order["billNo"], rows(fmt::format("SELECT bill_no FROM orders WHERE id = {}", id)));
    // Counts the expected payments from the text: "loyalty:15050\ncash:34950" has one line break,
    // hence two payments, while an empty string means none.
    EXPECT_EQ(order["payments"].size(),
              static_cast<std::size_t>(std::ranges::count(c.want_payments, '\n') + (c.want_payments.empty() ? 0 : 1)));
    // Stock goes with every kind of settlement.
    EXPECT_EQ(rows("SELECT COUNT(*) || ' ' || SUM(qty) FROM stock_moves WHERE reason = 'sale'"), "1 -0.25");
  }
}

// Unlike the table, this test clears nothing between its two orders, so the bill sequence carries
// over from one to the other.
TEST_F(Settle, ASecondSettlementIsRefusedAndNumbersRunOn) {
  // `prepare` reads only the fields that describe the order, so the arguments and the expected
  // result can stay empty.
  const Case first{.name = "first", .args = "", .want = ""};
  const auto id = prepare(first);
  ASSERT_FALSE(settle(id, R"("payments": [{"mode": "cash", "amount": 50000}])").starts_with("error: "));
  // The same call now stops at the status check, before payments are touched.
  EXPECT_EQ(settle(id, R"("payments": [{"mode": "cash", "amount": 50000}])"), "error: Order is already paid.");
  // Still the single move from the first settlement: the refused call took no stock.
  EXPECT_EQ(rows("SELECT COUNT(*) FROM stock_moves"), "1");

  const auto second = prepare(first);
  ASSERT_FALSE(settle(second, R"("payments": [], "kind": "nc")").starts_with("error: "));
  // The refused attempt used up no number, so the second order gets the one directly after the
  // first, and a no-charge bill draws on the same sequence.
  EXPECT_EQ(rows("SELECT bill_no FROM orders WHERE bill_no IS NOT NULL ORDER BY id"), "LM000001\nLM000002");
  // The setting holds the last number given out, not the next one.
  EXPECT_EQ(rows("SELECT value FROM settings WHERE key = 'bill_seq'"), "2");
}

// A payment of 5 is neither an object nor a pair, and the last call leaves `payments` out. Only
// the start of those messages is compared, leaving the detail after the colon free to vary. Order
// 1 is never created, since the arguments are refused before any order is looked up.
TEST_F(Settle, AnUnknownOrderOrUnreadableArgumentsAreRefused) {
  EXPECT_EQ(settle(4242, R"("payments": [])"), "error: Order 4242 was not found.");
  EXPECT_TRUE(call("settle_order", R"({"orderId": 1, "payments": [5]})")
                  .starts_with("error: invalid args `payments` for command `settle_order`: "));
  EXPECT_TRUE(call("settle_order", R"({"orderId": 1})")
                  .starts_with("error: invalid args `payments` for command `settle_order`: "));
}

}  // namespace
}  // namespace orders
