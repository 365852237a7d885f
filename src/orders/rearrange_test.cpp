/*
 * Runs the merge, split and move commands by name with JSON arguments against a test database,
 * then checks both the reply and the stored rows. A reply is the order as JSON, "null" for a move
 * that worked, or a text starting with "error: ". Refusal cases also check the order in which the
 * operations test their conditions, since the first failing one decides the message. Amounts are
 * in paise, and expected totals are rounded to whole rupees after discount, service charge and
 * tax.
 */
#include "orders/rearrange.h"

#include "orders/order_test_support.h"

namespace orders {
namespace {

using nlohmann::json;
using order_testing::line;
using Rearrange = order_testing::OrderDb;

// These three helpers build the argument objects by hand. The doubled braces are fmt escapes for
// literal JSON braces, and the keys must match the names the commands read.
std::string merge_args(std::int64_t from, std::int64_t into) {
  return fmt::format(R"({{"fromId":{},"intoId":{}}})", from, into);
}
std::string split_args(std::int64_t id, const json& lines) {
  return fmt::format(R"({{"orderId":{},"lines":{}}})", id, lines.dump());
}
std::string move_args(std::int64_t id, std::int64_t table) {
  return fmt::format(R"({{"orderId":{},"tableId":{}}})", id, table);
}

// The rows are inserted directly with fixed ids, so the source can hold a stored subtotal of 4000
// although its lines come to 5000. That difference shows later that a merge leaves the source's
// own figures alone.
TEST_F(Rearrange, MergingFoldsEverythingIntoTheTarget) {
  exec(fmt::format(R"sql(
    INSERT INTO orders (id, order_type, table_id, status, pax, customer_name, subtotal, total)
      VALUES (14, 'dine_in', {0}, 'running', 2, 'Asha', 4000, 4200);
    INSERT INTO orders (id, order_type, table_id, status, pax, bill_no, discount_type, discount_value, print_count)
      VALUES (15, 'dine_in', {1}, 'printed', 3, 'LM000003', 'percent', 10, 1);
    INSERT INTO order_items (id, order_id, name, price, tax_rate, qty, kot_qty, note, variant_name, addons, addon_total)
      VALUES (140, 14, 'Naan', 2000, 5, 2, 1, 'crisp', 'Half', '[{{"name":"Butter","price":500}}]', 500),
             (150, 15, 'Dal', 10000, 5, 1, 1, '', '', '[]', 0);
    INSERT INTO kots (id, order_id, kot_no, status) VALUES (1, 14, 5, 'ready'), (2, 15, 6, 'new');
  )sql",
                   t1(), t2()));
  auto merged = json::parse(call("merge_orders", merge_args(14, 15)));
  EXPECT_EQ(merged["id"], 15);
  // The target was printed, but its paper lacks the lines it has gained, so the merge sets it
  // running again while it keeps its bill number.
  EXPECT_EQ(merged["status"], "running");
  EXPECT_EQ(merged["pax"], 5);
  EXPECT_EQ(merged["billNo"], "LM000003");
  EXPECT_EQ(merged["kotNos"], "5, 6");
  ASSERT_EQ(merged["items"].size(), 2u);
  // The source's line comes first because its id, 140, is lower than 150. Lines are moved by
  // changing their order id, so sent quantity, note and addons travel with them.
  EXPECT_EQ(merged["items"][0]["kotQty"], 1);
  EXPECT_EQ(merged["items"][0]["note"], "crisp");
  EXPECT_EQ(merged["items"][0]["addons"][0]["name"], "Butter");
  // The target's own 10 % applies to the combined lines: 15000 - 1500, plus 5 % GST.
  EXPECT_EQ(merged["subtotal"], 15000);
  // Naan is (2000 + 500) x 2 = 5000 and Dal 10000, which gives 15000. Ten percent off leaves
  // 13500, 5 % tax adds 675, and 14175 rounds to 14200.
  EXPECT_EQ(merged["discountAmount"], 1500);
  EXPECT_EQ(merged["total"], 14200);
  // KOTs change owner only: their numbers and kitchen statuses stay as they were.
  EXPECT_EQ(rows("SELECT id, order_id, status FROM kots ORDER BY id"), "1|15|ready\n2|15|new");
  // The source is retired with its own figures and table, and frees the table.
  EXPECT_EQ(rows("SELECT status, total, cancel_reason, subtotal, customer_name, pax, table_id IS NOT NULL "
                 "FROM orders WHERE id = 14"),
            "merged|0|Merged into #15|4000|Asha|2|1");
  EXPECT_EQ(
      rows(fmt::format("SELECT COUNT(*) FROM orders WHERE table_id = {} AND status IN ('running','printed')", t1())),
      "0");
}

// Covers the order of the checks: equal ids first, then the source, then the target. Whichever
// fails first gives the message.
TEST_F(Rearrange, MergingNeedsTwoDifferentOpenOrders) {
  const auto open = add_order("running", t1());
  const auto paid = add_order("paid", std::nullopt);
  const auto cancelled = add_order("cancelled", std::nullopt);
  EXPECT_EQ(call("merge_orders", merge_args(open, open)), "error: Pick a different order to merge.");
  // Order 999 does not exist, yet the reply is about picking a different order, because equal ids
  // are refused before the database is read.
  EXPECT_EQ(call("merge_orders", merge_args(999, 999)), "error: Pick a different order to merge.");
  EXPECT_EQ(call("merge_orders", merge_args(paid, open)), fmt::format("error: Order #{} is already paid.", paid));
  EXPECT_EQ(call("merge_orders", merge_args(open, paid)), fmt::format("error: Order #{} is already paid.", paid));
  // Both orders are closed here, and the message names the source because it is examined first.
  EXPECT_EQ(call("merge_orders", merge_args(cancelled, paid)),
            fmt::format("error: Order #{} is already cancelled.", cancelled));
  EXPECT_EQ(call("merge_orders", merge_args(open, 999)), "error: Order 999 was not found.");
  // The refused merges must leave the open order as it was, including those where it had already
  // passed its own check as the source.
  EXPECT_EQ(rows(fmt::format("SELECT status FROM orders WHERE id = {}", open)), "running");
}

TEST_F(Rearrange, SplittingMovesSentUnitsFirst) {
  const auto waiter = insert("INSERT INTO users (name, pin_hash, role) VALUES ('Ravi', 'x', 'captain')");
  auto order = save({{"orderType", "dine_in"},
                     {"tableId", t1()},
                     {"customerPhone", "98220"},
                     {"customerName", "Asha"},
                     {"waiterId", waiter},
                     {"pax", 4},
                     {"discountValue", 10},
                     {"items", {line("Naan", 4000, 3), line("Dal", 10000, 2)}}});
  const std::int64_t id = order["id"];
  const std::int64_t naan = order["items"][0]["id"];
  // Marks one of the three Naan as already with the kitchen, without sending a KOT.
  exec(fmt::format("UPDATE order_items SET kot_qty = 1 WHERE id = {}", naan));

  auto bill = json::parse(call("split_order", split_args(id, {{{"lineId", naan}, {"qty", 2}}})));
  EXPECT_EQ(bill["splitFrom"], id);
  EXPECT_EQ(bill["status"], "running");
  EXPECT_EQ(bill["tableId"], t1());
  EXPECT_EQ(bill["customerId"], order["customerId"]);
  EXPECT_EQ(bill["waiterName"], "Ravi");
  // Guests and discount are not copied to the new bill. Table, customer and waiter are, so the
  // bill still belongs to the same party.
  EXPECT_EQ(bill["pax"], 0);
  EXPECT_EQ(bill["discountValue"], 0.0);
  ASSERT_EQ(bill["items"].size(), 1u);
  EXPECT_EQ(bill["items"][0]["qty"], 2);
  // Two units are taken and one had been sent, so min(1, 2) = 1 sent unit goes along. The source
  // line keeps 3 - 2 = 1 unit with 1 - 1 = 0 sent.
  EXPECT_EQ(bill["items"][0]["kotQty"], 1);
  // 2 x 4000 = 8000 with no discount, plus 5 % tax of 400.
  EXPECT_EQ(bill["total"], 8400);
  EXPECT_EQ(rows(fmt::format("SELECT qty, kot_qty FROM order_items WHERE id = {}", naan)), "1|0");
  // The source keeps its header and is recalculated: (4000 + 20000) - 10 %, plus 5 %.
  EXPECT_EQ(rows(fmt::format("SELECT pax, subtotal, total FROM orders WHERE id = {}", id)), "4|24000|22700");
}

TEST_F(Rearrange, SplitRequestsAreCountedBeforeTheyAreCapped) {
  const auto id = add_order("running", t1());
  const auto a = add_line(id, "A", 1000, 3);
  const auto b = add_line(id, "B", 1000, 4, 0);
  const auto c = add_line(id, "C", 1000, 1, 2);  // lowered after a KOT of 2
  // 5 of a line holding 4: the check counts 5 (below 8), the move takes 4,
  // and the emptied line goes.
  auto bill = json::parse(call("split_order", split_args(id, {{{"lineId", b}, {"qty", 5}}})));
  EXPECT_EQ(bill["items"][0]["qty"], 4);
  // The line ends at quantity 0 with nothing sent, and only such lines are deleted.
  EXPECT_EQ(rows(fmt::format("SELECT COUNT(*) FROM order_items WHERE id = {}", b)), "0");
  // A line named twice splits what is left of it; a line the kitchen has
  // stays at 0 until a KOT takes it back.
  bill = json::parse(
      call("split_order",
           split_args(id, {{{"lineId", a}, {"qty", 1}}, {{"lineId", a}, {"qty", 1}}, {{"lineId", c}, {"qty", 1}}})));
  EXPECT_EQ(bill["items"].size(), 3u);
  // A goes from 3 to 2 to 1 over its two mentions. C gives up its one unit together with one of
  // its two sent units, leaving 0 ordered and 1 sent, so its row must survive.
  EXPECT_EQ(rows(fmt::format("SELECT id, qty, kot_qty FROM order_items WHERE order_id = {} ORDER BY id", id)),
            fmt::format("{}|1|0\n{}|0|1", a, c));
}

TEST_F(Rearrange, SplitRefusalsLeaveNoNewOrder) {
  const auto id = add_order("running", t1());
  const auto a = add_line(id, "A", 1000, 2);
  const auto other = add_order("running", t2());
  const auto foreign = add_line(other, "X", 1000, 5);
  const auto paid = add_order("paid", std::nullopt);
  add_line(paid, "P", 1000, 3);
  // Counts orders and lines together, so a new bill left behind by a failed split would show even
  // if it had no lines.
  const auto count = [&] {
    return rows("SELECT COUNT(*) FROM orders") + "/" + rows("SELECT COUNT(*) FROM order_items");
  };
  const auto before = count();
  // Zero and negative quantities are skipped rather than summed. The foreign line is found out
  // only after the new order has been inserted, so that case depends on the rollback. The paid
  // order holds 3 units, so a request for 1 passes the quantity checks and reaches the status
  // check, before any line is looked up.
  const struct {
    std::int64_t order;
    json lines;
    std::string want;
  } cases[] = {
      {id, json::array(), "error: Choose at least one item for the new bill."},
      {id,
       {{{"lineId", a}, {"qty", 0}}, {{"lineId", a}, {"qty", -3}}},
       "error: Choose at least one item for the new bill."},
      {id, {{{"lineId", a}, {"qty", 2}}}, "error: Leave at least one item on the original bill."},
      {999, {{{"lineId", a}, {"qty", 1}}}, "error: Order 999 was not found."},
      {id, {{{"lineId", foreign}, {"qty", 1}}}, fmt::format("error: Order line {} was not found.", foreign)},
      {paid, {{{"lineId", a}, {"qty", 1}}}, "error: Order is already paid."},
  };
  for (const auto& c : cases) EXPECT_EQ(call("split_order", split_args(c.order, c.lines)), c.want) << c.lines.dump();
  EXPECT_EQ(count(), before);
  // Malformed lines are refused while the arguments are being read, so it does not matter here
  // whether order 1 exists.
  EXPECT_EQ(call("split_order", R"({"orderId":1,"lines":[{"lineId":1}]})"),
            "error: invalid args `lines` for command `split_order`: missing field `qty`");
  EXPECT_EQ(
      call("split_order", R"({"orderId":1,"lines":[7]})"),
      "error: invalid args `lines` for command `split_order`: invalid type: integer `7`, expected struct SplitLine");
}

TEST_F(Rearrange, MovingTakesTheWholeTableToAFreeOne) {
  auto first = save({{"orderType", "dine_in"}, {"tableId", t1()}, {"items", {line("Tea", 2000, 2)}}});
  const std::int64_t id = first["id"];
  // The split leaves two open orders at the first table, which is what makes the next move a move
  // of a whole table.
  auto bill = json::parse(call("split_order", split_args(id, {{{"lineId", first["items"][0]["id"]}, {"qty", 1}}})));
  // The order's own table counts as taken too, so moving to where it already sits is refused.
  EXPECT_EQ(call("move_order", move_args(id, t1())), "error: That table is not free. Use Merge to combine tables.");
  EXPECT_EQ(call("move_order", move_args(id, t2())), "null");
  // Only one order was named, but both moved, because the update selects by the source table.
  EXPECT_EQ(rows(fmt::format("SELECT COUNT(*) FROM orders WHERE table_id = {}", t2())), "2");
  EXPECT_EQ(call("move_order", move_args(999, t1())), "error: Order 999 was not found.");
  (void)bill;
}

TEST_F(Rearrange, AMovedTakeawayBecomesDineInWithServiceCharge) {
  set_setting("service_charge_percent", "10");
  auto order = save({{"orderType", "takeaway"}, {"items", {line("Tea", 10000, 1)}}});
  EXPECT_EQ(order["serviceCharge"], 0);
  const std::int64_t id = order["id"];
  // No table has this id, and the database's foreign key refuses it. The order must stay movable
  // afterwards, as the next call shows.
  EXPECT_EQ(call("move_order", move_args(id, 9999)), "error: FOREIGN KEY constraint failed");
  EXPECT_EQ(call("move_order", move_args(id, t2())), "null");
  auto moved = json::parse(call("get_order", fmt::format(R"({{"id":{}}})", id)));
  EXPECT_EQ(moved["orderType"], "dine_in");
  EXPECT_EQ(moved["tableId"], t2());
  EXPECT_EQ(moved["serviceCharge"], 1000);
  // Service charge is taxed as well: 10000 + 1000 = 11000, plus 5 % is 11550, rounded to 11600.
  EXPECT_EQ(moved["total"], 11600);
}

// The guest holds the printed bill and pays what it shows. A move that
// changes its figures makes it a running bill, printed again before it is
// settled; a move that changes none leaves it printed, whatever table the
// paper names. The figures: a ₹780 thali at 5 % GST, with 10 % service at
// tables when it was printed.
TEST_F(Rearrange, AMoveThatChangesAPrintedBillMakesItRunningAgain) {
  struct Case {
    const char* name;
    const char* order_type;
    const char* from;             // the table it was printed at, if any
    const char* to;               // the table it moves to
    const char* service_at_move;  // the service charge when it moves
    const char* status;
    std::int64_t total;
  };
  // Each case needs tables of its own, since the order it moves stays open and keeps its new table
  // taken. With 10 % service, 78000 becomes 85800, taxed 90090, rounded 90100; with 5 % it is
  // 81900, taxed 85995, rounded 86000.
  const Case cases[] = {
      {"a takeaway printed at 819 now bears the service charge", "takeaway", nullptr, "T3", "10", "running", 90100},
      {"a dine-in bill moved with the same charges", "dine_in", "T4", "T5", "10", "printed", 90100},
      {"a dine-in bill whose service charge changed since its print", "dine_in", "T6", "T7", "5", "running", 86000},
  };
  const auto table = [&](const char* name) {
    return std::stoll(rows("SELECT id FROM dining_tables WHERE name = ?1", name));
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    set_setting("service_charge_percent", "10");
    json input = {{"orderType", c.order_type}, {"items", {line("Thali", 78000, 1)}}};
    if (c.from) input["tableId"] = table(c.from);
    const std::int64_t id = save(input)["id"];
    const auto printed = json::parse(call("print_bill", fmt::format(R"({{"orderId":{}}})", id)));
    ASSERT_EQ(printed["status"], "printed");
    ASSERT_EQ(printed["total"], c.from ? 90100 : 81900);

    // Changed after printing, because the move recalculates with the setting in force at that
    // moment, not the one the bill was printed under.
    set_setting("service_charge_percent", c.service_at_move);
    ASSERT_EQ(call("move_order", move_args(id, table(c.to))), "null");
    const auto moved = json::parse(call("get_order", fmt::format(R"({{"id":{}}})", id)));
    EXPECT_EQ(moved["tableId"], table(c.to));
    EXPECT_EQ(moved["status"], std::string(c.status));
    EXPECT_EQ(moved["total"], c.total);
    EXPECT_EQ(moved["billNo"], printed["billNo"]);
    // The revision rises even when the bill stays printed, since the move itself raises it.
    EXPECT_GT(moved["revision"], printed["revision"]);
  }
}

TEST_F(Rearrange, AClosedOrderIsNeverMoved) {
  for (const char* status : {"paid", "cancelled", "merged"}) {
    const auto with_table = add_order(status, t1());
    const auto without = add_order(status, std::nullopt, "takeaway");
    // A marker total: if a refused move recalculated the order, 777 would be unlikely to survive.
    exec(fmt::format("UPDATE orders SET total = 777 WHERE id IN ({}, {})", with_table, without));
    // The free-table check runs before the status check, so this message appears only while the
    // second table has no open order.
    EXPECT_EQ(call("move_order", move_args(with_table, t2())), fmt::format("error: Order is already {}.", status));
    EXPECT_EQ(call("move_order", move_args(without, t2())), fmt::format("error: Order is already {}.", status));
    EXPECT_EQ(rows(fmt::format("SELECT order_type, total FROM orders WHERE id = {}", without)), "takeaway|777");
  }
  EXPECT_EQ(rows(fmt::format("SELECT COUNT(*) FROM orders WHERE table_id = {}", t2())), "0");
}

}  // namespace
}  // namespace orders
