/*
 * Turns an order's unsent line changes into KOTs and checks the result against a migrated
 * database. The tests write orders, lines and older KOTs as plain rows, then either call
 * create_kot under the state lock or go through the send_kot command. Afterwards they compare both
 * the answer and the stored tables. The rule beneath them is that a ticket line carries qty minus
 * kot_qty, and that a sent line's kot_qty then catches up with its qty. The JSON text is also
 * checked from Kot values built by hand, without a database.
 */
#include "orders/kot.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "orders/kot_test_support.h"

namespace orders {
namespace {

using testing::KotDb;
using testing::LineRow;
using testing::OrderRow;

class CreateKot : public KotDb {
 protected:
  // The lock lasts until this helper returns, so fixture helpers such as add_order, which lock the
  // same state, can run between two calls.
  base::Result<std::optional<Kot>> make_kot(std::int64_t order_id) {
    auto locked = state().lock();
    return create_kot(locked.db(), order_id);
  }
  // A failure comes back as text starting with "ERROR: ", which no list of numbers equals, so a
  // comparison fails and shows the reason.
  std::string order_kot_nos_of(std::int64_t order_id) {
    auto locked = state().lock();
    auto nos = order_kot_nos(locked.db(), order_id);
    return nos ? *nos : "ERROR: " + nos.error().text;
  }
};

// One line, sent or not, changed in the ways the cashier changes orders.
TEST_F(CreateKot, QuantityChangesOfOneLine) {
  struct Case {
    const char* what;
    // What the order holds now; 0 marks a line the cashier removed.
    std::int64_t qty;
    // What earlier KOTs have already told the kitchen.
    std::int64_t kot_qty;
    std::optional<std::int64_t> want_kot_line;  // none: no KOT at all
    const char* want_line_after;                // qty|kot_qty, or "" when the line is gone
  };
  // The wanted ticket quantity is qty minus kot_qty: 3-0 gives 3, 5-3 gives 2, 1-3 gives -2 and
  // 0-2 gives -2. The last case gives 2-2, which is 0, so no ticket is due.
  const Case cases[] = {
      {"new line", 3, 0, 3, "3|3"},
      {"raised by two after a KOT", 5, 3, 2, "5|5"},
      {"lowered by two after a KOT", 1, 3, -2, "1|1"},
      {"removed after a KOT of two", 0, 2, -2, ""},
      {"raised then lowered back before sending", 2, 2, std::nullopt, "2|2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh order for each case keeps the lines of earlier cases off this ticket.
    const auto order = add_order();
    const auto line = add_line(order, {.name = "Dal Tadka", .qty = c.qty, .kot_qty = c.kot_qty});
    // Earlier cases leave their KOTs in the same database, so the case without a KOT compares with
    // this count instead of with zero.
    const auto kots_before = rows("SELECT COUNT(*) FROM kots");

    auto kot = make_kot(order);
    ASSERT_TRUE(kot) << kot.error();
    if (c.want_kot_line) {
      ASSERT_TRUE(kot->has_value());
      ASSERT_EQ((*kot)->items.size(), 1u);
      EXPECT_EQ((*kot)->items[0].qty, *c.want_kot_line);
      EXPECT_EQ((*kot)->items[0].name, "Dal Tadka");
      EXPECT_EQ((*kot)->status, "new");
      // The stored line must agree with the returned one, as later readers see the table and not
      // this answer.
      EXPECT_EQ(rows("SELECT qty FROM kot_items WHERE kot_id = ?1", (*kot)->id), fmt::format("{}", *c.want_kot_line));
    } else {
      EXPECT_FALSE(kot->has_value());
      EXPECT_EQ(rows("SELECT COUNT(*) FROM kots"), kots_before);
    }
    // A deleted line matches no row, and rows then gives the empty text that the removed case
    // expects.
    EXPECT_EQ(rows("SELECT qty, kot_qty FROM order_items WHERE id = ?1", line), c.want_line_after);
  }
}

// Both lines have no difference to send, 2-2 and 0-0. The second would be deleted by a KOT that is
// written, so finding it afterwards shows that the early answer left the order alone.
TEST_F(CreateKot, NothingPendingAnswersNullAndWritesNothing) {
  const auto order = add_order();
  add_line(order, {.qty = 2, .kot_qty = 2});
  add_line(order, {.qty = 0, .kot_qty = 0});  // only a KOT removes empty lines
  const auto before = rows("SELECT id, qty, kot_qty FROM order_items ORDER BY id");

  // Doubled braces are fmt's escape for literal ones: for order 1 the payload is {"orderId":1}.
  EXPECT_EQ(call("send_kot", fmt::format(R"({{"orderId":{}}})", order)), "null");
  // An unknown order is an error and not null, so a caller can tell a wrong id from an order with
  // nothing to send.
  EXPECT_EQ(call("send_kot", R"({"orderId":987654})"), "error: Order 987654 was not found.");
  EXPECT_EQ(rows("SELECT COUNT(*) FROM kots"), "0");
  EXPECT_EQ(rows("SELECT COUNT(*) FROM kot_items"), "0");
  EXPECT_EQ(rows("SELECT id, qty, kot_qty FROM order_items ORDER BY id"), before);
}

// Covers how a ticket line gets its name, note and printer. The printer hangs on the category, so
// a line reaches it through its menu item, and a break anywhere on that path leaves the line
// without one.
TEST_F(CreateKot, LinesAreNamedForTheKitchenAndRoutedToTheirPrinter) {
  const auto grill = add_printer("Grill");
  const auto tandoor = add_category("Tandoor", grill);
  const auto drinks = add_category("Drinks", std::nullopt);
  const auto paneer = add_item(tandoor, "Paneer Tikka");
  const auto water = add_item(drinks, "Mineral Water");
  const auto gone = add_item(tandoor, "Seekh Kebab");

  const auto order = add_order();
  add_line(order, {.name = "Paneer Tikka",
                   .qty = 2,
                   .item_id = paneer,
                   .note = "Less spicy",
                   .addons = R"([{"name":"Extra Butter","price":2000},{"name":"Extra Cheese","price":3000}])"});
  add_line(order, {.name = "Mineral Water",
                   .qty = 1,
                   .item_id = water,
                   .variant_name = "1 Ltr",
                   .addons = R"([{"name":"Chilled","price":0}])"});
  add_line(order, {.name = "Seekh Kebab", .qty = 1, .item_id = gone, .note = "  well done  "});
  add_line(order, {.name = "Open food", .qty = 1, .addons = "[ ]"});  // no menu item, an empty add-on list
  // The order line outlives its menu item, and the ticket must still be made.
  exec(fmt::format("DELETE FROM items WHERE id = {}", gone));

  auto kot = make_kot(order);
  // The error is read only when the call failed; a successful answer without a KOT has no error to
  // print.
  ASSERT_TRUE(kot && kot->has_value()) << (kot ? "no KOT" : kot.error().text);
  const auto& items = (*kot)->items;
  ASSERT_EQ(items.size(), 4u);
  EXPECT_EQ(items[0].name, "Paneer Tikka");
  // The line's own note comes first, then the add-ons, each with a plus sign and separated by
  // commas. Their prices stay off the ticket.
  EXPECT_EQ(items[0].note, "Less spicy +Extra Butter, +Extra Cheese");
  EXPECT_EQ(items[0].printer_id, grill);
  EXPECT_EQ(items[1].name, "Mineral Water (1 Ltr)");
  EXPECT_EQ(items[1].note, "+Chilled");
  EXPECT_EQ(items[1].printer_id, std::nullopt);  // the category has no printer
  // The spaces around the stored note are trimmed.
  EXPECT_EQ(items[2].note, "well done");
  EXPECT_EQ(items[2].printer_id, std::nullopt);  // the item is gone
  // The list was stored as "[ ]" with a space, so an empty list has to be recognised by its
  // content and not by comparing the text with "[]".
  EXPECT_EQ(items[3].note, "");
  EXPECT_EQ(items[3].printer_id, std::nullopt);

  // The ticket keeps its routing when the kitchen is rearranged later.
  exec(fmt::format("UPDATE categories SET printer_id = NULL WHERE id = {}", tandoor));
  EXPECT_EQ(rows("SELECT name, printer_id FROM kot_items ORDER BY id LIMIT 1"), fmt::format("Paneer Tikka|{}", grill));
}

// The counter belongs to the day and not to the order: two orders share the run 1, 2, 3, while
// yesterday's 40 has no effect on it.
TEST_F(CreateKot, NumbersRestartEveryLocalDay) {
  const auto from_yesterday = add_order();
  add_kot(from_yesterday, 40, "-1 day");
  add_line(from_yesterday, {.qty = 1});
  const auto other = add_order();
  add_line(other, {.qty = 1});

  auto first = make_kot(from_yesterday);
  ASSERT_TRUE(first && first->has_value());
  EXPECT_EQ((*first)->kot_no, 1);
  auto second = make_kot(other);
  ASSERT_TRUE(second && second->has_value());
  EXPECT_EQ((*second)->kot_no, 2);
  // The first KOT left kot_qty at 1, so raising qty to 3 leaves 3-1, or 2, for the third KOT.
  exec(fmt::format("UPDATE order_items SET qty = 3 WHERE order_id = {}", from_yesterday));
  auto third = make_kot(from_yesterday);
  ASSERT_TRUE(third && third->has_value());
  EXPECT_EQ((*third)->kot_no, 3);
  EXPECT_EQ((*third)->items.at(0).qty, 2);

  // Numbers are listed as numbers, not in the order the KOTs were made.
  EXPECT_EQ(order_kot_nos_of(from_yesterday), "1, 3, 40");
  // An order without KOTs gives empty text, not an error. The argument is evaluated first, so
  // add_order has released the lock before the helper takes it.
  EXPECT_EQ(order_kot_nos_of(add_order()), "");
}

// Pins both sides of local midnight: number 40 is stored one second before it and number 5 exactly
// on it. The next number must be 6; 41 would mean that yesterday was counted, and 1 that midnight
// itself was left out.
TEST_F(CreateKot, TheDayRunsFromMidnightToMidnight) {
  const auto order = add_order();
  insert(
      "INSERT INTO kots (order_id, kot_no, created_at) "
      "VALUES (?1, 40, datetime('now','localtime','start of day','-1 seconds'))",
      order);
  insert("INSERT INTO kots (order_id, kot_no, created_at) VALUES (?1, 5, datetime('now','localtime','start of day'))",
         order);
  add_line(order, {.qty = 1});
  auto kot = make_kot(order);
  ASSERT_TRUE(kot && kot->has_value());
  EXPECT_EQ((*kot)->kot_no, 6);
}

// A long rush must not slow every KOT down: the day's highest number comes
// from the index on the day and number, not from visiting the day's KOTs.
TEST_F(CreateKot, TheNextNumberIsReadFromTheDaysIndex) {
  // Explains the shared statement text itself, so a change to that query is tested here too.
  const std::string plan = rows(fmt::format("EXPLAIN QUERY PLAN {}", kNextKotNoSql));
  // SQLite uses an index on an expression only where the query spells the same expression. The
  // "=?" shows a direct search for one day; a walk through the table would be reported as a scan.
  EXPECT_NE(plan.find("USING INDEX idx_kots_day_no (<expr>=?)"), std::string::npos) << plan;
}

// Compared as text, 41 would fall between 2 and 7, and in the order of insertion it would come
// first.
TEST_F(CreateKot, OrderKotNosCompareAsNumbers) {
  const auto order = add_order();
  add_kot(order, 41, "-1 day");
  add_kot(order, 2);
  add_kot(order, 7);
  EXPECT_EQ(order_kot_nos_of(order), "2, 7, 41");
}

TEST_F(CreateKot, AnOrderThatIsNotOpenGetsNoKot) {
  for (const char* status : {"paid", "cancelled", "merged"}) {
    SCOPED_TRACE(status);
    const auto order = add_order({.status = status});
    const auto line = add_line(order, {.qty = 2});
    EXPECT_EQ(call("send_kot", fmt::format(R"({{"orderId":{}}})", order)),
              fmt::format("error: Order is already {}.", status));
    // The refused line still counts as unsent: two ordered, none told to the kitchen.
    EXPECT_EQ(rows("SELECT qty, kot_qty FROM order_items WHERE id = ?1", line), "2|0");
  }
  EXPECT_EQ(rows("SELECT COUNT(*) FROM kots"), "0");

  // A printed bill is still open: more food can be ordered on it.
  const auto printed = add_order({.status = "printed"});
  add_line(printed, {.qty = 1});
  auto kot = make_kot(printed);
  ASSERT_TRUE(kot && kot->has_value());
}

// A KOT is written whole or not at all. If part of it stayed, the kitchen could miss a dish or be
// told of it twice.
TEST_F(CreateKot, AFailureKeepsNothing) {
  const auto order = add_order();
  // A KOT that succeeds deletes such a line, so its survival shows that the deletion is undone or
  // never reached.
  const auto sent_then_removed = add_line(order, {.name = "Roti", .qty = 0, .kot_qty = 2});
  add_line(order, {.name = "Naan", .qty = 2});
  // This line comes last, so lines before it can already be on the ticket when the trigger fires.
  add_line(order, {.name = "Jammed", .qty = 1});
  // RAISE(ABORT) undoes the failing statement alone and leaves an open transaction open, so the
  // rows written earlier disappear only if create_kot rolls back. A temporary trigger is seen only
  // by the connection that made it.
  exec(
      "CREATE TEMP TRIGGER jam BEFORE INSERT ON kot_items WHEN NEW.name = 'Jammed' "
      "BEGIN SELECT RAISE(ABORT, 'printer queue full'); END;");

  EXPECT_EQ(call("send_kot", fmt::format(R"({{"orderId":{}}})", order)), "error: printer queue full");
  EXPECT_EQ(rows("SELECT COUNT(*) FROM kots"), "0");
  EXPECT_EQ(rows("SELECT COUNT(*) FROM kot_items"), "0");
  // With the sent counts unchanged, a later attempt finds the same differences to send: -2, 2 and
  // 1.
  EXPECT_EQ(rows("SELECT name, qty, kot_qty FROM order_items ORDER BY id"), "Roti|0|2\nNaan|2|0\nJammed|1|0");
  EXPECT_NE(rows("SELECT id FROM order_items WHERE id = ?1", sent_then_removed), "");
}

// A line whose add-ons are not a list would fail every KOT of its order:
// the database refuses to hold one, whoever writes it.
TEST_F(CreateKot, AddOnsThatAreNotAListNeverReachAKot) {
  const auto order = add_order();
  // Three ways to be wrong: JSON that breaks off, text that is not JSON, and a proper list that
  // holds a string where an object belongs.
  for (const char* addons : {"[{\"name\":", "Extra Cheese", "[\"Extra Cheese\"]"}) {
    SCOPED_TRACE(addons);
    auto locked = state().lock();
    // Written directly through db::execute because the refusal is the expected result and its text
    // is compared below.
    const auto written = db::execute(locked.db(),
                                     "INSERT INTO order_items (order_id, name, price, tax_rate, qty, addons) "
                                     "VALUES (?1, 'Naan', 4000, 5, 1, ?2)",
                                     order, std::string(addons));
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().text,
              "The add-ons of a line must be a JSON list of objects of at most 10,000 characters.");
  }
  // A proper list passes the same check and reaches the ticket, so the refusals above come from
  // the shape of the add-ons.
  add_line(order, {.qty = 1, .addons = R"([{"name":"Butter","price":1000}])"});
  EXPECT_NE(call("send_kot", fmt::format(R"({{"orderId":{}}})", order)).find(R"("note":"+Butter")"), std::string::npos);
}

TEST_F(CreateKot, SendKotAnswersTheNewKot) {
  const auto area = add_area("Garden");
  const auto table = add_table(area, "G4");
  const auto waiter = add_user("Ravi");
  const auto order = add_order({.table_id = table, .waiter_id = waiter});
  add_line(order, {.name = "Naan", .qty = 2, .note = "Butter \"extra\""});
  // Removed after one was sent, so the ticket carries 0-1, or -1.
  add_line(order, {.name = "Lassi", .qty = 0, .kot_qty = 1});

  const auto answer = call("send_kot", fmt::format(R"({{"orderId":{}}})", order));
  // The time and the id come from the database, so they are read back and put into the expected
  // text.
  const auto created_at = rows("SELECT created_at FROM kots");
  const auto id = rows("SELECT id FROM kots");
  EXPECT_EQ(
      answer,
      fmt::format(
          R"({{"id":{},"kotNo":1,"orderId":{},"orderType":"dine_in","tableName":"G4",)"
          R"("waiterName":"Ravi","status":"new","createdAt":"{}","items":[)"
          R"({{"name":"Naan","qty":2,"note":"Butter \"extra\"","printerId":null}},)"
          R"({{"name":"Lassi","qty":-1,"note":"","printerId":null}}],"cancelsOrder":false,"takenBackFrom":[],"notice":false}})",
          id, order, created_at));
  // The cancelled line leaves the order once the kitchen has been told.
  EXPECT_EQ(rows("SELECT name, qty, kot_qty FROM order_items WHERE order_id = ?1 ORDER BY id", order), "Naan|2|2");
}

