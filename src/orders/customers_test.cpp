/*
 * Runs the customer and dues commands by name through `call` on a real database and compares the
 * text they answer. A test first writes its customers and orders with SQL, then checks the answer,
 * and for payments also the stored rows. Refusals come back as text starting with "error: ", and a
 * payment that succeeds answers "null". Several checks compare whole strings, so key order and
 * number format are part of what is tested.
 */
#include "orders/customers.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "base/text.h"
#include "orders/customer_test_db.h"

namespace orders {
namespace {

using nlohmann::json;

// Keeps the order of the rows, so a test can compare sorting without the other fields.
std::vector<std::string> names(const json& rows) {
  std::vector<std::string> out;
  for (const auto& row : rows) out.push_back(row["name"].get<std::string>());
  return out;
}

class CustomersTest : public testing::CustomerDb {};

// Three paid bills count: 10000 + 15000 + 8000 = 33000 spent, 3 visits, and 15000 - 4000 = 11000
// due.
TEST_F(CustomersTest, FiguresCountPaidBillsOnly) {
  const auto asha = add_customer("9800000001", "Asha");
  add_order({.customer_id = asha, .total = 10000, .created_at = "2024-05-01 12:00:00"});
  // A credit bill with 4000 of 15000 received: 11000 still due.
  add_order({.customer_id = asha,
             .total = 15000,
             .is_credit = true,
             .credit_paid = 4000,
             .created_at = "2024-05-03 20:00:00"});
  // Fully received, so it adds a visit and 8000 spent but 8000 - 8000 = 0 due. It is inserted last
  // yet dated a day before the bill above, so `lastVisit` has to be the latest date and not the
  // last row.
  add_order({.customer_id = asha,
             .total = 8000,
             .is_credit = true,
             .credit_paid = 8000,
             .created_at = "2024-05-02 20:00:00"});
  // Large credit bills with a later date: if the status condition let one through, spent, due,
  // visits and `lastVisit` would all change.
  for (const char* status : {"running", "printed", "cancelled"}) {
    add_order({.customer_id = asha,
               .status = status,
               .total = 99900,
               .is_credit = true,
               .created_at = "2024-06-01 09:00:00"});
  }
  add_points(asha, 40);
  // The balance is 40 - 15 = 25. It also shows that the moves are summed apart from the joined
  // bills; summed across the three paid bills they would give 75.
  add_points(asha, -15);
  add_customer("9800000002", "Ravi");

  // The phone is wrapped in a space, a tab and a UTF-8 no-break space (C2 A0); the lookup compares
  // for equality, so it finds Asha only if trimming removes all three.
  const std::string found_text = call("find_customer", {{"phone", " \t9800000001\xC2\xA0"}});
  // Compact, keys in name order: the text the page has always been sent.
  EXPECT_EQ(found_text, json::parse(found_text).dump());
  const auto found = json::parse(found_text);
  // `createdAt` is copied from the answer because the insert leaves that column to the database.
  // The other values are fixed, and comparing dumps also tells a number from a string or a bool.
  EXPECT_EQ(found.dump(), json({{"address", ""},
                                {"createdAt", found["createdAt"]},
                                {"due", 11000},
                                {"id", asha},
                                {"lastVisit", "2024-05-03 20:00:00"},
                                {"name", "Asha"},
                                {"notes", ""},
                                {"phone", "9800000001"},
                                {"points", 25},
                                {"spent", 33000},
                                {"visits", 3}})
                              .dump());

  // Ravi has no bills: the LEFT JOIN still yields his row, the sums fall back to 0, and the last
  // visit stays null.
  const auto ravi = json::parse(call("find_customer", {{"phone", "9800000002"}}));
  EXPECT_EQ(ravi["visits"], 0);
  EXPECT_EQ(ravi["spent"], 0);
  EXPECT_EQ(ravi["due"], 0);
  EXPECT_EQ(ravi["points"], 0);
  EXPECT_EQ(ravi["lastVisit"], nullptr);
  // The start of a phone is not a match here, unlike in `list_customers`.
  EXPECT_EQ(call("find_customer", {{"phone", "98000"}}), "null");
}

// Zoya has the newest order of all, but it is still running, so she sorts with the customers who
// have no visit. Among those, names compare by byte, which puts "arun" after "Zoya".
TEST_F(CustomersTest, ListOrdersByLatestPaidVisitThenName) {
  const auto old_visit = add_customer("111", "Kiran");
  const auto new_visit = add_customer("222", "meena");
  const auto only_running = add_customer("333", "Zoya");
  add_customer("444", "Bala");
  add_customer("555", "arun");
  add_order({.customer_id = old_visit, .created_at = "2024-01-02 10:00:00"});
  add_order({.customer_id = new_visit, .created_at = "2024-03-01 10:00:00"});
  add_order({.customer_id = only_running, .status = "running", .created_at = "2024-09-01 10:00:00"});

  EXPECT_EQ(names(json::parse(call("list_customers", {{"query", ""}}))),
            (std::vector<std::string>{"meena", "Kiran", "Bala", "Zoya", "arun"}));
  // One letter matches names and phones in either case of ASCII letters.
  EXPECT_EQ(names(json::parse(call("list_customers", {{"query", " R "}}))),
            (std::vector<std::string>{"Kiran", "arun"}));
  EXPECT_EQ(names(json::parse(call("list_customers", {{"query", "b"}}))), (std::vector<std::string>{"Bala"}));
  EXPECT_EQ(names(json::parse(call("list_customers", {{"query", "33"}}))), (std::vector<std::string>{"Zoya"}));
  // No match gives an empty array, where `find_customer` would give null.
  EXPECT_EQ(call("list_customers", {{"query", "nobody"}}), "[]");
}

// The whole list sorted in one statement, as it was listed before there were
// pages: the order every page must keep.
constexpr const char* kWholeSortSql =
    "SELECT c.id FROM customers c LEFT JOIN orders o ON o.customer_id = c.id AND o.status = 'paid' "
    "WHERE c.phone LIKE ?1 OR c.name LIKE ?1 GROUP BY c.id "
    "ORDER BY MAX(o.created_at) IS NULL, MAX(o.created_at) DESC, c.name, c.id LIMIT ?2";

// Compares pages with a plain sort of the whole table. 1,500 customers exceed the 1,000 matches up
// to which `customer_page` sorts them all, so broad queries take its walk over the latest visits
// and narrow ones the full sort.
TEST_F(CustomersTest, APageIsTheHeadOfTheWholeSortWithTheCountOfTheRest) {
  // 1,500 customers sharing 100 names; a paid visit for every fourth, on one
  // of 20 evenings so that many share their latest visit; bills that are not
  // paid for others.
  exec(
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1500) "
      "INSERT INTO customers (phone, name) SELECT printf('98%08d', i), printf('Guest %d', (i * 37) % 100) FROM n");
  // Each customer number comes up twice, 1,500 apart, with the same status and evening. That
  // leaves 300 customers with a paid visit, 75 on each of four evenings, and 1,200 without one.
  exec(
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
      "INSERT INTO orders (order_type, status, total, customer_id, created_at) "
      "SELECT 'takeaway', CASE WHEN i % 5 = 0 THEN 'running' ELSE 'paid' END, 1000, i % 1500 + 1, "
      "printf('2024-05-%02d 20:00:00', i % 20 + 1) FROM n WHERE (i % 1500 + 1) % 4 = 0 OR i % 5 = 0");

