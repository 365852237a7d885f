#include "safety/restore.h"

#include <sqlite3.h>
#include <sys/resource.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "command_db.h"
#include "core/migrate.h"
#include "core/pin.h"
#include "core/schema.h"
#include "core/settings.h"
#include "db_files.h"
#include "safety/backup.h"
#include "safety/backup_commands.h"
#include "safety/before_upgrade.h"
#include "core/stored_values.h"

namespace safety {
namespace {

namespace fs = std::filesystem;
using testing_support::ScopedEnv;

std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

class RestoreTest : public testing_support::CommandDb {
 protected:
  RestoreTest() : CommandDb({safety::backup_commands}) {}

  void SetUp() override {
    CommandDb::SetUp();
    fs::create_directories(folder_);
    set_setting("backup_dir", folder_.string());
    set_setting("restaurant_name", "Hotel Surya");
    exec(
        "DELETE FROM items; INSERT INTO items (category_id, name, price) "
        "VALUES ((SELECT MIN(id) FROM categories), 'Misal Pav', 9000)");
  }

  // The answer of restore_backup for `path`.
  std::string restore(const fs::path& path) { return call("restore_backup", nlohmann::json{{"path", path.string()}}); }
  std::string backup() { return nlohmann::json::parse(call("backup_database")).get<std::string>(); }
  std::string live_items() { return rows("SELECT name FROM items ORDER BY id"); }
  std::string setting(std::string_view key) { return rows("SELECT value FROM settings WHERE key = ?1", key); }
  void expect_sound() { EXPECT_EQ(rows("PRAGMA integrity_check"), "ok"); }
  // Files the restore left beside the live database.
  std::vector<std::string> scratch_files() {
    std::vector<std::string> left;
    for (const auto& name : names_in(dir_.path())) {
      if (name.starts_with("restore-")) left.push_back(name);
    }
    return left;
  }

