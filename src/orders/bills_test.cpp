/*
 * Drives printing, reprinting and cancelling through call(), then reads the orders and kots tables
 * to see what was written. Each test builds an order with save() or add_order(), sends commands
 * with its id as JSON, and compares the answers and the stored rows. A refusal comes back as text
 * beginning with "error", so it is compared like any other answer; the error's kind is checked by
 * calling cancel_open_order directly. The last test sends KOTs before cancelling, because what a
 * cancel takes back depends on what the kitchen was sent earlier.
 */
#include "orders/bills.h"

#include "orders/order_test_support.h"

namespace orders {
namespace {

using nlohmann::json;
using order_testing::line;
using Bills = order_testing::OrderDb;

TEST_F(Bills, PrintingNumbersOnceAndCountsEveryPrint) {
  auto order = save({{"orderType", "dine_in"}, {"tableId", t1()}, {"items", {line("Tea", 2000, 1)}}});
  const auto args = fmt::format(R"({{"orderId":{}}})", order["id"].get<std::int64_t>());
  auto first = json::parse(call("print_bill", args));
  EXPECT_EQ(first["status"], "printed");
  EXPECT_EQ(first["billNo"], "LM000001");
  EXPECT_EQ(first["printCount"], 1);
  EXPECT_TRUE(first["billedAt"].is_string());
  // The order has its number by now, so this print keeps both the number and billedAt and raises
  // the count from 1 to 2.
  auto second = json::parse(call("print_bill", args));
  EXPECT_EQ(second["billNo"], "LM000001");
  EXPECT_EQ(second["billedAt"], first["billedAt"]);
  EXPECT_EQ(second["printCount"], 2);
  EXPECT_EQ(call("print_bill", R"({"orderId":999})"), "error: Order 999 was not found.");
}

TEST_F(Bills, PrintingRefusesAClosedOrderBeforeTakingANumber) {
  for (const char* status : {"cancelled", "merged", "paid"}) {
    const auto id = add_order(status, std::nullopt, "takeaway");
    EXPECT_EQ(call("print_bill", fmt::format(R"({{"orderId":{}}})", id)),
              fmt::format("error: Order is already {}.", status));
    // require_open fails ahead of assign_bill_no and the printing update, so the row keeps a NULL
    // number, a count of 0 and its old status.
    EXPECT_EQ(rows(fmt::format("SELECT bill_no, print_count, status FROM orders WHERE id = {}", id)),
              fmt::format("NULL|0|{}", status));
  }
  EXPECT_EQ(rows("SELECT COUNT(*) FROM settings WHERE key = 'bill_seq'"), "0");
  // The next real bill still gets the first number.
  const auto id = add_order("running", std::nullopt, "takeaway");
  EXPECT_EQ(json::parse(call("print_bill", fmt::format(R"({{"orderId":{}}})", id)))["billNo"], "LM000001");
}

TEST_F(Bills, AReprintCountsForAnyOrderAndChangesNothingElse) {
  const auto id = add_order("paid", std::nullopt, "takeaway");
  // Number, total and count are written straight to the row, so finding LM000009 and 5000 again
  // shows that the reprint left the stored figures alone.
  exec(fmt::format("UPDATE orders SET bill_no = 'LM000009', total = 5000, print_count = 1 WHERE id = {}", id));
  auto again = json::parse(call("reprint_bill", fmt::format(R"({{"orderId":{}}})", id)));
  EXPECT_EQ(again["printCount"], 2);
  EXPECT_EQ(again["status"], "paid");
  EXPECT_EQ(again["billNo"], "LM000009");
  EXPECT_EQ(again["total"], 5000);
  // The counting UPDATE matches no row for this id, and reprint_bill turns that zero into the
  // not-found error.
  EXPECT_EQ(call("reprint_bill", R"({"orderId":999})"), "error: Order 999 was not found.");
}

TEST_F(Bills, OnlyAnOpenOrderCanBeCancelled) {
  auto order = save({{"orderType", "dine_in"}, {"tableId", t1()}, {"items", {line("Tea", 2000, 1)}}});
  const std::int64_t id = order["id"];
  // Printing first moves the order from running to printed, so the cancel below also shows that a
  // printed bill still counts as open.
  call("print_bill", fmt::format(R"({{"orderId":{}}})", id));
  EXPECT_EQ(call("cancel_order", fmt::format(R"({{"orderId":{},"reason":"guest left"}})", id)), "null");
  EXPECT_EQ(rows(fmt::format("SELECT status, cancel_reason, bill_no, total FROM orders WHERE id = {}", id)),
            "cancelled|guest left|LM000001|2100");
  // The cancelling UPDATE no longer matches the row. order_status still finds the order, so the
  // answer is the conflict; for the unknown id 999 further down, order_status itself fails and its
  // error is the answer.
  EXPECT_EQ(call("cancel_order", fmt::format(R"({{"orderId":{},"reason":"again"}})", id)),
            "error: Only running orders can be cancelled.");
  {
    // Closed since it was read: the counter knows it by the kind, and leaves the bill.
    auto locked = state().lock();
    // Called directly because call() gives only the text, while the kind is what tells a conflict
    // from other errors.
    const auto again = cancel_open_order(locked.db(), id, "again", std::nullopt);
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error().kind, base::ErrorKind::Conflict);
  }
  EXPECT_EQ(call("cancel_order", R"({"orderId":999,"reason":""})"), "error: Order 999 was not found.");
  const auto running = add_order("running", std::nullopt, "takeaway");
  EXPECT_EQ(call("cancel_order", fmt::format(R"({{"orderId":{},"reason":""}})", running)), "null");
  // An empty reason is accepted. rows() writes a missing value as NULL, so nothing after the bar
  // means an empty text was stored.
  EXPECT_EQ(rows(fmt::format("SELECT status, cancel_reason FROM orders WHERE id = {}", running)), "cancelled|");
}

// Cancelling tells the kitchen: one KOT takes back what the kitchen has of
// every dish, net of what earlier KOTs took back, each line to its dish's
// station as any KOT's line; dishes never sent are not on it, and an order
// the kitchen never saw makes none.
TEST_F(Bills, CancellingTakesBackFromTheKitchenWhatItHas) {
  // Only Starters get a printer, so one KOT can carry lines with this printer's id beside lines
  // whose printerId is null.
  const auto tandoor = insert("INSERT INTO printers (name, host) VALUES ('Tandoor', '10.0.0.7')");
  exec(fmt::format("UPDATE categories SET printer_id = {} WHERE name = 'Starters'", tandoor));
  const auto item = [&](std::string_view name) -> std::int64_t {
    return std::stoll(rows("SELECT id FROM items WHERE name = ?1", name));
  };
  // One dish of a case. qty is what the order holds when it is cancelled, while the kitchen holds
  // sent minus taken_back; the two may differ, and the cancel must answer from the second.
  struct Line {
    const char* name;
    std::int64_t qty;
    std::int64_t sent;            // what a first KOT sent
    std::int64_t taken_back = 0;  // what a second KOT took back of it
    const char* variant = "";
    const char* note = "";
  };
  struct Case {
    const char* what;
    std::vector<Line> lines;
    const char* want_items;        // the answered KOT's lines, or "null"
    const char* want_lines_after;  // name|qty|kot_qty of the order's lines
  };
  // The first expected text uses the delimiter j because "(Half)" followed by a quote would end a
  // plain raw string. In the last case Dal Tadka stands at 0 when the order is cancelled, and its
  // line is expected to be gone afterwards.
  const Case cases[] = {
      {"every dish sent, one never sent",
       {{"Paneer Tikka", 2, 2, 0, "", "less spicy"}, {"Jeera Rice", 1, 1, 0, "Half"}, {"Sweet Lassi", 1, 0}},
       R"j([{"name":"Paneer Tikka","qty":-2,"note":"less spicy","printerId":TANDOOR},)j"
       R"j({"name":"Jeera Rice (Half)","qty":-1,"note":"","printerId":null}])j",
       "Paneer Tikka|2|0\nJeera Rice|1|0\nSweet Lassi|1|0"},
      {"nothing sent", {{"Sweet Lassi", 2, 0}, {"Dal Tadka", 1, 0}}, "null", "Sweet Lassi|2|0\nDal Tadka|1|0"},
      {"partly taken back before",
       {{"Paneer Tikka", 1, 3, 2}, {"Dal Tadka", 0, 2, 0}, {"Butter Naan", 4, 4, 0}},
       R"([{"name":"Paneer Tikka","qty":-1,"note":"","printerId":TANDOOR},)"
       R"({"name":"Dal Tadka","qty":-2,"note":"","printerId":null},)"
       R"({"name":"Butter Naan","qty":-4,"note":"","printerId":null}])",
       "Paneer Tikka|1|0\nButter Naan|4|0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto id = add_order("running", std::nullopt, "takeaway");
    // Sent as the counter sends them: the first KOT, then what a second took back.
    const auto add = [&](const Line& l, std::int64_t qty) {
      // kot_qty starts at 0, so the next send_kot sees the whole quantity as unsent.
      insert(
          "INSERT INTO order_items (order_id, item_id, name, price, tax_rate, qty, kot_qty, variant_name, note) "
          "VALUES (?1, ?2, ?3, 10000, 5, ?4, 0, ?5, ?6)",
          id, item(l.name), l.name, qty, l.variant, l.note);
    };
    // Finds the line by name within the order, so a dish may appear only once in a case.
    const auto set_qty = [&](const Line& l, std::int64_t qty) {
      exec(fmt::format("UPDATE order_items SET qty = {} WHERE order_id = {} AND name = '{}'", qty, id, l.name));
    };
    const auto send = fmt::format(R"({{"orderId":{}}})", id);
    for (const auto& l : c.lines) {
      if (l.sent > 0) add(l, l.sent);
    }
    call("send_kot", send);
    // Paneer Tikka in the last case went in at 3 and drops to 1 here, so the second send_kot takes
    // back 2 and the kitchen is left with 1. A dish with nothing taken back keeps its quantity.
    for (const auto& l : c.lines) {
      if (l.sent > 0) set_qty(l, l.sent - l.taken_back);
    }
    call("send_kot", send);
    // These changes are not sent. Dal Tadka falls from 2 to 0 while the kitchen still holds 2, so
    // the cancel must answer -2 although the order itself shows none.
    for (const auto& l : c.lines) {
      if (l.sent > 0)
        set_qty(l, l.qty);
      else
        add(l, l.qty);
    }
    const auto kots_before = number("SELECT COUNT(*) FROM kots");

    const auto answer = call("cancel_order", fmt::format(R"({{"orderId":{},"reason":"guest left"}})", id));
    EXPECT_EQ(rows("SELECT status FROM orders WHERE id = ?1", id), "cancelled");
    std::string want = c.want_items;
    // The printer's id is known only at run time, so the table holds a seven-letter mark that is
    // swapped for the number here.
    if (const auto at = want.find("TANDOOR"); at != std::string::npos) want.replace(at, 7, std::to_string(tandoor));
    if (const auto at = want.find("TANDOOR"); at != std::string::npos) want.replace(at, 7, std::to_string(tandoor));
    if (want == "null") {
      EXPECT_EQ(answer, "null");
      EXPECT_EQ(number("SELECT COUNT(*) FROM kots"), kots_before);
    } else {
      ASSERT_FALSE(answer.starts_with("error")) << answer;
      // ordered_json keeps the keys as they were written; plain json would sort them, and the dump
      // would not match the expected text.
      const auto kot = nlohmann::ordered_json::parse(answer);
      EXPECT_EQ(kot["items"].dump(), want);
      EXPECT_EQ(kot["orderId"], id);
      EXPECT_EQ(kot["status"], "new");
      // One KOT covers the whole order, even when its lines go to different stations.
      EXPECT_EQ(number("SELECT COUNT(*) FROM kots"), kots_before + 1);
      EXPECT_EQ(rows("SELECT MAX(id) FROM kots WHERE order_id = ?1", id),
                fmt::format("{}", kot["id"].get<std::int64_t>()));
    }
    // kot_qty is back to 0 on each remaining line while qty stays, so the order still shows what
    // was ordered.
    EXPECT_EQ(rows("SELECT name, qty, kot_qty FROM order_items WHERE order_id = ?1 ORDER BY id", id),
              c.want_lines_after);
  }
}

}  // namespace
}  // namespace orders