  struct Case {
    const char* query;
    std::int64_t limit;
  };
  // Limit 100 ends inside a group of 75 tied visits, so the walk must read that evening to its end
  // before names decide. Limit 500 passes the 300 visited customers and fills up with 200
  // unvisited ones. " 98000 " is found in all 1,500 phones and walks with a filter; "Guest 1"
  // matches 11 names of 15 customers each, 165 in all, and is sorted whole.
  for (const Case& c : {Case{"", 1}, Case{"", 100}, Case{"", 500}, Case{" 98000 ", 200}, Case{"Guest 1", 500},
                        Case{"Guest 1", 30}, Case{"nobody", 10}}) {
    SCOPED_TRACE(fmt::format("\"{}\", {}", c.query, c.limit));
    // Must be built as `customer_page` builds it, or the two sides would match different
    // customers.
    const std::string pattern = "%" + std::string(base::trim(c.query)) + "%";
    const std::string whole = rows(kWholeSortSql, pattern, c.limit);
    const auto matches =
        number(fmt::format("SELECT COUNT(*) FROM customers WHERE phone LIKE '{0}' OR name LIKE '{0}'", pattern));
    const std::string page_text = call("list_customers", {{"query", c.query}, {"limit", c.limit}});
    // Parsing and dumping again sorts the keys and drops spaces, so equality proves the text was
    // compact and in name order already.
    EXPECT_EQ(page_text, json::parse(page_text).dump());
    const auto page = json::parse(page_text);
    std::string ids;
    for (const auto& row : page["rows"])
      ids += (ids.empty() ? "" : "\n") + std::to_string(row["id"].get<std::int64_t>());
    EXPECT_EQ(ids, whole);
    // For "Guest 1" with limit 30 this is 165 - 30 = 135; with limit 500 it is 0.
    EXPECT_EQ(page["more"].get<std::int64_t>(), matches - static_cast<std::int64_t>(page["rows"].size()));
  }
  // Without a limit: the first 500 alone, as the list always answered.
  const auto plain = json::parse(call("list_customers", {{"query", ""}}));
  ASSERT_TRUE(plain.is_array());
  // The answer has two shapes: a bare array without a limit, an object with one. Both must hold
  // the same 500 rows.
  EXPECT_EQ(plain, json::parse(call("list_customers", {{"query", ""}, {"limit", 500}}))["rows"]);
}

TEST_F(CustomersTest, CustomerOrdersListEveryStatusNewestFirst) {
  const auto asha = add_customer("111", "Asha");
  add_order({.customer_id = asha, .total = 500, .bill_no = "LM/000001"});
  add_order({.customer_id = asha, .status = "cancelled"});
  const auto last = add_order({.customer_id = asha, .status = "running", .total = 700});
  // Belongs to no customer, so it must not show up among Asha's three.
  add_order({.total = 900});

  const std::string text = call("customer_orders", {{"customerId", asha}});
  EXPECT_EQ(text, json::parse(text).dump());
  const auto rows = json::parse(text);
  // ASSERT stops the test here, before the lines below index rows that might not exist.
  ASSERT_EQ(rows.size(), 3u);
  // The three orders share one default date, so newest first means highest id first. `isCredit` is
  // the number 0, not false, and the compared text would show the difference.
  EXPECT_EQ(rows[0].dump(), json({{"billNo", nullptr},
                                  {"createdAt", "2024-05-01 12:00:00"},
                                  {"creditPaid", 0},
                                  {"id", last},
                                  {"isCredit", 0},
                                  {"orderType", "takeaway"},
                                  {"paymentMode", nullptr},
                                  {"status", "running"},
                                  {"total", 700}})
                                .dump());
  EXPECT_EQ(rows[1]["status"], "cancelled");
  EXPECT_EQ(rows[2]["billNo"], "LM/000001");
}

TEST_F(CustomersTest, DuesListOpenCreditBillsOldestFirst) {
  const auto asha = add_customer("111", "Asha");
  const auto gone = add_customer("222", "Gone");
  // The later settlement is inserted first and gets the lower id, so sorting by id alone would
  // fail.
  const auto later = add_order({.customer_id = asha,
                                .total = 9000,
                                .is_credit = true,
                                .credit_paid = 1000,
                                .settled_at = "2024-05-09 10:00:00",
                                .bill_no = "LM/000009"});
  const auto earlier = add_order({.customer_id = asha,
                                  .total = 5000,
                                  .is_credit = true,
                                  .settled_at = "2024-05-02 10:00:00",
                                  .bill_no = "LM/000002"});
  // This bill and the next two must each be left out for one reason: nothing left to pay, not
  // settled yet, not on credit.
  add_order({.customer_id = asha,
             .total = 5000,
             .is_credit = true,
             .credit_paid = 5000,
             .settled_at = "2024-05-01 10:00:00"});
  add_order({.customer_id = asha, .status = "running", .total = 5000, .is_credit = true});
  add_order({.customer_id = asha, .total = 5000, .settled_at = "2024-05-01 10:00:00"});
  // Settled earliest, so it would head the list; once its customer is deleted the inner join drops
  // it.
  add_order({.customer_id = gone, .total = 5000, .is_credit = true, .settled_at = "2024-05-01 09:00:00"});
  exec("DELETE FROM customers WHERE phone = '222'");

  const auto dues = json::parse(call("list_dues", json::object()));
  ASSERT_EQ(dues.size(), 2u);
  EXPECT_EQ(dues[0]["id"], earlier);
  EXPECT_EQ(dues[1].dump(), json({{"billNo", "LM/000009"},
                                  {"creditPaid", 1000},
                                  {"customerId", asha},
                                  {"customerName", "Asha"},
                                  {"customerPhone", "111"},
                                  {"due", 8000},
                                  {"id", later},
                                  {"settledAt", "2024-05-09 10:00:00"},
                                  {"total", 9000}})
                                .dump());
}

// The cases run in order on the same bill, and each accepted payment changes what the next may
// pay: 15050 due, then 15000 after 50, then 0 after 15000. Moving a case changes the answers after
// it.
TEST_F(CustomersTest, ReceiveDueBounds) {
  const auto asha = add_customer("111", "Asha");
  const auto bill = add_order({.customer_id = asha,
                               .total = 20050,
                               .is_credit = true,
                               .credit_paid = 5000,
                               .settled_at = "2024-05-02 10:00:00"});
  const auto cash_bill = add_order({.customer_id = asha, .total = 5000});
  struct Case {
    std::int64_t order_id, amount;
    std::string want;
  } cases[] = {
      {bill, 0, "error: Enter an amount between 1 and 150."},  // 15050 due: whole rupees
      {bill, -100, "error: Enter an amount between 1 and 150."},
      {bill, 15051, "error: Enter an amount between 1 and 150."},
      {cash_bill, 100, fmt::format("error: Order {} is not a credit bill.", cash_bill)},
      {9999, 100, "error: Order 9999 was not found."},
      {bill, 50, "null"},
      {bill, 15001, "error: Enter an amount between 1 and 150."},
      {bill, 15000, "null"},
      {bill, 1, "error: Enter an amount between 1 and 0."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(call("receive_due", {{"orderId", c.order_id}, {"mode", "upi"}, {"amount", c.amount}}), c.want)
        << c.order_id << " " << c.amount;
  }
  // 5000 + 50 + 15000 = 20050, the full total.
  EXPECT_EQ(number("SELECT credit_paid FROM orders WHERE id = " + std::to_string(bill)), 20050);
  // Two rows for the two accepted payments: a refused amount leaves none behind.
  EXPECT_EQ(number("SELECT COUNT(*) FROM credit_payments WHERE mode = 'upi'"), 2);
  EXPECT_EQ(number("SELECT SUM(amount) FROM credit_payments"), 15050);
  // A bill paid in full leaves the dues by itself, as the query asks for `credit_paid` below the
  // total.
  EXPECT_EQ(call("list_dues", json::object()), "[]");
  EXPECT_EQ(json::parse(call("find_customer", {{"phone", "111"}}))["due"], 0);
}

TEST_F(CustomersTest, ReceiveDueWritesBothRowsOrNeither) {
  const auto asha = add_customer("111", "Asha");
  const auto bill = add_order({.customer_id = asha, .total = 5000, .is_credit = true});
  // The trigger fails the UPDATE, which `receive_due` runs after inserting the payment, so the
  // failure comes when one of the two writes is already done.
  exec(
      "CREATE TRIGGER refuse_credit_paid BEFORE UPDATE OF credit_paid ON orders "
      "BEGIN SELECT RAISE(ABORT, 'disk full'); END");
  EXPECT_EQ(call("receive_due", {{"orderId", bill}, {"mode", "cash"}, {"amount", 5000}}), "error: disk full");
  // Zero rows means the insert was rolled back with the failed update.
  EXPECT_EQ(number("SELECT COUNT(*) FROM credit_payments"), 0);
  // The connection is left outside any transaction for the next command.
  exec("DROP TRIGGER refuse_credit_paid");
  // The same payment goes through now, which needs the failed call to have ended its transaction
  // and left the bill's due at 5000.
  EXPECT_EQ(call("receive_due", {{"orderId", bill}, {"mode", "cash"}, {"amount", 5000}}), "null");
  EXPECT_EQ(number("SELECT COUNT(*) FROM credit_payments"), 1);
}

}  // namespace
}  // namespace orders