  fs::path folder_ = dir_ / "backups";
  ScopedEnv no_data_dir_{"LUMVARO_DATA_DIR", nullptr};
};

TEST_F(RestoreTest, BringsBackTheDataAndKeepsThisPcsSettings) {
  set_setting("account_key", "key in the backup");
  set_setting("last_backup", "2026-10-01 09:00:00");
  const fs::path file = backup();

  set_setting("restaurant_name", "Hotel Changed");
  exec("UPDATE items SET name = 'Poha'");
  set_setting("account_key", "this pc's key");
  set_setting("backup_keep", "7");
  // The phones reach this PC on its own port; the backup's may be taken here.
  set_setting("lan_port", "9191");
  set_setting("setup_done", "0");

  EXPECT_EQ(restore("  " + file.string() + "\t"), R"({"changed":0,"name":"Hotel Surya"})");

  EXPECT_EQ(live_items(), "Misal Pav");
  EXPECT_EQ(setting("restaurant_name"), "Hotel Surya");
  EXPECT_EQ(setting("account_key"), "this pc's key");
  EXPECT_EQ(setting("backup_keep"), "7");
  EXPECT_EQ(setting("lan_port"), "9191");
  EXPECT_EQ(setting("backup_dir"), folder_.string());
  EXPECT_EQ(setting("setup_done"), "1");
  // The time stored in the file, not the safety backup's.
  EXPECT_EQ(setting("last_backup"), "2026-10-01 09:00:00");
  expect_sound();
  EXPECT_EQ(names_in(folder_).size(), 2u) << "the backup and the safety copy";
  EXPECT_TRUE(fs::exists(file));
  EXPECT_TRUE(scratch_files().empty());

  // Without a key of its own, this PC takes the one in the file.
  set_setting("account_key", "");
  EXPECT_EQ(restore(file), R"({"changed":0,"name":"Hotel Surya"})");
  EXPECT_EQ(setting("account_key"), "key in the backup");
}

// The keys of devices that signed in come back only for staff the backup
// holds as active: one who had left when the backup was made has no device
// the network serves first.
TEST_F(RestoreTest, DeviceKeysComeBackOnlyForActiveStaff) {
  exec("INSERT INTO users (name, pin_hash, role) VALUES ('Ravi', 'hash of Ravi', 'captain')");
  exec("INSERT INTO users (name, pin_hash, role, active) VALUES ('Sunil', 'hash of Sunil', 'captain', 0)");
  exec(
      "INSERT INTO device_keys (user_id, key_hash) SELECT id, 'key of ' || name FROM users WHERE name IN ('Ravi', "
      "'Sunil')");
  const fs::path file = backup();
  exec("DELETE FROM device_keys");

  EXPECT_EQ(restore(file), R"({"changed":0,"name":"Hotel Surya"})");
  EXPECT_EQ(rows("SELECT key_hash FROM device_keys ORDER BY id"), "key of Ravi");
  expect_sound();
}

// The KOTs and bills that did not print belong to the orders they name: a
// restore brings back the backup's list with its orders, and the live list,
// which names orders the restore replaces, goes with them.
TEST_F(RestoreTest, PrintsThatFailedComeBackWithTheirOrders) {
  exec(
      "INSERT INTO orders (id, order_type, status, bill_no) VALUES (7, 'takeaway', 'paid', 'LM0007');"
      "INSERT INTO kots (id, order_id, kot_no) VALUES (11, 7, 11);"
      "INSERT INTO kot_items (kot_id, name, qty) VALUES (11, 'Misal Pav', 1), (11, 'Chaas', 2);"
      "INSERT INTO unprinted_jobs (kot_id, lines) VALUES (11, '[1]');"
      "INSERT INTO unprinted_jobs (order_id, reason) VALUES (7, 'still');");
  const fs::path file = backup();
  exec(
      "DELETE FROM unprinted_jobs WHERE kot_id = 11;"
      "INSERT INTO orders (id, order_type, status, bill_no) VALUES (8, 'takeaway', 'paid', 'LM0008');"
      "INSERT INTO unprinted_jobs (order_id) VALUES (8);");

  EXPECT_EQ(restore(file), R"({"changed":0,"name":"Hotel Surya"})");
  EXPECT_EQ(rows("SELECT kot_id, order_id, lines, reason FROM unprinted_jobs ORDER BY id"),
            "11|NULL|[1]|printer\nNULL|7|[]|still");
  expect_sound();
}

// The phones' KOTs waiting for a window to print them come back as the
// failed prints do: the backup's with their KOTs, the live ones go with the
// orders the restore replaces; so do the claims of the prints on their way.
// Hours old by then, the next claim hands them to the alerts rather than to
// the kitchen's printer.
TEST_F(RestoreTest, PhoneKotsWaitingToPrintComeBackWithTheirKots) {
  exec(
      "INSERT INTO orders (id, order_type, status) VALUES (7, 'takeaway', 'running');"
      "INSERT INTO kots (id, order_id, kot_no) VALUES (11, 7, 11), (12, 7, 12);"
      "INSERT INTO phone_kot_prints (kot_id) VALUES (11), (12);"
      "INSERT INTO print_claims (kot_id) VALUES (12);");
  const fs::path file = backup();
  exec(
      "DELETE FROM phone_kot_prints WHERE kot_id = 11;"
      "INSERT INTO kots (id, order_id, kot_no) VALUES (13, 7, 13);"
      "INSERT INTO phone_kot_prints (kot_id) VALUES (13);"
      "INSERT INTO print_claims (kot_id) VALUES (13);");

  EXPECT_EQ(restore(file), R"({"changed":0,"name":"Hotel Surya"})");
  EXPECT_EQ(rows("SELECT kot_id FROM phone_kot_prints ORDER BY id"), "11\n12");
  EXPECT_EQ(rows("SELECT kot_id FROM print_claims ORDER BY id"), "12");
  expect_sound();
}

// The copy an upgrade kept waits beside the database while the backup
// folder cannot take it: the restore list offers it there, and it restores
// from there.
TEST_F(RestoreTest, ACopyAnUpgradeKeptBesideTheDatabaseIsOfferedAndRestores) {
  fs::path kept;
  {
    auto locked = state_->lock();
    auto copy = keep_copy_before_upgrade(locked.db(), "values", FreeSpaceProbe());
    ASSERT_TRUE(copy) << copy.error();
    kept = *copy;
  }
  ASSERT_EQ(kept.parent_path(), dir_.path());
  exec("UPDATE items SET name = 'Poha'");

  std::vector<std::string> offered;
  for (const auto& row : nlohmann::json::parse(call("list_backups"))) offered.push_back(row["path"]);
  EXPECT_NE(std::find(offered.begin(), offered.end(), kept.string()), offered.end()) << nlohmann::json(offered).dump();

  EXPECT_EQ(restore(kept), R"({"changed":0,"name":"Hotel Surya"})");
  EXPECT_EQ(live_items(), "Misal Pav");
  expect_sound();
}

TEST_F(RestoreTest, FileWithoutRestaurantNameAnswersLumvaro) {
  set_setting("restaurant_name", "");
  const fs::path file = backup();
  EXPECT_EQ(restore(file), R"({"changed":0,"name":"Lumvaro"})");
}

TEST_F(RestoreTest, OldestBackupOfAFullFolderSurvivesTheSafetyBackup) {
  set_setting("backup_keep", "3");
  std::vector<std::string> made;
  for (const char* stamp : {"20200101-080000", "20200102-080000", "20200103-080000"}) {
    auto locked = state_->lock();
    auto path = backup_with_stamp(locked.db(), folder_, stamp);
    ASSERT_TRUE(path) << path.error();
    made.push_back(*path);
  }
  exec("UPDATE items SET name = 'Poha'");

  EXPECT_EQ(restore(made.front()), R"({"changed":0,"name":"Hotel Surya"})");

  EXPECT_TRUE(fs::exists(made.front()));
  EXPECT_FALSE(fs::exists(made[1])) << "the next oldest goes in its place";
  EXPECT_EQ(names_in(folder_).size(), 3u);
  EXPECT_EQ(live_items(), "Misal Pav");
}

// A database file built by `build`, for the table of refused files.
fs::path make_db(const fs::path& file, std::string_view sql) {
  auto conn = db::Connection::open(file);
  EXPECT_TRUE(conn) << conn.error();
  EXPECT_TRUE(conn->exec(sql)) << sql;
  return file;
}

TEST_F(RestoreTest, RefusedFilesLeaveTheLiveDataAsItWas) {
  const fs::path good = backup();
  fs::remove(good);
  const std::int64_t ours = std::stoll(rows("PRAGMA user_version"));
  const auto lumvaro_copy = [&](const std::string& name, const std::string& sql) {
    const fs::path file = dir_ / name;
    testing_support::make_lumvaro_db(file);
    return make_db(file, sql);
  };
  const fs::path truncated = dir_ / "truncated.db";
  {
    testing_support::make_lumvaro_db(truncated);
    auto conn = db::Connection::open(truncated);
    for (int i = 0; i < 300; ++i) {
      ASSERT_TRUE(
          db::execute(*conn, "INSERT INTO telemetry_queue (payload) VALUES (?1)", testing_support::filler_report(300)));
    }
    conn->close();
    fs::resize_file(truncated, fs::file_size(truncated) / 2);
  }
  std::ofstream(dir_ / "empty.db").close();
  std::ofstream(dir_ / "notes.txt") << "Table 4: two chai, one vada pav\n";
  fs::create_directories(dir_ / "folder.db");

  struct Case {
    fs::path file;
    std::string want;
  };
  const std::vector<Case> cases = {
      {dir_ / "missing.db", kBackupNotFound},
      {dir_ / "folder.db", kBackupNotFound},
      {dir_ / "empty.db", kNotABackup},
      {dir_ / "notes.txt", kNotABackup},
      {make_db(dir_ / "other.db", "CREATE TABLE notes (id INTEGER PRIMARY KEY, body TEXT);"), kNotABackup},
      {lumvaro_copy("newer.db", fmt::format("PRAGMA user_version = {};", ours + 1)), kBackupTooNew},
      {lumvaro_copy("trigger.db", "CREATE TRIGGER wipe AFTER INSERT ON settings BEGIN DELETE FROM orders; END;"),
       kNotABackup},
      {lumvaro_copy("view.db", "CREATE VIEW owed AS SELECT * FROM orders;"), kNotABackup},
      {lumvaro_copy("extra.db", "CREATE TABLE extra_notes (x);"), kNotABackup},
      {truncated, kBackupDamaged},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file.filename().string());
    EXPECT_EQ(restore(c.file), "error: " + c.want);
    EXPECT_EQ(live_items(), "Misal Pav");
    EXPECT_EQ(setting("restaurant_name"), "Hotel Surya");
    expect_sound();
    EXPECT_TRUE(names_in(folder_).empty()) << "no safety backup for a refused file";
    EXPECT_TRUE(scratch_files().empty());
  }
}

// A file that does not start as a database is named at once, however large:
// with files limited to 1 MiB here, copying even part of it would fail.
TEST_F(RestoreTest, FileThatIsNotADatabaseIsRefusedBeforeAnyCopy) {
  const fs::path huge = dir_ / "huge.db";
  std::ofstream(huge) << "Table 4: two chai, one vada pav\n";
  fs::resize_file(huge, std::uintmax_t{4} << 30);  // sparse: nothing of it is on the disk
  rlimit before{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
  const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = before;
  small.rlim_cur = 1 << 20;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  const std::string answer = restore(huge);
  ::setrlimit(RLIMIT_FSIZE, &before);
  std::signal(SIGXFSZ, old_handler);

  EXPECT_EQ(answer, std::string("error: ") + kNotABackup);
  EXPECT_TRUE(scratch_files().empty());
  EXPECT_EQ(live_items(), "Misal Pav");
}

// A copy of a database whose last commits are still in its WAL journal, as a
// program that has it open (or ended without closing it) leaves it.
TEST_F(RestoreTest, CommitsStillInTheJournalBesideTheFileAreRestored) {
  const fs::path file = dir_ / "other-pc" / "lumvaro.db";
  fs::create_directories(file.parent_path());
  testing_support::make_lumvaro_db(file);
  {
    auto conn = db::Connection::open(file);
    ASSERT_TRUE(conn) << conn.error();
    ASSERT_TRUE(core::put_setting(*conn, "restaurant_name", "Hotel Kinara"));
    ASSERT_TRUE(conn->exec("UPDATE items SET name = 'Thalipeeth'"));
    conn->close_without_checkpoint();
  }
  ASSERT_GT(fs::file_size(file.string() + "-wal"), 0u);
  const std::string file_before = testing_support::file_bytes(file);

  EXPECT_EQ(restore(file), R"({"changed":0,"name":"Hotel Kinara"})");

  EXPECT_EQ(setting("restaurant_name"), "Hotel Kinara");
  EXPECT_EQ(rows("SELECT DISTINCT name FROM items"), "Thalipeeth");
  EXPECT_EQ(testing_support::file_bytes(file), file_before) << "the chosen file is only read";
  EXPECT_TRUE(scratch_files().empty());
  expect_sound();
}

// The whole schema as SQLite keeps it.
constexpr const char* kSchemaSql = "SELECT type, name, tbl_name, sql FROM sqlite_master ORDER BY type, name";

// Backups whose definitions were rewritten inside the file: their rows come
// back in our own tables, and nothing of their definitions comes along.
TEST_F(RestoreTest, RewrittenDefinitionsInABackupStayBehind) {
  exec(
      "INSERT INTO customers (phone, name) VALUES ('9822000001', 'Asha');"
      "INSERT INTO orders (order_type, status, customer_id, bill_no, total) "
      "  VALUES ('takeaway', 'paid', (SELECT id FROM customers), 'LM1', 26000);"
      "INSERT INTO payments (order_id, mode, amount) VALUES ((SELECT id FROM orders), 'cash', 26000);");
  const std::string ours = rows(kSchemaSql);

  struct Case {
    const char* name;
    const char* sql;  // run on the backup file
  };
  const Case cases[] = {
      {"deleting a customer cascades to their bills",
       "PRAGMA writable_schema = ON;"
       "UPDATE sqlite_master SET sql = replace(sql, 'customer_id INTEGER',"
       "  'customer_id INTEGER REFERENCES customers(id) ON DELETE CASCADE') WHERE name = 'orders';"
       "PRAGMA writable_schema = OFF;"},
      {"a plain index in place of the unique bill-number index",
       "DROP INDEX idx_orders_bill_no; CREATE INDEX idx_orders_bill_no ON orders(bill_no);"},
  };
  std::vector<fs::path> files;
  for (const Case& c : cases) {
    files.push_back(backup());
    auto conn = db::Connection::open(files.back());
    ASSERT_TRUE(conn) << conn.error();
    const auto before = db::query_text(*conn, "SELECT group_concat(sql) FROM sqlite_master");
    ASSERT_TRUE(before) << before.error();
    ASSERT_TRUE(conn->exec(c.sql)) << c.name;
    ASSERT_NE(db::query_text(*conn, "SELECT group_concat(sql) FROM sqlite_master").value_or(""), *before) << c.name;
  }
  for (std::size_t i = 0; i < files.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    EXPECT_EQ(restore(files[i]), R"({"changed":0,"name":"Hotel Surya"})");

    EXPECT_EQ(rows(kSchemaSql), ours);
    {
      auto locked = state_->lock();
      ASSERT_TRUE(locked->exec("DELETE FROM customers"));
      EXPECT_FALSE(locked->exec("INSERT INTO orders (order_type, bill_no) VALUES ('takeaway', 'LM1')"));
    }
    EXPECT_EQ(rows("SELECT bill_no, total FROM orders"), "LM1|26000");
    EXPECT_EQ(rows("SELECT mode, amount FROM payments"), "cash|26000");
    expect_sound();
  }
}

// Backups of earlier versions: tables made by older steps and grown by
// ALTER TABLE come back as the program's own, their rows kept.
TEST_F(RestoreTest, BackupsOfEarlierVersionsRestore) {
  const std::string ours = rows(kSchemaSql);
  const std::string ours_without_bill_index = rows(
      "SELECT type, name, tbl_name, sql FROM sqlite_master WHERE name <> 'idx_orders_bill_no' ORDER BY type, name");
  struct Case {
    const char* name;
    std::function<void(db::Connection&)> make;
    bool bill_numbers_unique;
  };
  const Case cases[] = {
      {"the first release, two orders sharing a bill number",
       [](db::Connection& conn) {
         ASSERT_TRUE(conn.exec(core::kSchemaBase));
         ASSERT_TRUE(conn.exec(
             "INSERT INTO settings (key, value) VALUES ('restaurant_name', 'Hotel Surya');"
             "INSERT INTO categories (name) VALUES ('Snacks');"
             "INSERT INTO items (category_id, name, price) VALUES (1, 'Misal Pav', 9000);"
             "INSERT INTO orders (order_type, status, bill_no, total) VALUES ('takeaway', 'paid', 'SD7', 9000),"
             "  ('takeaway', 'paid', 'SD7', 4500);"
             "PRAGMA user_version = 1;"));
       },
       false},
      {"the release before order revisions",
       [](db::Connection& conn) {
         ASSERT_TRUE(core::migrate_db(conn));
         testing_support::drop_rule_triggers(conn);
         // That release kept its references too: a dish went with its add-on links.
         ASSERT_TRUE(conn.exec(
             "PRAGMA foreign_keys = ON;"
             "UPDATE settings SET value = 'Hotel Surya' WHERE key = 'restaurant_name';"
             "DELETE FROM items; INSERT INTO items (category_id, name, price) "
             "  VALUES ((SELECT MIN(id) FROM categories), 'Misal Pav', 9000);"
             "INSERT INTO orders (order_type, status, bill_no, total) VALUES ('takeaway', 'paid', 'SD7', 9000),"
             "  ('takeaway', 'paid', 'SD8', 4500);"
             "ALTER TABLE orders DROP COLUMN revision; PRAGMA user_version = 3;"));
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path file = dir_ / "old.db";
    fs::remove(file);
    {
      auto conn = db::Connection::open(file);
      ASSERT_TRUE(conn) << conn.error();
      ASSERT_TRUE(conn->exec("PRAGMA synchronous = OFF"));
      c.make(*conn);
    }

    EXPECT_EQ(restore(file), R"({"changed":0,"name":"Hotel Surya"})");

    EXPECT_EQ(rows(kSchemaSql), c.bill_numbers_unique ? ours : ours_without_bill_index);
    EXPECT_EQ(rows("SELECT bill_no, total, revision FROM orders ORDER BY id"),
              c.bill_numbers_unique ? "SD7|9000|0\nSD8|4500|0" : "SD7|9000|0\nSD7|4500|0");
    EXPECT_EQ(rows("SELECT name FROM items WHERE name = 'Misal Pav'"), "Misal Pav");
    EXPECT_EQ(rows("PRAGMA user_version"), std::to_string(core::kSchemaVersion));
    expect_sound();
  }
}

// A backup of this database moved out of the backup folder and changed by
// `sql`, as a file crafted elsewhere would arrive: past the file's own rule
// triggers.
fs::path crafted_backup(const fs::path& backup, const fs::path& to, std::string_view sql) {
  fs::rename(backup, to);
  auto conn = db::Connection::open(to);
  EXPECT_TRUE(conn) << conn.error();
  testing_support::PastTheRules past(*conn);
  const auto done = conn->exec(sql);
  EXPECT_TRUE(done) << sql << ": " << (done ? "" : done.error().text);
  return to;
}

// Backups holding what the program itself could never have written: once
// live, each would break a bill, the menu or every next order. The refusal
// names where the value is, for the owner to find the row.
TEST_F(RestoreTest, ValuesTheProgramCouldNotHaveWrittenAreRefused) {
  struct Case {
    const char* name;
    const char* sql;  // run on the backup file
    const char* table;
    const char* column;
    const char* row = "MAX";  // the row found: the table's MIN or MAX rowid, or a query of the file
  };
  const Case cases[] = {
      {"a dish at minus 500 rupees", "UPDATE items SET price = -50000", "items", "price"},
      {"text where a price belongs", "UPDATE items SET price = 'five hundred'", "items", "price"},
      {"a price past the menu's ten lakh", "UPDATE items SET price = 100000001", "items", "price"},
      {"a tax rate of 150%", "UPDATE items SET tax_rate = 150", "items", "tax_rate"},
      {"an endless tax rate", "UPDATE items SET tax_rate = 9e999", "items", "tax_rate"},
      {"a blank dish name", "UPDATE items SET name = '   '", "items", "name"},
      {"a size whose name holds a tab",
       "INSERT INTO item_variants (item_id, name, price) VALUES ((SELECT MIN(id) FROM items), 'Half' || char(9), 100)",
       "item_variants", "name"},
      {"an add-on at minus 20 rupees", "UPDATE addons SET price = -2000", "addons", "price", "MIN"},
      {"a category whose name holds an escape", "UPDATE categories SET name = 'Starters' || char(27) || '[2J'",
       "categories", "name", "MIN"},
      {"a category of zero-width spaces", "UPDATE categories SET name = char(8203, 8203)", "categories", "name", "MIN"},
      {"a short code of a thousand letters", "UPDATE items SET short_code = printf('%.*c', 1000, 'X')", "items",
       "short_code"},
      {"an HSN code with a line break", "UPDATE items SET hsn = '9963' || char(10) || '31'", "items", "hsn"},
      {"the orders' counter at the end of the range",
       "INSERT INTO orders (order_type) VALUES ('takeaway');"
       "UPDATE sqlite_sequence SET seq = 9223372036854775807 WHERE name = 'orders'",
       "sqlite_sequence", "seq", "SELECT rowid FROM sqlite_sequence WHERE name = 'orders'"},
      {"a customer's id at the end of the range",
       "INSERT INTO customers (id, phone) VALUES (9223372036854775807, '9822000001')", "customers", "id"},
      {"a bill total with a fraction of a paisa", "INSERT INTO orders (order_type, total) VALUES ('takeaway', 12.5)",
       "orders", "total"},
      {"a payment past what the page reads exactly",
       "INSERT INTO orders (order_type) VALUES ('takeaway');"
       "INSERT INTO payments (order_id, mode, amount) VALUES (last_insert_rowid(), 'cash', 9007199254740992)",
       "payments", "amount"},
      {"a veg flag of 7", "UPDATE items SET is_veg = 7", "items", "is_veg"},
      {"bytes where the phone number belongs", "UPDATE settings SET value = x'00ff' WHERE key = 'phone'", "settings",
       "value", "SELECT rowid FROM settings WHERE key = 'phone'"},
      {"an expense of text", "INSERT INTO expenses (amount) VALUES ('a lot')", "expenses", "amount"},
      {"a line at minus 50,000 rupees",
       "INSERT INTO orders (order_type) VALUES ('takeaway');"
       "INSERT INTO order_items (order_id, name, price, tax_rate, qty) VALUES (last_insert_rowid(), 'Chai', -5000000, "
       "5, 1)",
       "order_items", "price"},
      {"add-ons that are not JSON",
       "INSERT INTO orders (order_type) VALUES ('takeaway');"
       "INSERT INTO order_items (order_id, name, price, tax_rate, qty, addons) VALUES (last_insert_rowid(), 'Chai', "
       "2000, 5, 1, 'Extra Cheese')",
       "order_items", "addons"},
      {"a staff meal", "INSERT INTO orders (order_type) VALUES ('staff_meal')", "orders", "order_type"},
      {"a zombie order", "INSERT INTO orders (order_type, status) VALUES ('takeaway', 'zombie')", "orders", "status"},
      {"a KOT eaten",
       "INSERT INTO orders (order_type) VALUES ('takeaway');"
       "INSERT INTO kots (order_id, kot_no, status) VALUES (last_insert_rowid(), 1, 'eaten')",
       "kots", "status"},
      {"a payment of minus 1,000 rupees",
       "INSERT INTO orders (order_type) VALUES ('takeaway');"
       "INSERT INTO payments (order_id, mode, amount) VALUES (last_insert_rowid(), 'cash', -100000)",
       "payments", "amount"},
      {"a note of a million characters",
       "INSERT INTO orders (order_type, note) VALUES ('takeaway', printf('%.*c', 1000000, 'n'))", "orders", "note"},
      {"a reservation of minus 2 guests",
       "INSERT INTO reservations (customer_name, pax, reserved_for) VALUES ('Asha', -2, '2026-03-01 20:00')",
       "reservations", "pax"},
      {"a printer on port minus 1", "INSERT INTO printers (name, host, port) VALUES ('Bar', '192.168.1.9', -1)",
       "printers", "port"},
      {"an add-on group choosing minus 1", "UPDATE addon_groups SET min_select = -1", "addon_groups", "min_select",
       "MIN"},
      {"a low-stock level of 1e300", "INSERT INTO stock_items (name, min_qty) VALUES ('Onion', 1e300)", "stock_items",
       "min_qty"},
      {"an expense by staff member minus 5", "INSERT INTO expenses (amount, user_id) VALUES (5000, -5)", "expenses",
       "user_id"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path file = crafted_backup(backup(), dir_ / "crafted.db", c.sql);
    std::int64_t row = 0;
    {
      auto conn = db::Connection::open_read_only(file);
      ASSERT_TRUE(conn);
      const std::string_view which = c.row;
      const std::string sql = which == "MIN" || which == "MAX" ? fmt::format("SELECT {}(rowid) FROM {}", which, c.table)
                                                               : std::string(which);
      row = db::query_int64(*conn, sql).value_or(-1);
    }

    EXPECT_EQ(restore(file), "error: " + tables_differ_at({c.table, row, c.column}));

    EXPECT_EQ(live_items(), "Misal Pav");
    EXPECT_EQ(rows("SELECT price, tax_rate, is_veg FROM items"), "9000|5|1");
    EXPECT_EQ(rows("SELECT COUNT(*) FROM orders"), "0");
    EXPECT_TRUE(names_in(folder_).empty()) << "no safety backup for a refused file";
    EXPECT_TRUE(scratch_files().empty());
    fs::remove(file);
  }
  EXPECT_EQ(tables_differ_at({"orders", 12, "pax"}),
            "This backup's tables differ from Lumvaro's, so it was not restored. "
            "The value Lumvaro could not have written is in orders row 12, column pax.");
}

// A backup of the release before the column rules holds what that release
// let through: the restore brings it inside as the upgrade does, the two
// customers' phones kept apart, lists each value it changed in the restored
// audit log, and says how many there were.
TEST_F(RestoreTest, AFileOfTheReleaseBeforeTheRulesIsBroughtInsideAndSaysHowManyValuesChanged) {
  const fs::path file = dir_ / "before-rules.db";
  fs::rename(backup(), file);
  {
    auto conn = db::Connection::open(file);
    ASSERT_TRUE(conn) << conn.error();
    testing_support::as_release_before_rules(*conn);
    ASSERT_TRUE(
        conn->exec("INSERT INTO customers (phone, name) VALUES "
                   "  ('98200 11111 (home), 98200 22222 (shop), call after 8 pm - Mr A', 'Mr A'),"
                   "  ('98200 11111 (home), 98200 22222 (shop), call after 8 pm - Mrs A', 'Mrs A');"
                   "INSERT INTO orders (order_type, note) VALUES ('delivery', printf('%.*c', 820, 'n'));"));
  }
  exec("UPDATE items SET name = 'Poha'");

  EXPECT_EQ(restore(file), R"({"changed":3,"name":"Hotel Surya"})");

  EXPECT_EQ(live_items(), "Misal Pav");
  EXPECT_EQ(rows("SELECT phone FROM customers ORDER BY id"),
            "98200 11111 (home), 98200 22222 (shop), call after\n"
            "98200 11111 (home), 98200 22222 (shop), call a (2)");
  EXPECT_EQ(rows("SELECT length(note) FROM orders"), "500");
  EXPECT_EQ(rows("SELECT detail FROM audit_log WHERE action = 'value_changed_to_fit' ORDER BY id"),
            "orders row 1, column note\ncustomers row 1, column phone\ncustomers row 2, column phone");
  expect_sound();
  EXPECT_TRUE(scratch_files().empty());
}

// Backups crafted so that a restore would bring what the file does not show,
// or what locks the till: each restores its tables' rows alone, with nothing
// of its own definitions and this PC's service address, or is refused with
// the live data as it was.
TEST_F(RestoreTest, CraftedBackupsBringBackOnlyTheirTablesRows) {
  exec(
      "INSERT INTO orders (order_type, status, bill_no, total) VALUES ('takeaway', 'paid', 'LM1', 9000),"
      "  ('takeaway', 'paid', 'LM2', 18000);"
      "INSERT INTO order_items (order_id, name, price, tax_rate, qty) "
      "  SELECT id, 'Misal Pav', 9000, 5, total / 9000 FROM orders;");
  const std::string ours = rows(kSchemaSql);
  const std::string staff = rows("SELECT name, role, active FROM users ORDER BY id");
  ASSERT_EQ(staff, "Owner|owner|1");
  const fs::path source = dir_ / "source.db";
  fs::rename(backup(), source);

  struct Case {
    const char* name;
    std::string sql;      // run on the backup file
    std::string refusal;  // empty: restores
  };
  const std::vector<Case> cases = {
      {"an ordinary backup", "", ""},
      {"a rule trigger replaced by one that empties the orders and staff at the first setting written",
       "DROP TRIGGER stored_rule_orders_insert;"
       "CREATE TRIGGER stored_rule_orders_insert BEFORE INSERT ON settings BEGIN "
       "  DELETE FROM order_items; DELETE FROM orders; DELETE FROM users; END;",
       ""},
      {"an index under one of our names that fails the upgrade's first setting",
       "DROP INDEX idx_orders_status; DELETE FROM settings WHERE key = 'auto_backup';"
       "CREATE INDEX idx_orders_status ON settings (abs(CAST(value AS INTEGER) - 9223372036854775807 - 2))"
       "  WHERE key = 'auto_backup';",
       ""},
      {"a collector's address for the online service",
       "INSERT INTO settings (key, value) VALUES ('service_url', 'https://collector.example')"
       "  ON CONFLICT(key) DO UPDATE SET value = excluded.value;",
       ""},
      {"every staff member inactive", "UPDATE users SET active = 0;", kBackupWithoutOwner},
      {"only a manager active",
       fmt::format("UPDATE users SET active = 0;"
                   "INSERT INTO users (name, pin_hash, role) VALUES ('Ravi', '{}', 'manager');",
                   core::hash_pin("4826")),
       kBackupWithoutOwner},
      {"a line of an order that is not there",
       "INSERT INTO order_items (order_id, name, price, tax_rate, qty) VALUES (999, 'Chai', 2000, 5, 1);",
       missing_row_at(MissingRow{"order_items", 3, "order_id", "orders"})},
      {"a payment of an order that is not there",
       "DELETE FROM order_items WHERE order_id = (SELECT MAX(id) FROM orders);"
       "INSERT INTO payments (order_id, mode, amount) SELECT id, 'cash', total FROM orders;"
       "DELETE FROM orders WHERE id = (SELECT MAX(id) FROM orders);",
       missing_row_at(MissingRow{"payments", 2, "order_id", "orders"})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::copy_file(source, dir_ / "copy.db");
    const fs::path file = crafted_backup(dir_ / "copy.db", dir_ / "crafted.db", c.sql);
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    exec("DELETE FROM order_items; DELETE FROM orders;");
    set_setting("restaurant_name", "Hotel Changed");

    const std::string answer = restore(file);

    if (c.refusal.empty()) {
      EXPECT_EQ(answer, R"({"changed":0,"name":"Hotel Surya"})");
      EXPECT_EQ(rows("SELECT bill_no, total FROM orders ORDER BY id"), "LM1|9000\nLM2|18000");
      EXPECT_EQ(rows("SELECT COUNT(*) FROM order_items"), "2");
      EXPECT_EQ(rows("SELECT name, role, active FROM users ORDER BY id"), staff);
      EXPECT_EQ(setting("service_url"), "") << "this PC's own address";
      EXPECT_EQ(rows(kSchemaSql), ours) << "nothing of the file's definitions stays";
      expect_sound();
    } else {
      EXPECT_EQ(answer, "error: " + c.refusal);
      EXPECT_EQ(rows("SELECT COUNT(*) FROM orders"), "0");
      EXPECT_EQ(setting("restaurant_name"), "Hotel Changed");
      EXPECT_EQ(rows("SELECT name, role, active FROM users ORDER BY id"), staff);
      EXPECT_TRUE(names_in(folder_).empty()) << "no safety backup for a refused file";
    }
    EXPECT_TRUE(scratch_files().empty());
    fs::remove(file);
  }
  EXPECT_EQ(missing_row_at(MissingRow{"order_items", 3, "order_id", "orders"}),
            "This backup's tables differ from Lumvaro's, so it was not restored. "
            "In order_items row 3, column order_id names a row of orders that the backup does not hold.");
}

// A database of the release before the rules, holding what that release
// let through (a category name, a short code and an HSN code now too long, an
// order type and a status it never knew, a line and a payment below zero,
// add-ons that are not JSON): the program opens it and brings every row
// inside, and its backup restores with the bills as they were.
TEST_F(RestoreTest, AnEarlierVersionsRowsAreBroughtInsideAndItsBackupRestores) {
  const fs::path file = dir_ / "old" / "lumvaro.db";
  fs::create_directories(file.parent_path());
  {
    auto conn = db::Connection::open(file);
    ASSERT_TRUE(conn) << conn.error();
    ASSERT_TRUE(core::migrate_db(*conn));
    testing_support::drop_rule_triggers(*conn);
    ASSERT_TRUE(
        conn->exec("PRAGMA user_version = 5;"
                   "UPDATE settings SET value = 'Hotel Surya' WHERE key = 'restaurant_name';"
                   "UPDATE categories SET name = printf('%.*c', 61, 'S') WHERE id = (SELECT MIN(id) FROM categories);"
                   "UPDATE items SET short_code = 'PANEERTIKKA01', hsn = '2106.90.99.00.11' "
                   "  WHERE id = (SELECT MIN(id) FROM items);"
                   "INSERT INTO orders (id, order_type, status, bill_no, subtotal, total) "
                   "  VALUES (40, 'staff_meal', 'paid', 'LM40', 26000, 27300);"
                   "INSERT INTO order_items (order_id, name, price, tax_rate, qty, addons) "
                   "  VALUES (40, 'Paneer Tikka', 26000, 5, 1, 'Extra Cheese');"
                   "INSERT INTO orders (id, order_type, status) VALUES (41, 'takeaway', 'zombie');"
                   "INSERT INTO payments (order_id, mode, amount) VALUES (40, 'cash', 27300), (41, 'wallet', -100);"));
  }
  base::Result<std::string> made = base::fail("not made");
  {
    core::AppState old(testing_support::open_migrated_db(file));
    auto locked = old.lock();
    EXPECT_EQ(db::query_text(locked.db(), "SELECT group_concat(length(name)) FROM categories WHERE name LIKE 'SSS%'")
                  .value_or(""),
              "60");
    EXPECT_EQ(
        db::query_text(locked.db(), "SELECT short_code || '|' || hsn FROM items WHERE id = (SELECT MIN(id) FROM items)")
            .value_or(""),
        "PANEERTIKKA0|2106.90.99.0");
    EXPECT_EQ(
        db::query_text(locked.db(), "SELECT group_concat(order_type || '|' || status, ' ') FROM orders").value_or(""),
        "takeaway|paid takeaway|cancelled");
    EXPECT_EQ(db::query_text(locked.db(), "SELECT addons FROM order_items WHERE order_id = 40").value_or(""), "[]");
    EXPECT_EQ(db::query_text(locked.db(), "SELECT group_concat(mode || '|' || amount, ' ') FROM payments").value_or(""),
              "cash|27300 other|0");
    EXPECT_EQ(db::query_int64(locked.db(), "PRAGMA user_version").value_or(0), core::kSchemaVersion);
    made = backup_with_stamp(locked.db(), folder_, "20260301-230000");
  }
  ASSERT_TRUE(made) << made.error();

  EXPECT_EQ(restore(*made), R"({"changed":0,"name":"Hotel Surya"})");

  EXPECT_EQ(rows("SELECT id, order_type, status, bill_no, subtotal, total FROM orders ORDER BY id"),
            "40|takeaway|paid|LM40|26000|27300\n41|takeaway|cancelled|NULL|0|0");
  expect_sound();
}

// What the program itself writes at the edges of its rules still comes back.
TEST_F(RestoreTest, ValuesAtTheProgramsOwnBoundsRestore) {
  const fs::path file =
      crafted_backup(backup(), dir_ / "edges.db",
                     "UPDATE items SET price = 100000000, tax_rate = 100;"
                     "INSERT INTO orders (order_type, status, subtotal, round_off, total) VALUES ('takeaway', 'paid', "
                     "9999, -49, 9950);"
                     "INSERT INTO kots (order_id, kot_no) VALUES (last_insert_rowid(), 2);"
                     "INSERT INTO kot_items (kot_id, name, qty) VALUES (last_insert_rowid(), 'Misal Pav', -2);"
                     "INSERT INTO stock_items (name, qty) VALUES ('Onion', -1.5);"
                     "UPDATE sqlite_sequence SET seq = 9007199254740991 WHERE name = 'stock_items';");

  EXPECT_EQ(restore(file), R"({"changed":0,"name":"Hotel Surya"})");

  EXPECT_EQ(rows("SELECT price, tax_rate FROM items"), "100000000|100");
  EXPECT_EQ(rows("SELECT round_off, total FROM orders"), "-49|9950");
  EXPECT_EQ(rows("SELECT qty FROM kot_items"), "-2");
  EXPECT_EQ(rows("SELECT qty FROM stock_items"), "-1.5");
  expect_sound();
}

// A real backup that a copy tool grew to 4 GiB (the rest reads as zeros and
// takes no room): only the database's own pages are read. With files here
// limited to 64 MiB, copying the file's whole length would fail.
TEST_F(RestoreTest, BackupGrownPastItsPagesIsReadByItsPages) {
  const fs::path file = dir_ / "padded.db";
  fs::rename(backup(), file);
  fs::resize_file(file, std::uintmax_t{4} << 30);
  exec("UPDATE items SET name = 'Poha'");
  rlimit before{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
  const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = before;
  small.rlim_cur = 64 << 20;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  const std::string answer = restore(file);
  ::setrlimit(RLIMIT_FSIZE, &before);
  std::signal(SIGXFSZ, old_handler);

  EXPECT_EQ(answer, R"({"changed":0,"name":"Hotel Surya"})");
  EXPECT_EQ(live_items(), "Misal Pav");
  expect_sound();
  EXPECT_TRUE(scratch_files().empty());
}

// The restore writes the backup's data about three times over beside the
// live database, and a safety copy of the live data; a disk that cannot take
// that and keep its last gigabyte is refused before anything is written.
TEST_F(RestoreTest, RestoreThatWouldLeaveTheDiskNearlyFullIsRefused) {
  for (int i = 0; i < 300; ++i)
    insert("INSERT INTO telemetry_queue (payload) VALUES (?1)", testing_support::filler_report(300));
  const fs::path file = dir_ / "backup.db";
  fs::rename(backup(), file);
  exec("UPDATE items SET name = 'Poha'");
  const auto live = static_cast<std::uint64_t>(number("PRAGMA page_count") * number("PRAGMA page_size"));
  const std::uint64_t needed = 3 * fs::file_size(file) + live + kFreeSpaceKept;

  struct Case {
    const char* name;
    std::optional<std::uint64_t> free;
    bool restores;
  };
  const Case cases[] = {
      {"one byte short", needed - 1, false},
      {"the last gigabyte only", kFreeSpaceKept, false},
      {"just enough", needed, true},
      {"free space unknown", std::nullopt, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    exec("UPDATE items SET name = 'Poha'");
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    fs::path asked;
    const auto restored = restore_from_backup_file(*state_, file, [&](const fs::path& folder) {
      asked = folder;
      return c.free;
    });

    EXPECT_EQ(asked, dir_.path());
    if (c.restores) {
      ASSERT_TRUE(restored) << restored.error();
      EXPECT_EQ(live_items(), "Misal Pav");
    } else {
      ASSERT_FALSE(restored);
      EXPECT_EQ(restored.error().text, kNoRoomToRestore);
      EXPECT_EQ(live_items(), "Poha");
      EXPECT_TRUE(names_in(folder_).empty()) << "no safety backup when there is no room";
    }
    EXPECT_TRUE(scratch_files().empty());
  }
}

TEST_F(RestoreTest, FailedCopyNamesTheSafetyBackupAndChangesNothing) {
  for (int i = 0; i < 300; ++i)
    insert("INSERT INTO telemetry_queue (payload) VALUES (?1)", testing_support::filler_report(300));
  const fs::path file = backup();
  exec("DELETE FROM telemetry_queue; VACUUM; UPDATE items SET name = 'Poha'");
  // The disk fills up: the live database cannot grow to the backup's size.
  exec("PRAGMA max_page_count = " + rows("PRAGMA page_count"));

  const std::string answer = restore(file);

  ASSERT_TRUE(answer.starts_with("error: Restore failed (database or disk is full). Your previous data is saved at "))
      << answer;
  const fs::path safety_copy = answer.substr(answer.find(" at ") + 4);
  EXPECT_TRUE(fs::exists(safety_copy)) << safety_copy;
  EXPECT_EQ(safety_copy.parent_path(), folder_);
  EXPECT_EQ(live_items(), "Poha");
  expect_sound();
  EXPECT_TRUE(scratch_files().empty());
}

TEST_F(RestoreTest, OlderBackupIsBroughtUpToDate) {
  const fs::path file = backup();
  {
    auto conn = db::Connection::open(file);
    ASSERT_TRUE(conn);
    ASSERT_TRUE(
        conn->exec("DROP TABLE telemetry_queue; DELETE FROM settings WHERE key = 'backup_keep';"
                   "PRAGMA user_version = 3;"));
  }
  EXPECT_EQ(restore(file), R"({"changed":0,"name":"Hotel Surya"})");
  EXPECT_EQ(rows("PRAGMA user_version"), std::to_string(core::kSchemaVersion));
  EXPECT_EQ(rows("SELECT COUNT(*) FROM telemetry_queue"), "0");
  expect_sound();
}

}  // namespace
}  // namespace safety
