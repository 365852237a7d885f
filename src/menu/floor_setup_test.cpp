/*
 * Drives setup_tables and clear_menu through their command names and reads the database back with
 * plain SQL. The cases go from a normal rebuild, through plans that are cut or skipped, to the
 * refusal while an order is open and to what clearing the menu leaves behind. Query results come
 * back as text, with "|" between columns and a line break between rows; a refusal starts with
 * "error: ".
 */
#include "menu/floor_setup.h"

#include "menu/menu_test_support.h"

namespace menu {
namespace {

using FloorSetup = testing::MenuDb;

TEST_F(FloorSetup, HallAndGardenExample) {
  const auto old_table = std::stoll(rows("SELECT MIN(id) FROM dining_tables"));
  // A paid order does not block the rebuild, although it still points at a table that is about to
  // go.
  const auto paid = add_order("paid", old_table, 12000);
  // The answer is 3 + 2 = 5. The blanks around "Hall" and "T" are trimmed, Garden's 0 seats become
  // 1, and the extra "note" field is ignored.
  EXPECT_EQ(call("setup_tables", R"({"areas":[{"name":" Hall ","prefix":" T ","count":3,"seats":4},
                                              {"name":"Garden","prefix":"G","count":2,"seats":0,"note":"x"}]})"),
            "5");
  EXPECT_EQ(rows("SELECT a.name, a.sort, a.markup_type, a.markup_value, t.name, t.seats, t.sort "
                 "FROM dining_tables t JOIN areas a ON a.id = t.area_id ORDER BY a.sort, t.sort"),
            "Hall|0|flat|0|T1|4|1\nHall|0|flat|0|T2|4|2\nHall|0|flat|0|T3|4|3\n"
            "Garden|1|flat|0|G1|1|1\nGarden|1|flat|0|G2|1|2");
  EXPECT_EQ(rows("SELECT COUNT(*) FROM areas"), "2");
  // The paid bill of an old table is still there, with no table.
  EXPECT_EQ(rows(fmt::format("SELECT status, table_id, total FROM orders WHERE id = {}", paid)), "paid|NULL|12000");
}

TEST_F(FloorSetup, CountsAreCutTo200AndSkippedPlansUseNoPosition) {
  // Here the plans are arrays in the order name, prefix, count, seats. The answer is 3 for Blank,
  // 200 for Bar, cut from 250, and 1 for Deck: 204. The plan whose name is only blanks and those
  // with a count of 0 or -1 add nothing.
  EXPECT_EQ(call("setup_tables", R"({"areas":[["Blank","B",3,4],[" \u3000 ","X",3,4],["Bar","",250,2],
                                              ["None","N",0,4],["Minus","M",-1,4],["Deck","D",1,-3]]})"),
            "204");
  EXPECT_EQ(rows("SELECT name, sort FROM areas ORDER BY sort"), "Blank|0\nBar|1\nDeck|2");
  // Bar has no prefix, so its table names are bare numbers stored as text. Adding 0 makes SQLite
  // compare them as numbers; as text the largest of 1 to 200 would be "99".
  EXPECT_EQ(rows("SELECT COUNT(*), MIN(t.name + 0), MAX(t.name + 0), MIN(t.sort), MAX(t.sort) "
                 "FROM dining_tables t JOIN areas a ON a.id = t.area_id WHERE a.name = 'Bar'"),
            "200|1|200|1|200");
  EXPECT_EQ(rows("SELECT t.name, t.seats FROM dining_tables t JOIN areas a ON a.id = t.area_id "
                 "WHERE a.name = 'Deck'"),
            "D1|1");

  // An empty plan leaves an empty floor.
  EXPECT_EQ(call("setup_tables", R"({"areas":[]})"), "0");
  EXPECT_EQ(rows("SELECT (SELECT COUNT(*) FROM areas) || (SELECT COUNT(*) FROM dining_tables)"), "00");
}

TEST_F(FloorSetup, OneOpenOrderRefusesBothRebuilds) {
  const auto table = std::stoll(rows("SELECT MIN(id) FROM dining_tables"));
  const auto order = add_order("printed", table, 50000);
  // Whole rows are kept, ids included, so a rebuild that deleted and remade the same floor would
  // also be noticed.
  const auto floor = rows("SELECT * FROM areas ORDER BY id") + rows("SELECT * FROM dining_tables ORDER BY id");
  const auto menu = rows("SELECT * FROM categories ORDER BY id") + rows("SELECT * FROM items ORDER BY id");
  EXPECT_EQ(call("setup_tables", R"({"areas":[["Hall","T",2,4]]})"),
            "error: Settle or cancel the running orders before replacing tables.");
  EXPECT_EQ(call("clear_menu"), "error: Settle or cancel the running orders before clearing the menu.");
  EXPECT_EQ(rows("SELECT * FROM areas ORDER BY id") + rows("SELECT * FROM dining_tables ORDER BY id"), floor);
  EXPECT_EQ(rows("SELECT * FROM categories ORDER BY id") + rows("SELECT * FROM items ORDER BY id"), menu);

  // "printed" was refused above; "running" must be refused just the same.
  exec(fmt::format("UPDATE orders SET status = 'running' WHERE id = {}", order));
  EXPECT_EQ(call("clear_menu"), "error: Settle or cancel the running orders before clearing the menu.");

  // These three statuses count as closed. Once the first order is paid as well, no open order is
  // left and both rebuilds go through.
  for (const char* closed : {"paid", "cancelled", "merged"}) add_order(closed, table);
  exec(fmt::format("UPDATE orders SET status = 'paid' WHERE id = {}", order));
  EXPECT_EQ(call("setup_tables", R"({"areas":[["Hall","T",2,4]]})"), "2");
  EXPECT_EQ(call("clear_menu"), "null");
}

TEST_F(FloorSetup, ClearMenuKeepsAddonGroupsAndOldBills) {
  const auto item = std::stoll(rows("SELECT id FROM items WHERE name = 'Paneer Tikka'"));
  const auto order = add_order("paid", std::nullopt, 27300);
  add_line(order, "Paneer Tikka", 1, 1, item);
  const auto groups = rows("SELECT COUNT(*) FROM addon_groups");
  EXPECT_EQ(call("clear_menu"), "null");
  EXPECT_EQ(call("list_categories"), "[]");
  EXPECT_EQ(call("list_items"), "[]");
  // clear_menu names neither table; their rows must go together with the items they belong to.
  EXPECT_EQ(rows("SELECT (SELECT COUNT(*) FROM item_variants) || (SELECT COUNT(*) FROM item_addon_groups)"), "00");
  EXPECT_EQ(rows("SELECT COUNT(*) FROM addon_groups"), groups);
  // The bill line has its own copy of name and price and even keeps the id of the deleted item, so
  // the old bill still reads the same.
  EXPECT_EQ(rows("SELECT item_id, name, price FROM order_items"), fmt::format("{}|Paneer Tikka|10000", item));
}

}  // namespace
}  // namespace menu
