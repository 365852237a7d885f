/*
 * Runs migrate_db on real SQLite files and compares the database it leaves, read back as text,
 * with literal expectations. The starting point is an empty file, the base schema at user_version
 * 1 with a few rows, or a migrated database taken back to an earlier state by dropping triggers,
 * columns, tables or indexes and lowering user_version. Queries go through rows(), and dump()
 * builds on it to give the whole database as one string; several tests take a dump, migrate again
 * and expect the same string, since a migration that has nothing left to do must change nothing.
 * Tests driven by a table of cases open a new database in its own directory for each case, so no
 * case sees another's rows.
 */
#include "core/migrate.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "build_config.h"
#include "core/db.h"
#include "core/pin.h"
#include "core/schema.h"
#include "core/settings.h"
#include "core/stored_values.h"
#include "migrated_db.h"
#include "temp_dir.h"

namespace core {
namespace {

// Returns a connection by value, so it cannot use ASSERT, which needs a void function. A failed
// open is recorded with ADD_FAILURE and a default-made Connection comes back; the test goes on and
// is reported as failed.
db::Connection open_db(const std::filesystem::path& file) {
  auto conn = db::Connection::open(file);
  if (!conn) {
    ADD_FAILURE() << conn.error();
    return {};
  }
  // SQLite keeps this setting per connection, not in the file, and normally starts with it off.
  // Without it the ON DELETE actions and the refused deletes checked in ReferencesAndUniqueness
  // would not happen. A test that closes and reopens the file has to come through here again.
  if (auto fk = conn->exec("PRAGMA foreign_keys = ON"); !fk) ADD_FAILURE() << fk.error();
  return std::move(*conn);
}

// Gives one text for each kind of value the database can return. SQL NULL becomes the word NULL,
// while an empty text stays empty, so expectations can tell the two apart: "||" is an empty column
// and "|NULL|" is a null one. Of a blob only the size is shown, so two blobs of the same length
// look alike in a dump.
std::string value_text(const db::Value& value) {
  struct Visitor {
    std::string operator()(std::nullptr_t) const { return "NULL"; }
    std::string operator()(std::int64_t v) const { return std::to_string(v); }
    std::string operator()(double v) const { return fmt::format("{}", v); }
    std::string operator()(const std::string& v) const { return v; }
    std::string operator()(const db::Blob& v) const { return fmt::format("blob[{}]", v.size()); }
  };
  return std::visit(Visitor{}, value);
}

// Every row of a query, columns joined by '|' and rows by '\n'.
std::string rows(db::Connection& conn, std::string_view sql) {
  auto stmt = conn.prepare(sql);
  // An SQL error becomes part of the returned text instead of a test failure of its own. A query
  // on a table that does not exist then fails its comparison with SQLite's message in the output,
  // rather than passing for an empty result.
  if (!stmt) return "ERROR: " + stmt.error().text;
  std::string out;
  while (true) {
    auto more = stmt->step();
    if (!more) return "ERROR: " + more.error().text;
    if (!*more) break;
    if (!out.empty()) out += '\n';
    for (int c = 0; c < stmt->column_count(); ++c) {
      if (c > 0) out += '|';
      out += value_text(stmt->get_value(c));
    }
  }
  return out;
}

// ASSERT_TRUE leaves only this function, not the test that called it. The caller goes on after a
// failed statement unless it wraps the call in ASSERT_NO_FATAL_FAILURE, as the test of the kept
// copies does.
void run(db::Connection& conn, std::string_view sql) {
  auto status = conn.exec(sql);
  ASSERT_TRUE(status) << status.error() << "\n in: " << sql;
}

// Calls migrate_db without a KeepCopy function and drops the details of its result. Tests that
// expect a failure, count copies or read `changed` and `held_back` call migrate_db themselves.
void migrate(db::Connection& conn) {
  auto status = migrate_db(conn);
  ASSERT_TRUE(status) << status.error();
}

// Lists the tables by name so that two dumps have the same order whatever order the tables were
// made in. The list includes SQLite's own sqlite_sequence, which holds the last id given out per
// AUTOINCREMENT table, so dump() also notices a counter that moved.
std::vector<std::string> table_names(db::Connection& conn) {
  std::vector<std::string> names;
  auto stmt = conn.prepare("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name");
  EXPECT_TRUE(stmt);
  while (stmt && stmt->step().value_or(false)) names.push_back(stmt->get_text(0).value_or(""));
  return names;
}

// The whole database as text: its schema, its version and every row of every table.
std::string dump(db::Connection& conn) {
  std::string out = rows(conn, "SELECT type, name, tbl_name, sql FROM sqlite_master ORDER BY type, name");
  // user_version lives in the file header, not in a table, so it has to be read apart from the
  // rows.
  out += "\nversion " + rows(conn, "PRAGMA user_version");
  for (const auto& table : table_names(conn)) {
    // Rows are put in rowid order because a SELECT without an ORDER BY promises none. A table made
    // WITHOUT ROWID has no such column and would show SQLite's error text here instead of its
    // rows.
    out += fmt::format("\n== {}\n{}", table, rows(conn, fmt::format("SELECT * FROM \"{}\" ORDER BY rowid", table)));
  }
  return out;
}

// Indexes that SQLite makes by itself for UNIQUE and PRIMARY KEY constraints have a null `sql` and
// are left out, so the list holds just those made by a CREATE INDEX statement.
std::string index_names(db::Connection& conn) {
  return rows(conn, "SELECT name FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL ORDER BY name");
}

// A database as the first release left it: the base tables, the rows of
// `extra_sql`, and user_version 1.
void make_version_1(db::Connection& conn, std::string_view extra_sql = "") {
  run(conn, kSchemaBase);
  // These statements run before any migration step, so they may also create a column or a table
  // that a step would otherwise add. Foreign keys are on, so a parent row has to come before the
  // rows that point to it.
  run(conn, extra_sql);
  run(conn, "PRAGMA user_version = 1;");
}

// Every TEST_F gets a new fixture object, so each starts with its own directory and a database on
// which nothing has run yet. Tests call migrate() themselves, because several need to put an older
// schema or a trigger in place first.
class MigrateTest : public ::testing::Test {
 protected:
  void SetUp() override { conn_ = open_db(dir_ / "lumvaro.db"); }
  // Members are destroyed in reverse order of declaration, so conn_ goes before the directory that
  // holds its file. The loops over cases declare `dir` before `conn` for the same reason.
  testing_support::TempDir dir_;
  db::Connection conn_;
};

// ---------------------------------------------------------------------------
// Schema

using SchemaTest = MigrateTest;

TEST_F(SchemaTest, TimestampsAndDatesDefaultToLocalTime) {
  migrate(conn_);
  // Both inserts leave the time columns out, so the defaults fill them. strftime reads the stored
  // text as if it were UTC, and 'now' with 'localtime' is shifted by the zone's offset, so both
  // sides carry the same shift and the difference is seconds. A default in UTC would be off by the
  // whole offset, for instance 19800 seconds at UTC+5:30.
  run(conn_,
      "INSERT INTO orders (order_type) VALUES ('takeaway');"
      "INSERT INTO expenses (amount) VALUES (100);");
  // The insert and this check may fall in two different seconds on a busy machine.
  EXPECT_EQ(rows(conn_,
                 "SELECT abs(strftime('%s', created_at) - strftime('%s', 'now', 'localtime')) <= 2 "
                 "FROM orders"),
            "1");
  EXPECT_EQ(rows(conn_, "SELECT date = date('now','localtime') FROM expenses"), "1");
}

// Each case starts from a fresh, migrated database.
TEST_F(SchemaTest, ReferencesAndUniqueness) {
  // `setup` must succeed, then the error text of `action` is compared with `want_error`, and then
  // `check` runs in either case. For a refused action the check shows that the rows are still
  // there.
  struct Case {
    const char* name;
    const char* setup;
    const char* action;
    const char* want_error;  // "" = the action succeeds
    const char* check;
    const char* want;
  };
  // The numbers start from the sample restaurant. Of its 18 tables 8 are in AC Hall, which leaves
  // 10, and T1 and T2 are both there, so the order and the reservation lose their table. Of 7
  // variants Jeera Rice has 2, which leaves 5; its one added link makes 5 links, and deleting it
  // brings them back to 4. The literal ids 1 and 2 rely on a new database whose order, customer
  // and stock tables are empty.
  const Case cases[] = {
      {"deleting an area removes its tables; orders and reservations keep their rows",
       "INSERT INTO orders (order_type, table_id) VALUES ('dine_in', (SELECT id FROM dining_tables WHERE name = 'T1'));"
       "INSERT INTO reservations (customer_name, table_id, reserved_for)"
       " VALUES ('Asha', (SELECT id FROM dining_tables WHERE name = 'T2'), '2024-05-01 20:00');",
       "DELETE FROM areas WHERE name = 'AC Hall'", "",
       "SELECT (SELECT COUNT(*) FROM dining_tables), (SELECT COUNT(*) FROM orders WHERE table_id IS NULL),"
       " (SELECT COUNT(*) FROM reservations WHERE table_id IS NULL)",
       "10|1|1"},
      {"a category that still has items cannot be deleted", "", "DELETE FROM categories WHERE name = 'Desserts'",
       "FOREIGN KEY constraint failed",
       "SELECT COUNT(*) FROM items WHERE category_id IN"
       " (SELECT id FROM categories WHERE name = 'Desserts')",
       "2"},
      {"deleting an item removes its variants, recipes and links; order lines keep its id",
       "INSERT INTO item_addon_groups (item_id, group_id) VALUES ((SELECT id FROM items WHERE name = 'Jeera Rice'), 1);"
       "INSERT INTO stock_items (name) VALUES ('Rice');"
       "INSERT INTO recipes (item_id, stock_item_id, qty) VALUES ((SELECT id FROM items WHERE name = 'Jeera Rice'), 1, "
       "0.2);"
       "INSERT INTO orders (order_type) VALUES ('takeaway');"
       "INSERT INTO order_items (order_id, item_id, name, price, tax_rate, qty)"
       " VALUES (1, (SELECT id FROM items WHERE name = 'Jeera Rice'), 'Jeera Rice', 16000, 5, 1);",
       "DELETE FROM items WHERE name = 'Jeera Rice'", "",
       "SELECT (SELECT COUNT(*) FROM item_variants), (SELECT COUNT(*) FROM recipes),"
       " (SELECT COUNT(*) FROM item_addon_groups), (SELECT item_id IS NOT NULL FROM order_items)",
       "5|0|4|1"},
      {"deleting an add-on group removes its add-ons and item links", "", "DELETE FROM addon_groups", "",
       "SELECT (SELECT COUNT(*) FROM addons), (SELECT COUNT(*) FROM item_addon_groups)", "0|0"},
      {"deleting a customer removes the loyalty moves; orders keep the id",
       "INSERT INTO customers (phone) VALUES ('9000000001');"
       "INSERT INTO loyalty_moves (customer_id, points, kind) VALUES (1, 10, 'earn');"
       "INSERT INTO orders (order_type, customer_id) VALUES ('takeaway', 1);",
       "DELETE FROM customers", "", "SELECT (SELECT COUNT(*) FROM loyalty_moves), (SELECT customer_id FROM orders)",
       "0|1"},
      {"a second customer with the same phone is refused", "INSERT INTO customers (phone) VALUES ('9000000001');",
       "INSERT INTO customers (phone, name) VALUES ('9000000001', 'Ravi')", "UNIQUE constraint failed: customers.phone",
       "SELECT COUNT(*) FROM customers", "1"},
      {"a stock item on a purchase line cannot be deleted",
       "INSERT INTO stock_items (name) VALUES ('Oil');"
       "INSERT INTO purchases (total) VALUES (10000);"
       "INSERT INTO purchase_items (purchase_id, stock_item_id, qty, rate) VALUES (1, 1, 1, 10000);",
       "DELETE FROM stock_items", "FOREIGN KEY constraint failed", "SELECT COUNT(*) FROM stock_items", "1"},
      {"a stock item used only by recipes and moves goes with them",
       "INSERT INTO stock_items (name) VALUES ('Oil');"
       "INSERT INTO recipes (item_id, stock_item_id, qty) VALUES (1, 1, 0.1);"
       "INSERT INTO stock_moves (stock_item_id, qty, reason) VALUES (1, 5, 'adjust');",
       "DELETE FROM stock_items", "", "SELECT (SELECT COUNT(*) FROM recipes), (SELECT COUNT(*) FROM stock_moves)",
       "0|0"},
      {"deleting a vendor leaves its purchases without one",
       "INSERT INTO vendors (name) VALUES ('Metro');"
       "INSERT INTO purchases (vendor_id, total) VALUES (1, 5000);",
       "DELETE FROM vendors", "", "SELECT vendor_id, total FROM purchases", "NULL|5000"},
      {"two orders cannot share a bill number, any number may have none",
       "INSERT INTO orders (order_type) VALUES ('takeaway');"
       "INSERT INTO orders (order_type) VALUES ('takeaway');"
       "INSERT INTO orders (order_type, bill_no) VALUES ('takeaway', 'LM1');",
       "INSERT INTO orders (order_type, bill_no) VALUES ('takeaway', 'LM1')",
       "UNIQUE constraint failed: orders.bill_no", "SELECT COUNT(*) FROM orders", "3"},
      {"ids are never reused, not even the newest one's",
       "INSERT INTO orders (order_type) VALUES ('takeaway');"
       "INSERT INTO orders (order_type) VALUES ('takeaway');"
       "DELETE FROM orders WHERE id = 2;",
       "INSERT INTO orders (order_type) VALUES ('takeaway')", "", "SELECT id FROM orders ORDER BY id", "1\n3"},
  };
  // The last case shows why ids need AUTOINCREMENT. After orders 1 and 2 are made and 2 is
  // deleted, a plain INTEGER PRIMARY KEY would take the highest id plus one and give out 2 again;
  // with AUTOINCREMENT the next order is 3. In the bill number case the two orders without a
  // number pass because a unique index in SQLite treats nulls as different from each other.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing_support::TempDir dir;
    auto conn = open_db(dir / "lumvaro.db");
    migrate(conn);
    run(conn, c.setup);
    // Uses exec directly because run() would report an expected refusal as a test failure.
    auto status = conn.exec(c.action);
    // The whole message is compared, so an action refused by another constraint than the one named
    // does not pass.
    EXPECT_EQ(status ? std::string() : status.error().text, c.want_error);
    EXPECT_EQ(rows(conn, c.check), c.want);
  }
}

// ---------------------------------------------------------------------------
// A new installation

TEST_F(MigrateTest, FreshDatabaseHoldsTheSampleRestaurant) {
  migrate(conn_);

  // Reading by rowid checks the order in which the settings were stored as well as their values. A
  // default that is added, removed or moved has to be changed here and in the count of 36 used
  // below and in other tests.
  EXPECT_EQ(rows(conn_, "SELECT key, value FROM settings ORDER BY rowid"), R"(restaurant_name|Lumvaro Restaurant
address|Shop 1, Main Road, Pune
phone|9876543210
gstin|
fssai|
bill_prefix|LM
bill_footer|Thank you! Visit again.
service_charge_percent|0
printer_host|
printer_port|9100
paper_width|48
print_kot|1
packing_charge|0
delivery_charge|0
upi_id|
upi_name|
print_upi_qr|1
auto_backup|1
backup_dir|
backup_keep|30
lan_enabled|1
lan_port|8787
require_approval|1
expense_categories|Gas,Groceries,Salary,Rent,Electricity,Maintenance,Other
language|en
kot_enabled|1
captain_enabled|1
gst_enabled|1
loyalty_enabled|0
loyalty_earn_per_100|5
loyalty_point_value|1
loyalty_min_redeem|100
review_url|
print_review_qr|0
cash_move_reasons|Change added,Owner withdrawal,Vendor paid,Staff advance,Other
setup_done|0)");

  // The chosen sort positions are the first table of each area and the last: AC Hall ends with T8
  // at 7, Non AC with N6 at 5 and Garden with G4 at 3. That gives 8 + 6 + 4 = 18 tables, the count
  // checked further down.
  EXPECT_EQ(rows(conn_,
                 "SELECT a.name, a.sort, t.name, t.seats, t.sort FROM dining_tables t"
                 " JOIN areas a ON a.id = t.area_id WHERE t.sort IN (0, 3, 5, 7) ORDER BY a.sort, t.sort"),
            "AC Hall|0|T1|4|0\nAC Hall|0|T4|4|3\nAC Hall|0|T6|4|5\nAC Hall|0|T8|4|7\n"
            "Non AC|1|N1|4|0\nNon AC|1|N4|4|3\nNon AC|1|N6|4|5\n"
            "Garden|2|G1|4|0\nGarden|2|G4|4|3");

  // Veg Manchurian stands at sort 10, apart from 0 to 4 of the other starters. An upgraded
  // database that has a Starters category gets this item too, so a change to it also touches the
  // tests of older installations.
  EXPECT_EQ(rows(conn_,
                 "SELECT c.name, c.sort, c.active, i.name, i.short_code, i.price, i.tax_rate, i.is_veg,"
                 " i.available, i.sort FROM items i JOIN categories c ON c.id = i.category_id"
                 " ORDER BY c.sort, i.sort"),
            R"(Starters|0|1|Paneer Tikka|PT|26000|5|1|1|0
Starters|0|1|Veg Crispy|VC|21000|5|1|1|1
Starters|0|1|Chicken Tikka|CT|32000|5|0|1|2
Starters|0|1|Chicken Lollipop|CL|30000|5|0|1|3
Starters|0|1|Hara Bhara Kabab|HBK|22000|5|1|1|4
Starters|0|1|Veg Manchurian|VM|24000|5|1|1|10
Main Course|1|1|Paneer Butter Masala|PBM|28000|5|1|1|0
Main Course|1|1|Dal Tadka|DT|18000|5|1|1|1
Main Course|1|1|Veg Kolhapuri|VK|24000|5|1|1|2
Main Course|1|1|Butter Chicken|BC|34000|5|0|1|3
Main Course|1|1|Chicken Kolhapuri|CK|32000|5|0|1|4
Main Course|1|1|Mutton Rogan Josh|MRJ|42000|5|0|1|5
Breads|2|1|Tandoori Roti|TR|3000|5|1|1|0
Breads|2|1|Butter Roti|BR|4000|5|1|1|1
Breads|2|1|Butter Naan|BN|6000|5|1|1|2
Breads|2|1|Garlic Naan|GN|8000|5|1|1|3
Rice & Biryani|3|1|Jeera Rice|JR|16000|5|1|1|0
Rice & Biryani|3|1|Veg Biryani|VB|24000|5|1|1|1
Rice & Biryani|3|1|Chicken Biryani|CB|30000|5|0|1|2
Rice & Biryani|3|1|Mutton Biryani|MB|38000|5|0|1|3
Beverages|4|1|Masala Chaas|MC|5000|5|1|1|0
Beverages|4|1|Sweet Lassi|SL|8000|5|1|1|1
Beverages|4|1|Fresh Lime Soda|FLS|7000|5|1|1|2
Beverages|4|1|Mineral Water|MW|2000|5|1|1|3
Desserts|5|1|Gulab Jamun|GJ|8000|5|1|1|0
Desserts|5|1|Ice Cream|IC|9000|5|1|1|1)");

  // `want` is a std::string, not a char pointer, because some expectations are put together at run
  // time from kSchemaVersion and hash_pin.
  struct Case {
    const char* query;
    std::string want;
  };
  const Case cases[] = {
      {"SELECT COUNT(*) FROM settings", "36"},
      {"SELECT COUNT(*) FROM areas", "3"},
      {"SELECT COUNT(*) FROM dining_tables", "18"},
      {"SELECT COUNT(*) FROM categories", "6"},
      {"SELECT COUNT(*) FROM items", "26"},
      {"SELECT i.name, v.name, v.price, v.sort, v.available FROM item_variants v JOIN items i ON i.id = v.item_id"
       " ORDER BY v.id",
       "Mineral Water|Half Ltr|2000|0|1\nMineral Water|1 Ltr|3000|1|1\nMineral Water|2 Ltr|5000|2|1\n"
       "Veg Manchurian|Half|14000|0|1\nVeg Manchurian|Full|24000|1|1\n"
       "Jeera Rice|Half|10000|0|1\nJeera Rice|Full|16000|1|1"},
      {"SELECT name, pin_hash, role, active, permissions FROM users ORDER BY id",
       fmt::format("Owner|{}|owner|1|", hash_pin(build_config::kDefaultOwnerPin))},
      {"SELECT name, min_select, max_select FROM addon_groups ORDER BY id", "Extras|0|0"},
      {"SELECT name, price, sort, available FROM addons ORDER BY id",
       "Extra Butter|2000|0|1\nExtra Cheese|3000|1|1\nExtra Gravy|4000|2|1"},
      {"SELECT i.name FROM item_addon_groups l JOIN items i ON i.id = l.item_id"
       " WHERE l.group_id = (SELECT id FROM addon_groups WHERE name = 'Extras') ORDER BY i.name",
       "Butter Chicken\nDal Tadka\nPaneer Butter Masala\nPaneer Tikka"},
      {"SELECT COUNT(*) FROM telemetry_queue", "0"},
      {"PRAGMA user_version", std::to_string(kSchemaVersion)},
      {"PRAGMA foreign_key_check", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(rows(conn_, c.query), c.want) << c.query;
  // Checked by name because a migration can succeed without this index: it is left out while two
  // orders share a bill number.
  EXPECT_NE(index_names(conn_).find("idx_orders_bill_no"), std::string::npos);
}

TEST_F(MigrateTest, SecondRunChangesNothing) {
  migrate(conn_);
  // The dump is taken after the first run, not before it, since the first run is the one that
  // fills the file.
  const std::string before = dump(conn_);
  migrate(conn_);
  EXPECT_EQ(dump(conn_), before);

  // Also across a close and reopen, as on the next start of the program.
  conn_.close();
  // Reopening through open_db also turns foreign keys on again for the new connection.
  conn_ = open_db(dir_ / "lumvaro.db");
  migrate(conn_);
  EXPECT_EQ(dump(conn_), before);
}

// The seed is one transaction: a failure part-way must not leave a settings row
// behind, or the sample restaurant would never be completed.
TEST_F(MigrateTest, FirstRunDataIsAllOrNothing) {
  // The base tables have to exist before the trigger can be put on `areas`. user_version is still
  // 0 and `settings` is empty, so migrate_db takes the file for a new installation and starts the
  // seed.
  run(conn_, kSchemaBase);
  run(conn_, "CREATE TRIGGER refuse_areas BEFORE INSERT ON areas BEGIN SELECT RAISE(ABORT, 'areas refused'); END;");

  auto status = migrate_db(conn_);
  ASSERT_FALSE(status);
  // The text is the trigger's own, which shows that the run stopped at the insert into `areas` and
  // not earlier for some other reason.
  EXPECT_EQ(status.error().text, "areas refused");
  EXPECT_EQ(rows(conn_,
                 "SELECT (SELECT COUNT(*) FROM settings), (SELECT COUNT(*) FROM areas),"
                 " (SELECT COUNT(*) FROM dining_tables), (SELECT COUNT(*) FROM categories),"
                 " (SELECT COUNT(*) FROM items)"),
            "0|0|0|0|0");

  // With the trigger gone the same file gets the full seed. This works only because the failed run
  // left `settings` empty: a database that already has settings gets no sample restaurant.
  run(conn_, "DROP TRIGGER refuse_areas;");
  migrate(conn_);
  EXPECT_EQ(rows(conn_,
                 "SELECT (SELECT COUNT(*) FROM settings), (SELECT COUNT(*) FROM areas),"
                 " (SELECT COUNT(*) FROM dining_tables), (SELECT COUNT(*) FROM items)"),
            "36|3|18|26");
}

// ---------------------------------------------------------------------------
// Older installations

TEST_F(MigrateTest, Version1DatabaseUpgradesWithItsRowsKept) {
  // The rows in `settings` make this an installation in use rather than a new one. Every table
  // starts empty, so the first row in each gets id 1, which is what the references further down
  // rely on.
  make_version_1(conn_, R"sql(
    INSERT INTO settings (key, value) VALUES ('restaurant_name', 'Sai Dhaba'), ('bill_prefix', 'SD');
    INSERT INTO areas (name) VALUES ('Hall');
    INSERT INTO dining_tables (area_id, name) VALUES (1, 'H1');
    INSERT INTO categories (name) VALUES ('Starters');
    INSERT INTO items (category_id, name, price) VALUES (1, 'Paneer Tikka', 25000);
    INSERT INTO orders (order_type, table_id, status, subtotal, total, bill_no, created_at)
      VALUES ('dine_in', 1, 'paid', 50000, 52500, 'SD1', '2023-11-02 20:15:00');
    INSERT INTO order_items (order_id, item_id, name, price, tax_rate, qty, kot_qty)
      VALUES (1, 1, 'Paneer Tikka', 25000, 5, 2, 2);
    INSERT INTO kots (order_id, kot_no) VALUES (1, 1);
    INSERT INTO kot_items (kot_id, name, qty) VALUES (1, 'Paneer Tikka', 2);
    INSERT INTO payments (order_id, mode, amount) VALUES (1, 'cash', 52500);
  )sql");

  migrate(conn_);

  struct Case {
    const char* query;
    std::string want;
  };
  // The 26 settings are the 2 stored ones and 24 defaults, against 36 on a new installation.
  // setup_done is 1 because the name was changed and there is an order. Veg Manchurian comes in
  // because there is a Starters category, and of the four sample dishes that get the Extras group
  // only Paneer Tikka is on this menu, so there is one link. The order keeps its old values, and
  // the newer columns show their defaults.
  const Case cases[] = {
      {"PRAGMA user_version", std::to_string(kSchemaVersion)},
      // No first-run data for an installation that already has settings, but the defaults are filled in.
      {"SELECT COUNT(*) FROM settings", "26"},
      {"SELECT value FROM settings WHERE key IN ('restaurant_name', 'bill_prefix', 'setup_done', 'lan_port')"
       " ORDER BY key",
       "SD\n8787\nSai Dhaba\n1"},
      {"SELECT name, markup_type, markup_value FROM areas ORDER BY id", "Hall|flat|0"},
      {"SELECT name FROM dining_tables ORDER BY id", "H1"},
      {"SELECT name, printer_id FROM categories ORDER BY id", "Starters|NULL"},
      {"SELECT name, price, hsn, special_on FROM items ORDER BY id", "Paneer Tikka|25000||\nVeg Manchurian|24000||"},
      {"SELECT id, order_type, table_id, status, subtotal, total, bill_no, created_at, user_id, waiter_id,"
       " customer_id, is_nc, nc_reason, is_credit, credit_paid, packing_charge, delivery_charge, tip, coupon_code,"
       " print_count, split_from, stock_deducted, loyalty_earned, revision FROM orders ORDER BY id",
       "1|dine_in|1|paid|50000|52500|SD1|2023-11-02 20:15:00|NULL|NULL|NULL|0||0|0|0|0|0||0|NULL|0|0|0"},
      {"SELECT name, price, qty, kot_qty, variant_id, variant_name, addons, addon_total FROM order_items"
       " ORDER BY id",
       "Paneer Tikka|25000|2|2|NULL||[]|0"},
      {"SELECT kot_no, status, ready_at FROM kots ORDER BY id", "1|new|NULL"},
      {"SELECT name, qty, printer_id FROM kot_items ORDER BY id", "Paneer Tikka|2|NULL"},
      {"SELECT mode, amount FROM payments ORDER BY id", "cash|52500"},
      {"SELECT name, role, active, permissions FROM users ORDER BY id", "Owner|owner|1|"},
      {"SELECT i.name FROM item_addon_groups l JOIN items i ON i.id = l.item_id ORDER BY i.name", "Paneer Tikka"},
      {"PRAGMA foreign_key_check", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(rows(conn_, c.query), c.want) << c.query;
  EXPECT_NE(index_names(conn_).find("idx_orders_bill_no"), std::string::npos);
  // The kitchen list's step per ticket.
  EXPECT_NE(index_names(conn_).find("idx_kot_items_kot_qty"), std::string::npos);
}

// The sample item and variants only fill gaps; they never touch what the owner made.
TEST_F(MigrateTest, SampleItemAndVariantsOnUpgrade) {
  struct Case {
    const char* name;
    const char* setup;
    const char* want_items;     // items named Veg Manchurian: category|price
    const char* want_variants;  // item|variant|price
  };
  // The sample item depends on a category named Starters, whereas the variants go by the item's
  // name in whatever category it stands: Mineral Water under Snacks and Veg Manchurian under
  // Chinese both get theirs. An item that has a variant already gets none of the sample ones, so
  // Jeera Rice keeps just Bowl. The last case makes the item_variants table itself, and the
  // migration has to accept the one it finds.
  const Case cases[] = {
      {"no Starters category: no sample item; only existing items get variants",
       "INSERT INTO categories (name) VALUES ('Snacks');"
       "INSERT INTO items (category_id, name, price) VALUES (1, 'Jeera Rice', 15000);",
       "", "Jeera Rice|Half|10000\nJeera Rice|Full|16000"},
      {"Starters without Veg Manchurian: the item comes, with its variants",
       "INSERT INTO categories (name) VALUES ('Snacks'), ('Starters');"
       "INSERT INTO items (category_id, name, price) VALUES (1, 'Mineral Water', 2000);",
       "Starters|24000",
       "Mineral Water|Half Ltr|2000\nMineral Water|1 Ltr|3000\nMineral Water|2 Ltr|5000\n"
       "Veg Manchurian|Half|14000\nVeg Manchurian|Full|24000"},
      {"Veg Manchurian already on the menu: kept as it is, not added twice",
       "INSERT INTO categories (name) VALUES ('Starters'), ('Chinese');"
       "INSERT INTO items (category_id, name, price) VALUES (2, 'Veg Manchurian', 25000);",
       "Chinese|25000", "Veg Manchurian|Half|14000\nVeg Manchurian|Full|24000"},
      {"an item with its own variant keeps only that one; the other sets still come",
       "CREATE TABLE item_variants (id INTEGER PRIMARY KEY AUTOINCREMENT,"
       " item_id INTEGER NOT NULL REFERENCES items(id) ON DELETE CASCADE, name TEXT NOT NULL,"
       " price INTEGER NOT NULL, sort INTEGER NOT NULL DEFAULT 0, available INTEGER NOT NULL DEFAULT 1);"
       "INSERT INTO categories (name) VALUES ('Main');"
       "INSERT INTO items (category_id, name, price) VALUES (1, 'Jeera Rice', 15000), (1, 'Mineral Water', 2000);"
       "INSERT INTO item_variants (item_id, name, price) VALUES (1, 'Bowl', 15000);",
       "", "Jeera Rice|Bowl|15000\nMineral Water|Half Ltr|2000\nMineral Water|1 Ltr|3000\nMineral Water|2 Ltr|5000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing_support::TempDir dir;
    auto conn = open_db(dir / "lumvaro.db");
    // The settings row comes first so that the database counts as one in use; without it the whole
    // sample menu would be added and hide what these cases look for. The joined string lives until
    // the end of the call, long enough for the string_view parameter.
    make_version_1(conn,
                   std::string("INSERT INTO settings (key, value) VALUES ('restaurant_name', 'Sai Dhaba');") + c.setup);
    migrate(conn);
    EXPECT_EQ(rows(conn,
                   "SELECT c.name, i.price FROM items i JOIN categories c ON c.id = i.category_id"
                   " WHERE i.name = 'Veg Manchurian' ORDER BY i.id"),
              c.want_items);
    EXPECT_EQ(rows(conn,
                   "SELECT i.name, v.name, v.price FROM item_variants v JOIN items i ON i.id = v.item_id"
                   " ORDER BY v.id"),
              c.want_variants);
  }
}

TEST_F(MigrateTest, ExistingVariantColumnsAreNotAddedAgain) {
  // SQLite has no "IF NOT EXISTS" for ADD COLUMN and fails with a duplicate column error, so the
  // migration has to look before it adds. The version stays at 1, which makes the step for these
  // columns run.
  make_version_1(conn_,
                 "INSERT INTO settings (key, value) VALUES ('restaurant_name', 'Sai Dhaba');"
                 "ALTER TABLE order_items ADD COLUMN variant_id INTEGER;"
                 "ALTER TABLE order_items ADD COLUMN variant_name TEXT NOT NULL DEFAULT '';");
  migrate(conn_);
  EXPECT_EQ(rows(conn_, "SELECT name FROM pragma_table_info('order_items') WHERE name LIKE 'variant%' ORDER BY cid"),
            "variant_id\nvariant_name");
  EXPECT_EQ(rows(conn_, "PRAGMA user_version"), std::to_string(kSchemaVersion));
}

// A database of the release before order revisions: its orders start at
// revision 0 and a second open changes nothing more.
TEST_F(MigrateTest, Version3DatabaseGetsOrderRevisions) {
  migrate(conn_);
  // The triggers have to go before the column does, because SQLite refuses to drop a column that a
  // trigger names. The next migration makes them again.
  testing_support::drop_rule_triggers(conn_);
  // The orders are inserted after the column is dropped, so the revision 0 they show later can
  // only come from the migration adding the column with its default.
  run(conn_,
      "ALTER TABLE orders DROP COLUMN revision; PRAGMA user_version = 3;"
      "INSERT INTO orders (order_type, status, total) VALUES ('takeaway', 'running', 5000), "
      "('dine_in', 'paid', 26000);");
  migrate(conn_);
  EXPECT_EQ(rows(conn_, "SELECT id, status, total, revision FROM orders ORDER BY id"),
            "1|running|5000|0\n2|paid|26000|0");
  // "notnull" is in double quotes because NOTNULL is also an operator in SQLite and would not
  // parse as a plain column name.
  EXPECT_EQ(
      rows(conn_, "SELECT type, \"notnull\", dflt_value FROM pragma_table_info('orders') WHERE name = 'revision'"),
      "INTEGER|1|0");
  EXPECT_EQ(rows(conn_, "PRAGMA user_version"), std::to_string(kSchemaVersion));
  const std::string before = dump(conn_);
  migrate(conn_);
  EXPECT_EQ(dump(conn_), before);
}

// A database of the release before the indexes of the customer book, the
// dues and the audit: the step builds them, and a customer's bills are then
// found through theirs instead of by reading every order.
TEST_F(MigrateTest, Version4DatabaseGetsTheCustomerDuesAndAuditIndexes) {
  migrate(conn_);
  constexpr const char* kIndexes[] = {"idx_orders_customer", "idx_orders_paid_customer_created",
                                      "idx_orders_credit_settled", "idx_audit_day"};
  for (const char* index : kIndexes) run(conn_, fmt::format("DROP INDEX {};", index));
  run(conn_, "PRAGMA user_version = 4;");
  // EXPLAIN QUERY PLAN returns its steps as rows of text, and a step that uses an index names it.
  // The test therefore depends on the planner's choice, so a new index that suits this query
  // better could change the result without any index being absent.
  const char* plan = "EXPLAIN QUERY PLAN SELECT id FROM orders WHERE customer_id = 7 AND status = 'paid'";
  // Looks before the migration too, so that the later match is known to come from the index being
  // built again.
  EXPECT_EQ(rows(conn_, plan).find("idx_orders_customer"), std::string::npos);
  migrate(conn_);
  EXPECT_EQ(rows(conn_, "PRAGMA user_version"), std::to_string(kSchemaVersion));
  for (const char* index : kIndexes) EXPECT_NE(index_names(conn_).find(index), std::string::npos) << index;
  EXPECT_NE(rows(conn_, plan).find("idx_orders_customer"), std::string::npos) << rows(conn_, plan);
  const std::string before = dump(conn_);
  migrate(conn_);
  EXPECT_EQ(dump(conn_), before);
}

// A rule changed by a later release changes its trigger's text: the next
// open brings the rows inside the new rule and makes the trigger anew, once.
TEST_F(MigrateTest, ARuleTriggerOfAnotherTextIsMadeAnewWithTheRowsInside) {
  migrate(conn_);
  run(conn_,
      "DROP TRIGGER stored_rule_orders_update;"
      "CREATE TRIGGER stored_rule_orders_update BEFORE UPDATE ON orders BEGIN SELECT 1; END;"
      "INSERT INTO orders (order_type, pax) VALUES ('takeaway', 4); UPDATE orders SET pax = 50000;");
  migrate(conn_);
  // A number above the range becomes the nearest allowed one, here 9999, instead of being cleared
  // or refused.
  EXPECT_EQ(rows(conn_, "SELECT pax FROM orders"), "9999");
  // The stored text has to equal the one in rule_triggers(), since a difference would make every
  // later start rebuild the trigger. rule_triggers() is called twice here, so it has to return the
  // same container both times for the two iterators to belong together.
  EXPECT_EQ(rows(conn_, "SELECT sql FROM sqlite_master WHERE name = 'stored_rule_orders_update'"),
            std::find_if(rule_triggers().begin(), rule_triggers().end(), [](const RuleTrigger& t) {
              return t.name == "stored_rule_orders_update";
            })->sql);
  // Shows that the new trigger also works, not just that its text is right.
  EXPECT_FALSE(conn_.exec("UPDATE orders SET pax = 50000"));
  const std::string before = dump(conn_);
  migrate(conn_);
  EXPECT_EQ(dump(conn_), before);
}

// A database the release that seated at most 999 guests left behind, its
// triggers as that release made them, seats a banquet after its next start;
// an order it let grow past the most lines an order now holds keeps them all.
TEST_F(MigrateTest, ADatabaseOfTheEarlierGuestLimitSeatsABanquetAfterItsNextStart) {
  migrate(conn_);
  // Takes its text by value and changes the copy, so the list from rule_triggers() stays as it is.
  // Both the condition and the message are put back to 999. If either phrase changes in the rules,
  // nothing is replaced and the ASSERT_FALSE below stops the test.
  const auto earlier = [](std::string sql) {
    for (const auto& [now, then] :
         {std::pair<std::string, std::string>{"\"pax\" BETWEEN 0 AND 9999", "\"pax\" BETWEEN 0 AND 999"},
          {"guests must be a whole number from 0 to 9,999.", "guests must be a whole number from 0 to 999."}}) {
      // The search goes on behind the text just put in, so each place is replaced once and the
      // loop ends.
      for (auto at = sql.find(now); at != std::string::npos; at = sql.find(now, at + then.size())) {
        sql.replace(at, now.size(), then);
      }
    }
    return sql;
  };
  for (const RuleTrigger& trigger : rule_triggers()) {
    run(conn_, fmt::format("DROP TRIGGER \"{}\"; {};", trigger.name, earlier(trigger.sql)));
  }
  // 600 and 500 guests both fit the earlier limit of 999, so the old triggers let them in. The
  // recursive query counts from 1 to 600 and gives the first order one line for each number.
  run(conn_,
      "INSERT INTO orders (order_type, pax) VALUES ('dine_in', 600), ('dine_in', 500);"
      "INSERT INTO order_items (order_id, name, price, tax_rate, qty) "
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 600) "
      "SELECT (SELECT id FROM orders WHERE pax = 600), 'Dal Tadka', 18000, 5.0, 1 FROM n;");
  // Proves that the earlier limit is really in force before the upgrade; otherwise the same update
  // succeeding afterwards would show nothing.
  ASSERT_FALSE(conn_.exec("UPDATE orders SET pax = 1100 WHERE pax = 600"));

  migrate(conn_);
  run(conn_, "UPDATE orders SET pax = 1100 WHERE pax = 600");
  EXPECT_EQ(rows(conn_, "SELECT pax FROM orders ORDER BY id"), "1100\n500");
  EXPECT_EQ(rows(conn_, "SELECT COUNT(*) FROM order_items JOIN orders ON orders.id = order_id WHERE pax = 1100"),
            "600");
  // 10000 is one above the present limit, so the raised limit is still a limit.
  EXPECT_FALSE(conn_.exec("UPDATE orders SET pax = 10000"));
}

// ---------------------------------------------------------------------------
// Rows the release before the column rules let through

// A previous release's database: today's schema without the rule triggers, at
// version 5, holding the rows of `sql`, written as that release let them in.
void make_release_before_rules(db::Connection& conn, std::string_view sql) {
  migrate(conn);
  // The order of the three steps matters. The migration makes today's tables and triggers, this
  // call takes the triggers away and sets version 5, and only then can rows that break the rules
  // be stored. The sample restaurant stays in the database, so rows given with explicit ids must
  // not clash with it.
  testing_support::as_release_before_rules(conn);
  run(conn, sql);
}

// Texts that a unique index holds stay distinct when the upgrade cuts them:
// the first row keeps its text cut to the column's length, and the next
// takes the first free ending, cut shorter to keep within it. Before, both
// were cut alike and the unique index stopped the upgrade, at every start.
TEST_F(MigrateTest, CutTextsOfAUniqueIndexStayDistinct) {
  struct Case {
    const char* name;
    const char* insert;  // ?1 tells the row apart, ?2 is the text
    const char* read;
    std::string first, second, taken;  // `taken` is stored already and fits
    std::string first_becomes, second_becomes;
  };
  // With "-1" or "-2" at the end the bill numbers are 202 characters long and alike in the first
  // 200, so cutting them to the column's length would make them equal.
  const std::string bill(200, 'B');
  const std::string key(200, 'k');
  // Traced for the bill numbers: the first becomes 200 times B. The second would become the same,
  // so it needs an ending; " (2)" is held by `taken`, so it gets " (3)", and the four characters
  // of the ending leave room for 196 times B. The phones work the same way at 50 characters: 46 of
  // the text and 4 of the ending.
  const Case cases[] = {
      {"customers' phones", "INSERT INTO customers (name, phone) VALUES (?1, ?2)",
       "SELECT phone FROM customers WHERE name = ?1", "98200 11111 (home), 98200 22222 (shop), call after 8 pm - Mr A",
       "98200 11111 (home), 98200 22222 (shop), call after 8 pm - Mrs A",
       "98200 11111 (home), 98200 22222 (shop), call a (2)", "98200 11111 (home), 98200 22222 (shop), call after",
       "98200 11111 (home), 98200 22222 (shop), call a (3)"},
      {"bill numbers", "INSERT INTO orders (order_type, note, bill_no) VALUES ('takeaway', ?1, ?2)",
       "SELECT bill_no FROM orders WHERE note = ?1", bill + "-1", bill + "-2", bill.substr(4) + " (2)", bill,
       bill.substr(4) + " (3)"},
      {"setting names", "INSERT INTO settings (value, key) VALUES (?1, ?2)",
       "SELECT key FROM settings WHERE value = ?1", key + "_a", key + "_b", key.substr(4) + " (2)", key,
       key.substr(4) + " (3)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing_support::TempDir dir;
    auto conn = open_db(dir / "lumvaro.db");
    make_release_before_rules(conn, "");
    // `taken` is stored last, after the two rows that are cut. The upgrade therefore has to look
    // for a free ending among all stored texts, not just among the rows it has already been
    // through.
    const std::pair<const char*, std::string> stored[] = {{"first", c.first}, {"second", c.second}, {"taken", c.taken}};
    for (const auto& [tag, text] : stored) ASSERT_TRUE(db::execute(conn, c.insert, tag, text));

    migrate(conn);

    // The "?" stands for a query that failed or found no row, and matches none of the expected
    // texts.
    EXPECT_EQ(db::query_text(conn, c.read, "first").value_or("?"), c.first_becomes);
    EXPECT_EQ(db::query_text(conn, c.read, "second").value_or("?"), c.second_becomes);
    EXPECT_EQ(db::query_text(conn, c.read, "taken").value_or("?"), c.taken);
    EXPECT_EQ(rows(conn, "PRAGMA user_version"), std::to_string(kSchemaVersion));
    EXPECT_EQ(find_foreign_value(conn).value(), std::nullopt);
    const std::string before = dump(conn);
    migrate(conn);
    EXPECT_EQ(dump(conn), before);
  }
}

// Each value the upgrade changes is in the audit log, by table, row and
// column, in an entry that keeps to the audit log's own rules.
TEST_F(MigrateTest, TheAuditLogListsEachValueTheUpgradeChanged) {
  // In SQLite's printf, %.*c repeats a character as often as the number before it says, so the
  // note is 820 times n. Order 13 is inside the rules and must not appear in the log. User id 7
  // keeps clear of the sample owner, who is in the table already.
  make_release_before_rules(conn_,
                            "INSERT INTO orders (id, order_type, note, customer_address) VALUES "
                            "  (12, 'delivery', printf('%.*c', 820, 'n'), printf('%.*c', 600, 'a')),"
                            "  (13, 'takeaway', 'Less spicy', '');"
                            "INSERT INTO users (id, name, pin_hash, role) VALUES (7, printf('%.*c', 250, 'R'), 'x', "
                            "'cashier');"
                            "INSERT INTO cash_moves (id, kind, amount, reason) VALUES (3, 'out', 5000, "
                            "printf('%.*c', 150, 'r'));");

  migrate(conn_);

  // The order of the entries is part of what is expected. quote() would show a text in quotation
  // marks, so the bare NULL confirms that no user and no order is attached to the entry.
  EXPECT_EQ(rows(conn_, "SELECT action, detail, amount, quote(user_id), quote(order_id) FROM audit_log ORDER BY id"),
            "value_changed_to_fit|orders row 12, column customer_address|0|NULL|NULL\n"
            "value_changed_to_fit|orders row 12, column note|0|NULL|NULL\n"
            "value_changed_to_fit|users row 7, column name|0|NULL|NULL\n"
            "value_changed_to_fit|cash_moves row 3, column reason|0|NULL|NULL");
  // The note goes from 820 characters to 500 and the address from 600 to 500, while "Less spicy"
  // keeps its 10 and the empty address its 0.
  EXPECT_EQ(rows(conn_, "SELECT length(note), length(customer_address) FROM orders ORDER BY id"), "500|500\n10|0");
  EXPECT_EQ(find_foreign_value(conn_).value(), std::nullopt);
  const std::string before = dump(conn_);
  migrate(conn_);
  EXPECT_EQ(dump(conn_), before);
}

// Keeps a copy of the database beside it, as the program does, counting the copies.
struct CopyKeeper {
  // The copies go into the directory of the database under test, so each case keeps them apart by
  // having its own.
  std::filesystem::path dir;
  int copies = 0;
  // The returned function holds a pointer to this object, so the CopyKeeper has to outlive it and
  // stay where it is. The counter goes up before the copy is written: the first file is copy-1.db,
  // and a failed try counts as well.
  KeepCopy keep() {
    return [this](db::Connection& conn, std::string_view) -> base::Result<std::filesystem::path> {
      const auto file = dir / fmt::format("copy-{}.db", ++copies);
      // VACUUM INTO writes the whole database to another file and fails if that file already has
      // content, which is why each copy gets a new number. SQLite refuses it inside a transaction,
      // so migrate_db has to ask for the copy before it begins one.
      TRY(db::execute(conn, "VACUUM INTO ?1", file.string()));
      return file;
    };
  }
};

// The upgrade keeps a copy of the database as it was before it rewrites a
// row, and only then: an upgrade that rewrites nothing keeps none.
TEST_F(MigrateTest, AnUpgradeKeepsACopyBeforeItRewritesARowAndOnlyThen) {
  // `make` is a plain function pointer, which the lambdas below can become only because they
  // capture nothing. `copies` is used twice: as the number of copies wanted and as the number of
  // changed values, so a case that changes two values in one upgrade would need a field of its
  // own.
  struct Case {
    const char* name;
    void (*make)(db::Connection&);
    int copies;
  };
  // Only the first case has a value outside the rules. The third rebuilds a trigger but finds no
  // row to change, so making triggers anew does not by itself ask for a copy. A new file gets rows
  // added but none rewritten, so it needs none either.
  const Case cases[] = {
      {"a note longer than the rule",
       [](db::Connection& conn) {
         make_release_before_rules(
             conn, "INSERT INTO orders (id, order_type, note) VALUES (12, 'takeaway', printf('%.*c', 820, 'n'))");
       },
       1},
      {"every row inside the rules",
       [](db::Connection& conn) {
         make_release_before_rules(conn, "INSERT INTO orders (id, order_type, note) VALUES (12, 'takeaway', 'Jain')");
       },
       0},
      {"triggers of another text",
       [](db::Connection& conn) {
         migrate(conn);
         run(conn,
             "INSERT INTO orders (order_type) VALUES ('takeaway');"
             "DROP TRIGGER stored_rule_orders_update;"
             "CREATE TRIGGER stored_rule_orders_update BEFORE UPDATE ON orders BEGIN SELECT 1; END;");
       },
       0},
      {"an upgraded database", [](db::Connection& conn) { migrate(conn); }, 0},
      {"a new file", [](db::Connection&) {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing_support::TempDir dir;
    auto conn = open_db(dir / "lumvaro.db");
    // A failed ASSERT inside `make` would only leave the helper it stands in; the wrapper ends the
    // test here instead of going on with a half-built database.
    ASSERT_NO_FATAL_FAILURE(c.make(conn));
    const std::string old = dump(conn);
    CopyKeeper keeper{dir.path()};

    const auto upgraded = migrate_db(conn, keeper.keep());

    ASSERT_TRUE(upgraded) << upgraded.error();
    EXPECT_EQ(keeper.copies, c.copies);
    EXPECT_EQ(upgraded->changed, c.copies);
    EXPECT_FALSE(upgraded->held_back);
    EXPECT_EQ(rows(conn, "PRAGMA user_version"), std::to_string(kSchemaVersion));
    // An underscore in LIKE matches any single character, so it is escaped to mean itself. The
    // count has to equal rule_triggers(), so a trigger that was not made, or one too many, is
    // noticed.
    EXPECT_EQ(rows(conn, "SELECT COUNT(*) FROM sqlite_master WHERE name LIKE 'stored\\_rule\\_%' ESCAPE '\\'"),
              std::to_string(rule_triggers().size()));
    if (c.copies == 1) {
      // The result names the file that the KeepCopy function returned, so a caller can say where
      // the old values are.
      EXPECT_EQ(upgraded->copy, dir / "copy-1.db");
      // The file exactly as the release before left it.
      auto copy = open_db(upgraded->copy);
      EXPECT_EQ(dump(copy), old);
      EXPECT_EQ(rows(copy, "SELECT length(note) FROM orders WHERE id = 12"), "820");
      EXPECT_EQ(rows(conn, "SELECT length(note) FROM orders WHERE id = 12"), "500");
      // With a copy kept, the audit entry ends with the copy's file name. Without one the entry
      // stops after the column, as in TheAuditLogListsEachValueTheUpgradeChanged.
      EXPECT_EQ(rows(conn, "SELECT detail FROM audit_log"),
                "orders row 12, column note; the value before is in copy-1.db");
    } else {
      EXPECT_EQ(upgraded->copy, std::filesystem::path());
    }
    // The next start finds nothing more to rewrite.
    ASSERT_TRUE(migrate_db(conn, keeper.keep()));
    EXPECT_EQ(keeper.copies, c.copies);
  }
}

// Where the copy cannot be kept (a full disk), no row is rewritten: the till
// opens on the rows and triggers as the release before left them, and the
// next start tries again.
TEST_F(MigrateTest, WithoutItsCopyTheUpgradeRewritesNoRow) {
  make_release_before_rules(conn_,
                            "INSERT INTO orders (id, order_type, note) VALUES (12, 'takeaway', printf('%.*c', 820, "
                            "'n'))");
  int tries = 0;
  // Stands in for a copy that fails. It counts its calls, so the test can see that migrate_db asks
  // once and does not go on trying in the same run.
  const KeepCopy full_disk = [&](db::Connection&, std::string_view) -> base::Result<std::filesystem::path> {
    ++tries;
    return base::fail("No space left on device");
  };

  const auto upgraded = migrate_db(conn_, full_disk);

  // A copy that cannot be made is not an error of migrate_db. The call succeeds and tells what it
  // put off in `held_back`, which is what lets the program start all the same.
  ASSERT_TRUE(upgraded) << upgraded.error();
  EXPECT_EQ(tries, 1);
  // ASSERT, not EXPECT, because the lines below read through held_back and need it to hold
  // something.
  ASSERT_TRUE(upgraded->held_back);
  EXPECT_EQ(upgraded->held_back->why.text, "No space left on device");
  EXPECT_TRUE(upgraded->held_back->values);
  EXPECT_FALSE(upgraded->held_back->customers);
  EXPECT_EQ(upgraded->changed, 0);
  EXPECT_EQ(rows(conn_, "SELECT length(note) FROM orders WHERE id = 12"), "820");
  // The triggers wait together with the rows, and the version stays at 5, so the next start sees
  // the same work still to be done. The rows, the triggers, the audit log and the version all have
  // to be as they were.
  EXPECT_EQ(rows(conn_, "SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger'"), "0");
  EXPECT_EQ(rows(conn_, "SELECT COUNT(*) FROM audit_log"), "0");
  EXPECT_EQ(rows(conn_, "PRAGMA user_version"), "5");
  // The till still saves an order.
  run(conn_, "INSERT INTO orders (order_type) VALUES ('takeaway')");

  // The second try is given a KeepCopy that works, on the same connection and the same rows. One
  // copy and one changed value show that the put-off step ran in full.
  CopyKeeper keeper{dir_.path()};
  const auto later = migrate_db(conn_, keeper.keep());
  ASSERT_TRUE(later) << later.error();
  EXPECT_EQ(later->changed, 1);
  EXPECT_EQ(keeper.copies, 1);
  EXPECT_EQ(rows(conn_, "SELECT length(note) FROM orders WHERE id = 12"), "500");
  EXPECT_EQ(rows(conn_, "PRAGMA user_version"), std::to_string(kSchemaVersion));
}

// A file of an earlier release's schema gets what the releases since added
// and this release's version: of version 8, the take-backs' record and the
// loyalty moves' index by order; of version 9, the claims of the prints on
// their way, the index of the KOT lines on their way and how far the paper
// record reaches. A release of either version then refuses it and its
// backups as a newer version's; a file that already has them is raised all
// the same. A file whose earlier steps wait for their copy keeps its version
// (see above).
TEST_F(MigrateTest, AFileOfAnEarlierVersionGetsThisReleasesTablesAndIndexesAndVersion) {
  // `as_left` is the SQL that takes a freshly migrated database back to what the named release
  // had.
  struct Case {
    const char* name;
    const char* as_left;
  };
  // The second case lowers just the version and leaves the tables in place, so the migration has
  // to cope with finding them made and still raise the number.
  const Case cases[] = {
      {"as the release of version 8 left it",
       "DROP TABLE kot_takebacks; DROP TABLE print_claims; DROP TABLE kot_paper; DROP TABLE kot_paper_kept; "
       "DROP INDEX idx_loyalty_order; PRAGMA user_version = 8;"},
      {"with them made under version 8", "PRAGMA user_version = 8;"},
      {"as the release of version 9 left it",
       "DROP TABLE print_claims; DROP INDEX idx_kot_paper_printing; DROP TABLE kot_paper_kept; PRAGMA user_version = "
       "9;"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing_support::TempDir dir;
    auto conn = open_db(dir / "lumvaro.db");
    migrate(conn);
    // Taken before the order is added, because it has to stand for a new installation with nothing
    // sold.
    const std::string fresh = dump(conn);
    run(conn, "INSERT INTO orders (order_type) VALUES ('takeaway')");
    run(conn, c.as_left);
    CopyKeeper keeper{dir.path()};

    const auto upgraded = migrate_db(conn, keeper.keep());

    ASSERT_TRUE(upgraded) << upgraded.error();
    // These upgrades add tables and indexes but rewrite no row, so no copy is asked for.
    EXPECT_EQ(keeper.copies, 0);
    EXPECT_EQ(rows(conn, "PRAGMA user_version"), std::to_string(kSchemaVersion));
    EXPECT_EQ(rows(conn, "SELECT COUNT(*) FROM orders"), "1");
    // Takes away the one order, and with it the counter that SQLite keeps in sqlite_sequence after
    // the row is gone. dump() prints that table too, so without the second DELETE it would still
    // list `orders` and differ from the new installation.
    run(conn, "DELETE FROM orders; DELETE FROM sqlite_sequence WHERE name = 'orders';");
    // The dump holds the SQL text of each table and index, so those made by the upgrade must read
    // exactly like those of a new installation.
    EXPECT_EQ(dump(conn), fresh);
  }
}

TEST_F(MigrateTest, DuplicateBillNumbersLeaveTheIndexOutUntilFixed) {
  // Two orders share SD7. The two without a number do not count as a duplicate, since a unique
  // index accepts any number of nulls.
  make_version_1(conn_,
                 "INSERT INTO settings (key, value) VALUES ('restaurant_name', 'Sai Dhaba');"
                 "INSERT INTO orders (order_type, bill_no) VALUES ('takeaway', 'SD7'), ('takeaway', 'SD7'),"
                 " ('takeaway', NULL), ('takeaway', NULL);");
  migrate(conn_);
  EXPECT_EQ(index_names(conn_).find("idx_orders_bill_no"), std::string::npos);
  // The version goes up even though the index is left out, so building the index cannot hang on
  // the version alone: the second migration below starts at the current version and still makes
  // it.
  EXPECT_EQ(rows(conn_, "PRAGMA user_version"), std::to_string(kSchemaVersion));
  EXPECT_EQ(rows(conn_, "SELECT COUNT(*) FROM telemetry_queue"), "0");

  run(conn_, "UPDATE orders SET bill_no = 'SD8' WHERE id = 2;");
  migrate(conn_);
  EXPECT_NE(index_names(conn_).find("idx_orders_bill_no"), std::string::npos);
}

// Whether the page opens on its set-up wizard ("0") or on billing ("1").
TEST_F(MigrateTest, SetupDoneFollowsExistingData) {
  struct Case {
    const char* name;
    const char* setup;
    const char* want;
  };
  // An order, or a name other than 'Lumvaro Restaurant', is enough for "1". A database without any
  // restaurant_name counts like one with the first-run name, so it gets "0". Each case stores at
  // least one setting, which keeps the sample data out.
  const Case cases[] = {
      {"orders present, first-run name",
       "INSERT INTO settings (key, value) VALUES ('restaurant_name', 'Lumvaro Restaurant');"
       "INSERT INTO orders (order_type) VALUES ('takeaway');",
       "1"},
      {"name changed, no orders", "INSERT INTO settings (key, value) VALUES ('restaurant_name', 'Sai Dhaba');", "1"},
      {"neither", "INSERT INTO settings (key, value) VALUES ('restaurant_name', 'Lumvaro Restaurant');", "0"},
      {"no name and no orders", "INSERT INTO settings (key, value) VALUES ('bill_prefix', 'SD');", "0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing_support::TempDir dir;
    auto conn = open_db(dir / "lumvaro.db");
    make_version_1(conn, c.setup);
    migrate(conn);
    EXPECT_EQ(rows(conn, "SELECT value FROM settings WHERE key = 'setup_done'"), c.want);
  }
}

// The first run stores setup_done as 0. Worked out again after the order is added it would be 1,
// as SetupDoneFollowsExistingData shows, so the expected 0 proves that the value is written only
// where the key does not exist yet.
TEST_F(MigrateTest, SetupDoneIsNotRewritten) {
  migrate(conn_);
  run(conn_, "INSERT INTO orders (order_type) VALUES ('takeaway');");
  migrate(conn_);
  EXPECT_EQ(get_setting(conn_, "setup_done"), "0");
}

// The defaults are filled in by key, so a stored value wins over them at every later migration.
// The final count of 36 shows that no key was added beside the changed ones.
TEST_F(MigrateTest, UserChangedSettingsSurvive) {
  migrate(conn_);
  ASSERT_TRUE(put_setting(conn_, "lan_port", "9000"));
  ASSERT_TRUE(put_setting(conn_, "loyalty_enabled", "1"));
  ASSERT_TRUE(put_setting(conn_, "restaurant_name", "Sai Dhaba"));
  migrate(conn_);
  EXPECT_EQ(get_setting(conn_, "lan_port"), "9000");
  EXPECT_EQ(get_setting(conn_, "loyalty_enabled"), "1");
  EXPECT_EQ(get_setting(conn_, "restaurant_name"), "Sai Dhaba");
  EXPECT_EQ(rows(conn_, "SELECT COUNT(*) FROM settings"), "36");
}

// The defaults are looked at on every run, not just when the version changes: this database is
// already at the current version and still gets its backup_keep back, with the default 30 whatever
// it held before.
TEST_F(MigrateTest, DeletedDefaultSettingComesBack) {
  migrate(conn_);
  run(conn_, "DELETE FROM settings WHERE key = 'backup_keep';");
  migrate(conn_);
  EXPECT_EQ(get_setting(conn_, "backup_keep"), "30");
}

// What counts is whether any group exists, not whether one is called Extras. Deleting the groups
// also takes their add-ons and item links along, so in the first case all three kinds of row are
// made again, and in the second Toppings stays alone, without add-ons or links.
TEST_F(MigrateTest, AddonGroupsAreReseededOnlyWhenNoneAreLeft) {
  struct Case {
    const char* name;
    const char* change;
    const char* want_groups;
    const char* want_addons;
    const char* want_links;
  };
  const Case cases[] = {
      {"every group deleted: Extras comes back", "DELETE FROM addon_groups;", "Extras",
       "Extra Butter|2000\nExtra Cheese|3000\nExtra Gravy|4000",
       "Butter Chicken\nDal Tadka\nPaneer Butter Masala\nPaneer Tikka"},
      {"one group of the owner's own: nothing added",
       "DELETE FROM addon_groups; INSERT INTO addon_groups (name) VALUES ('Toppings');", "Toppings", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing_support::TempDir dir;
    auto conn = open_db(dir / "lumvaro.db");
    migrate(conn);
    run(conn, c.change);
    migrate(conn);
    EXPECT_EQ(rows(conn, "SELECT name FROM addon_groups ORDER BY id"), c.want_groups);
    EXPECT_EQ(rows(conn, "SELECT name, price FROM addons ORDER BY id"), c.want_addons);
    EXPECT_EQ(rows(conn, "SELECT i.name FROM item_addon_groups l JOIN items i ON i.id = l.item_id ORDER BY i.name"),
              c.want_links);
  }
}

// Called twice with the same column, the second call has to succeed and change nothing. A table
// that does not exist gives a failure, so a misspelt table name is not passed over in silence.
// SQLite reports a column's default as the SQL text it was declared with, hence 'flat' with its
// quotes.
TEST_F(MigrateTest, AddColumnIfMissingAddsOnce) {
  run(conn_, kSchemaBase);
  for (int i = 0; i < 2; ++i) {
    auto status = add_column_if_missing(conn_, "areas", "markup_type", "TEXT NOT NULL DEFAULT 'flat'");
    ASSERT_TRUE(status) << status.error();
  }
  EXPECT_EQ(rows(conn_, "SELECT name, type, \"notnull\", dflt_value FROM pragma_table_info('areas') ORDER BY cid"),
            "id|INTEGER|0|NULL\nname|TEXT|1|NULL\nsort|INTEGER|1|0\nmarkup_type|TEXT|1|'flat'");
  EXPECT_FALSE(add_column_if_missing(conn_, "no_such_table", "x", "INTEGER"));
}

}  // namespace
}  // namespace core
