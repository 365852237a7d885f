/*
 * Calls the order list commands by name on a small database and compares their answers. Each test
 * adds its own orders, then checks either the exact JSON or, through `ids`, which orders come back
 * and in what order. Covered are escaping and null fields, empty lists, the open lists, the status
 * and date filters, and a row that cannot be read.
 */
#include "orders/order_lists.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "orders/kot_test_support.h"

namespace orders {
namespace {

using testing::KotDb;
using testing::OrderRow;

class OrderLists : public KotDb {
 protected:
  void SetUp() override {
    // The base fills the database first, so there is a floor to delete. Tables go before areas
    // because a table row refers to its area.
    KotDb::SetUp();
    // The sample restaurant's floor stays out of the way of the lists.
    exec("DELETE FROM dining_tables; DELETE FROM areas;");
  }
  // The ids of a list answer, in order.
  std::vector<std::int64_t> ids(std::string_view name, std::string_view args = "{}") {
    const auto answer = call(name, args);
    std::vector<std::int64_t> out;
    // Parses without exceptions: an answer such as "error: ..." is not JSON and becomes a
    // discarded value, which is not an array. The check below then fails and shows the answer's
    // text.
    const auto list = nlohmann::json::parse(answer, nullptr, false);
    // EXPECT and not ASSERT, since gtest's ASSERT macros can only be used in functions that return
    // void. That is why the `if` below guards the loop again.
    EXPECT_TRUE(list.is_array()) << answer;
    if (list.is_array()) {
      for (const auto& row : list) out.push_back(row.at("id").get<std::int64_t>());
    }
    return out;
  }
  using Ids = std::vector<std::int64_t>;
};

TEST_F(OrderLists, GoldenSummaryList) {
  const auto area = add_area("Hall");
  // The quotes in this name and the backslash in the customer's name must come out escaped in the
  // JSON.
  const auto table = add_table(area, "T\"7\"");
  const auto waiter = add_user("Ravi");
  const auto settled = insert(
      "INSERT INTO orders (order_type, table_id, status, customer_name, customer_phone, total, bill_no, "
      "payment_mode, created_at, waiter_id, is_nc, is_credit) "
      "VALUES ('dine_in', ?1, 'paid', 'Asha\\Rao', '98200 11111', 123450, 'LM/24-25/0042', 'part', "
      "'2024-03-05 20:15:00', ?2, 0, 1)",
      table, waiter);
  // Two lines of 3 and 2 give an `itemCount` of 5, which tells the sum of quantities from the
  // number of lines.
  add_line(settled, {.qty = 3});
  add_line(settled, {.qty = 2});
  // Leaves out table, waiter, bill number, payment mode and lines, to show the nulls and the zero
  // count. The customer's name ends in a line feed, which must be written as `\n`, while its
  // Devanagari letters stay as they are.
  const auto bare = insert(
      "INSERT INTO orders (order_type, status, customer_name, created_at, is_nc) "
      "VALUES ('takeaway', 'running', 'नेहा' || char(10), '2024-03-05 09:00:01', 1)");

  // `bare` comes first because the list runs from the highest id down, although its time of
  // 09:00:01 is earlier than the other's 20:15:00. Doubled braces are fmt's way to write a single
  // one.
  EXPECT_EQ(call("list_orders", R"({"from":"2024-03-05","to":"2024-03-05"})"),
            fmt::format(R"([{{"id":{},"orderType":"takeaway","tableId":null,"tableName":null,"status":"running",)"
                        R"("customerName":"नेहा\n","customerPhone":"","total":0,"billNo":null,"paymentMode":null,)"
                        R"("createdAt":"2024-03-05 09:00:01","itemCount":0,"waiterName":null,"isNc":true,)"
                        R"("isCredit":false}},)"
                        R"({{"id":{},"orderType":"dine_in","tableId":{},"tableName":"T\"7\"","status":"paid",)"
                        R"("customerName":"Asha\\Rao","customerPhone":"98200 11111","total":123450,)"
                        R"("billNo":"LM/24-25/0042","paymentMode":"part","createdAt":"2024-03-05 20:15:00",)"
                        R"("itemCount":5,"waiterName":"Ravi","isNc":false,"isCredit":true}}])",
                        bare, settled, table));
}

TEST_F(OrderLists, EmptyListsAreEmptyArrays) {
  // With a paid order in the database, the open lists are empty because of their status condition
  // and not for want of orders.
  add_order({.status = "paid"});
  for (const char* name : {"open_orders", "running_orders"}) EXPECT_EQ(call(name), "[]") << name;
  EXPECT_EQ(call("table_orders", R"({"tableId":1})"), "[]");
  EXPECT_EQ(call("list_orders", R"({"from":"2000-01-01","to":"2000-01-31"})"), "[]");
}

TEST_F(OrderLists, OpenAndTableOrders) {
  const auto area = add_area("Hall");
  const auto t1 = add_table(area, "T1");
  const auto t2 = add_table(area, "T2");
  const auto first_on_t1 = add_order({.table_id = t1});
  const auto takeaway = add_order({.order_type = "takeaway"});
  const auto second_on_t1 = add_order({.table_id = t1, .status = "printed"});
  // This paid order and the next one, on another table, must both stay out of the list of T1.
  add_order({.table_id = t1, .status = "paid"});
  add_order({.table_id = t2});
  const auto delivery = add_order({.order_type = "delivery", .status = "printed"});
  add_order({.order_type = "takeaway", .status = "cancelled"});

  // The open dine-in orders are missing here, and the printed delivery order shows that printed
  // still counts as open.
  EXPECT_EQ(ids("open_orders"), (Ids{takeaway, delivery}));
  EXPECT_EQ(ids("table_orders", fmt::format(R"({{"tableId":{}}})", t1)), (Ids{first_on_t1, second_on_t1}));

  // An order follows its table when moved, and no table lists it once the
  // table is gone.
  exec(fmt::format("UPDATE orders SET table_id = {} WHERE id = {}", t2, second_on_t1));
  EXPECT_EQ(ids("table_orders", fmt::format(R"({{"tableId":{}}})", t1)), (Ids{first_on_t1}));
  exec(fmt::format("DELETE FROM dining_tables WHERE id = {}", t1));
  EXPECT_EQ(ids("table_orders", fmt::format(R"({{"tableId":{}}})", t1)), (Ids{}));
}

TEST_F(OrderLists, RunningOrdersPutOrdersWithoutATableFirstThenTableNamesAsText) {
  const auto area = add_area("Hall");
  const auto t2 = add_table(area, "T2");
  const auto t10 = add_table(area, "T10");
  const auto on_t2 = add_order({.table_id = t2});
  const auto on_t10 = add_order({.table_id = t10, .status = "printed"});
  const auto delivery = add_order({.order_type = "delivery"});
  const auto second_on_t2 = add_order({.table_id = t2});
  const auto takeaway = add_order({.order_type = "takeaway", .status = "printed"});
  add_order({.table_id = t10, .status = "paid"});

  // The two orders without a table lead by id. T10 follows, though its order was added after the
  // first one on T2, because "1" sorts before "2"; the two orders on T2 then go by id.
  EXPECT_EQ(ids("running_orders"), (Ids{delivery, takeaway, on_t10, on_t2, second_on_t2}));
}

TEST_F(OrderLists, ListOrdersByStatus) {
  const auto running = add_order();
  const auto paid = add_order({.status = "paid"});
  const auto merged = add_order({.status = "merged"});
  const auto cancelled = add_order({.status = "cancelled"});
  // The orders are added without a time of their own, so the range asked for is the current local
  // day.
  const auto today = rows("SELECT date('now','localtime')");
  struct Case {
    const char* status_part;  // the JSON after from/to, "" for no key
    Ids want;
  };
  // A missing key and a null both list every status, merged and cancelled included. An empty
  // string is a filter that matches nothing here, and "Paid" finds nothing because the comparison
  // minds capitals.
  const Case cases[] = {
      {"", {cancelled, merged, paid, running}},
      {R"(,"status":null)", {cancelled, merged, paid, running}},
      {R"(,"status":"")", {}},
      {R"(,"status":"paid")", {paid}},
      {R"(,"status":"Paid")", {}},
      {R"(,"status":"merged")", {merged}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status_part);
    // `{0}` puts the same day in both ends of the range, and `{1}` adds the status key, if there
    // is one, before the closing brace.
    EXPECT_EQ(ids("list_orders", fmt::format(R"({{"from":"{0}","to":"{0}"{1}}})", today, c.status_part)), c.want);
  }
}

TEST_F(OrderLists, ListOrdersTakesBothDatesInclusively) {
  // `before` and `after` lie one second outside 1 to 3 March, and `first` and `last` on its very
  // edges. The query compares the date without its time, so 23:59:59 on the last day still counts.
  const auto before = add_order({.created_at = "2024-02-29 23:59:59"});
  const auto first = add_order({.created_at = "2024-03-01 00:00:00"});
  const auto middle = add_order({.created_at = "2024-03-02 12:00:00"});
  const auto last = add_order({.created_at = "2024-03-03 23:59:59"});
  const auto after = add_order({.created_at = "2024-03-04 00:00:00"});
  struct Case {
    const char* from;
    const char* to;
    Ids want;
  };
  const Case cases[] = {
      {"2024-03-01", "2024-03-03", {last, middle, first}},
      {"2024-03-03", "2024-03-03", {last}},
      {"2024-02-29", "2024-03-04", {after, last, middle, first, before}},
      {"2024-03-03", "2024-03-01", {}},  // from after to
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(fmt::format("{}..{}", c.from, c.to));
    EXPECT_EQ(ids("list_orders", fmt::format(R"({{"from":"{}","to":"{}","status":null}})", c.from, c.to)), c.want);
  }
}

TEST_F(OrderLists, AnUnreadableRowFailsTheWholeList) {
  // A readable order comes first by id, so the test would notice a list that returned the rows
  // read before the failure.
  add_order({.order_type = "takeaway"});
  const auto broken = add_order({.order_type = "takeaway"});
  exec_past_rules(fmt::format("UPDATE orders SET total = 'lots' WHERE id = {}", broken));
  // The 7 is the position of `total` in the summary select, counted from 0; moving that column
  // changes this text.
  EXPECT_EQ(call("open_orders"), "error: Invalid column type Text at index: 7, name: total");
}

}  // namespace
}  // namespace orders