TEST(KotJson, GoldenTextWithEscapes) {
  Kot kot;
  kot.id = 12;
  kot.kot_no = 3;
  kot.order_id = 45;
  kot.order_type = "takeaway";
  kot.waiter_name = "Anil \\ Sunil";
  kot.status = "ready";
  kot.created_at = "2024-03-05 19:04:11";
  // The space after \x01 also ends the escape: C++ would take a following hex digit as part of it.
  kot.items = {{"पनीर टिक्का (Full)", 2, "no \"onion\"\n\tline\x01 +Extra", 3}, {"Raita", -1, "", std::nullopt}};
  kot.cancels_order = true;
  // The third piece uses the delimiter j because the name ending in (Full)" contains the two
  // characters that close a plain raw string.
  const std::string want =
      R"({"id":12,"kotNo":3,"orderId":45,"orderType":"takeaway","tableName":null,"waiterName":"Anil \\ Sunil",)"
      R"("status":"ready","createdAt":"2024-03-05 19:04:11","items":[)"
      R"j({"name":"पनीर टिक्का (Full)","qty":2,"note":"no \"onion\"\n\tline\u0001 +Extra","printerId":3},)j"
      R"({"name":"Raita","qty":-1,"note":"","printerId":null}],"cancelsOrder":true,"takenBackFrom":[],"notice":false})";
  EXPECT_EQ(serialize_kot(kot), want);

  Kot bare;
  bare.order_type = "dine_in";
  bare.table_name = "T1";
  EXPECT_EQ(serialize_kots({}), "[]");
  // Two equal KOTs show the comma between list entries, and unset fields show their defaults.
  EXPECT_EQ(serialize_kots({bare, bare}),
            R"([{"id":0,"kotNo":0,"orderId":0,"orderType":"dine_in","tableName":"T1","waiterName":null,)"
            R"("status":"","createdAt":"","items":[],"cancelsOrder":false,"takenBackFrom":[],"notice":false},)"
            R"({"id":0,"kotNo":0,"orderId":0,"orderType":"dine_in","tableName":"T1","waiterName":null,)"
            R"("status":"","createdAt":"","items":[],"cancelsOrder":false,"takenBackFrom":[],"notice":false}])");
}

}  // namespace
}  // namespace orders
