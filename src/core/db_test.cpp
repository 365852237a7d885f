#include "core/db.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <future>
#include <optional>
#include <thread>

#include "core/app_state.h"
#include "core/settings.h"
#include "db_files.h"
#include "temp_dir.h"

namespace db {
namespace {

namespace fs = std::filesystem;
using testing_support::file_bytes;
using testing_support::TempDir;

// The WAL journal's size; SQLite deletes it when the last connection closes.
std::uintmax_t journal_size(const fs::path& file) {
  std::error_code ec;
  const auto size = fs::file_size(file.string() + "-wal", ec);
  return ec ? 0 : size;
}

// A copy of the database file alone, without its journal, opened as an owner
// who copied "the database" would open it.
Connection open_copy_of(const fs::path& file, const TempDir& elsewhere) {
  const fs::path copy = elsewhere / "copy.db";
  fs::copy_file(file, copy, fs::copy_options::overwrite_existing);
  return *Connection::open(copy);
}

// A row that may be missing says so in its type; only a failure is an error.
TEST(OptionalRow, NothingForNoRowTheErrorForAFailure) {
  auto conn = *Connection::open(":memory:");
  ASSERT_TRUE(conn.exec("CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT); INSERT INTO t VALUES (1, 'Tea')"));
  EXPECT_EQ(query_optional_text(conn, "SELECT name FROM t WHERE id = ?1", 1).value(), "Tea");
  EXPECT_EQ(query_optional_text(conn, "SELECT name FROM t WHERE id = ?1", 2).value(), std::nullopt);
  EXPECT_EQ(query_optional_int64(conn, "SELECT name FROM t WHERE id = ?1", 1).error().text,
            "Invalid column type Text at index: 0, name: name");
  EXPECT_EQ(query_optional_int64(conn, "SELECT id FROM gone WHERE id = ?1", 1).error().text, "no such table: gone");
}

// A database that finds no room for its pages names the full disk beside its
// words, on every way a statement runs, so that a caller tells the owner to
// free some space without reading the words; any other failure names none.
TEST(DiskFull, NamedByItsCodeWhereverItIsFound) {
  struct Case {
    const char* name;
    base::Status (*run)(Connection&);
    base::Cause cause;
  };
  const Case cases[] = {
      {"a batch", [](Connection& c) { return c.exec("INSERT INTO t (x) SELECT zeroblob(100000) FROM t"); },
       base::Cause::DiskFull},
      {"a statement",
       [](Connection& c) { return execute(c, "INSERT INTO t (x) VALUES (zeroblob(?1))", std::int64_t{300000}); },
       base::Cause::DiskFull},
      {"a missing table", [](Connection& c) { return c.exec("INSERT INTO nowhere (x) VALUES (1)"); },
       base::Cause::None},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    auto conn = *Connection::open(dir / "full.db");
    ASSERT_TRUE(conn.exec("CREATE TABLE t (x); INSERT INTO t (x) VALUES (1), (2), (3);"));
    // The disk's room, as SQLite's own limit on the file's pages.
    ASSERT_TRUE(conn.exec("PRAGMA max_page_count = " + std::to_string(*query_int64(conn, "PRAGMA page_count") + 2)));
    auto failed = c.run(conn);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().cause, c.cause) << failed.error();
    EXPECT_EQ(failed.error().kind, base::ErrorKind::Database);
  }
}

TEST(DamagedFile, FoundWithSqlitesOwnWordsAndLeftAsItIs) {
  struct Case {
    const char* name;
    void (*make)(const fs::path&);
    std::optional<std::string> damage;
  } cases[] = {
      {"sound", testing_support::make_lumvaro_db, std::nullopt},
      {"garbled pages with a journal", testing_support::make_damaged_db_with_journal,
       "database disk image is malformed"},
      {"garbled rows only", testing_support::make_damaged_rollback_db, "database disk image is malformed"},
      {"text", [](const fs::path& f) { std::ofstream(f) << std::string(600, 't'); }, "file is not a database"},
      {"empty", [](const fs::path& f) { std::ofstream{f}; }, std::nullopt},
      {"missing", [](const fs::path&) {}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const fs::path file = dir / "lumvaro.db";
    ASSERT_NO_FATAL_FAILURE(c.make(file));
    const std::string before = file_bytes(file);
    EXPECT_EQ(find_damage(file), c.damage);
    EXPECT_EQ(file_bytes(file), before);
    if (before.empty()) {
      EXPECT_EQ(fs::exists(file), std::string_view(c.name) != "missing");  // never created
    }
  }
}

TEST(DamagedFile, WalHeaderIsReadFromTheFileAlone) {
  TempDir dir;
  testing_support::make_lumvaro_db(dir / "wal.db");
  {
    auto conn = *Connection::open(dir / "wal.db");
    ASSERT_TRUE(execute(conn, "VACUUM INTO ?1", (dir / "rollback.db").string()));
  }
  std::ofstream(dir / "short.db") << "SQLite format 3";
  std::ofstream(dir / "text.db") << std::string(600, 't');
  struct Case {
    const char* file;
    bool wal;
  } cases[] = {
      {"wal.db", true}, {"rollback.db", false}, {"short.db", false}, {"text.db", false}, {"missing.db", false}};
  for (const auto& c : cases) EXPECT_EQ(is_wal_database(dir / c.file), c.wal) << c.file;
}

TEST(ClosingForGood, CheckpointPutsEverySaveInTheFileAndTheOtherCloseLeavesItAlone) {
  TempDir dir;
  TempDir elsewhere;
  const fs::path file = dir / "lumvaro.db";
  testing_support::make_lumvaro_db(file);

  // Left open the way a run that never closed its connection leaves it: the
  // file alone does not have the save.
  auto conn = *Connection::open(file);
  ASSERT_TRUE(core::put_setting(conn, "restaurant_name", "Hotel Surya"));
  const std::string before = file_bytes(file);
  {
    auto copy = open_copy_of(file, elsewhere);
    EXPECT_EQ(core::get_setting(copy, "restaurant_name"), "Lumvaro Restaurant");
  }

  conn.close_without_checkpoint();
  EXPECT_EQ(file_bytes(file), before);
  EXPECT_GT(journal_size(file), 0u);

  auto again = *Connection::open(file);
  ASSERT_TRUE(again.checkpoint_and_close());
  EXPECT_FALSE(again.is_open());
  EXPECT_EQ(journal_size(file), 0u);
  auto copy = open_copy_of(file, elsewhere);
  EXPECT_EQ(core::get_setting(copy, "restaurant_name"), "Hotel Surya");
  EXPECT_EQ(*query_text(copy, "PRAGMA quick_check"), "ok");
}

TEST(ClosingForGood, LaterHoldersGetTheClosingSentenceNotAHandle) {
  TempDir dir;
  testing_support::make_lumvaro_db(dir / "lumvaro.db");
  core::AppState state(*Connection::open(dir / "lumvaro.db"));
  ASSERT_TRUE(state.close());
  ASSERT_TRUE(state.close());  // a second exit path finds nothing left to do

  auto locked = state.lock();
  Connection& conn = locked.db();
  EXPECT_FALSE(conn.is_open());
  EXPECT_EQ(conn.exec("SELECT 1").error().text, kClosed);
  EXPECT_EQ(conn.prepare("SELECT 1").error().text, kClosed);
  EXPECT_EQ(Transaction::begin(conn).error().text, kClosed);
  EXPECT_EQ(query_int64(conn, "SELECT 1").error().text, kClosed);
  EXPECT_EQ(execute(conn, "DELETE FROM settings").error().text, kClosed);
  EXPECT_EQ(core::get_setting(conn, "restaurant_name").error().text, kClosed);
  EXPECT_EQ(conn.changes(), 0);
  EXPECT_EQ(conn.last_insert_rowid(), 0);
}

TEST(ClosingForGood, WaitsForTheHolderAndKeepsWhatItCommitted) {
  TempDir dir;
  TempDir elsewhere;
  const fs::path file = dir / "lumvaro.db";
  testing_support::make_lumvaro_db(file);
  auto conn = *Connection::open(file);
  ASSERT_TRUE(conn.exec("PRAGMA journal_mode = WAL"));
  core::AppState state(std::move(conn));

  std::promise<void> holding;
  auto holder = std::async(std::launch::async, [&] {
    auto locked = state.lock();
    auto tx = Transaction::begin(locked.db());
    holding.set_value();
    // The exit comes while this work is under way.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_TRUE(core::put_setting(locked.db(), "restaurant_name", "Hotel Surya"));
    EXPECT_TRUE(tx->commit());
  });
  holding.get_future().wait();
  ASSERT_TRUE(state.close());
  holder.get();

  auto copy = open_copy_of(file, elsewhere);
  EXPECT_EQ(core::get_setting(copy, "restaurant_name"), "Hotel Surya");
}

TEST(StatementCache, TheSameTextIsCompiledOnceAndHandedOutFresh) {
  auto conn = *Connection::open(":memory:");
  ASSERT_TRUE(conn.exec("CREATE TABLE t (v INTEGER); INSERT INTO t VALUES (1), (2), (3)"));
  constexpr const char* kSql = "SELECT v FROM t WHERE v >= ?1 ORDER BY v";
  sqlite3_stmt* first = nullptr;
  {
    auto stmt = *conn.prepare(kSql);
    first = stmt.raw();
    ASSERT_TRUE(stmt.bind(1, std::int64_t{2}));
    ASSERT_TRUE(*stmt.step());  // left in the middle of its rows
  }
  auto again = *conn.prepare(kSql);
  EXPECT_EQ(again.raw(), first);
  // No value left bound (NULL matches nothing), no row left in progress.
  EXPECT_FALSE(*again.step());
  again.reset();
  ASSERT_TRUE(again.bind(1, std::int64_t{1}));
  ASSERT_TRUE(*again.step());
  EXPECT_EQ(*again.get_int64(0), 1);

  // The same text while that one is still held is a statement of its own.
  auto beside = *conn.prepare(kSql);
  EXPECT_NE(beside.raw(), first);
  ASSERT_TRUE(beside.bind(1, std::int64_t{3}));
  ASSERT_TRUE(*beside.step());
  EXPECT_EQ(*beside.get_int64(0), 3);
  ASSERT_TRUE(*again.step());
  EXPECT_EQ(*again.get_int64(0), 2);
}

TEST(StatementCache, AStatementHeldWhenTheConnectionClosesIsStillSafeToDrop) {
  auto conn = *Connection::open(":memory:");
  ASSERT_TRUE(conn.exec("CREATE TABLE t (v INTEGER); INSERT INTO t VALUES (1)"));
  std::optional<Statement> held = *conn.prepare("SELECT v FROM t");
  ASSERT_TRUE(*held->step());
  conn.close();
  held.reset();
  EXPECT_EQ(conn.prepare("SELECT v FROM t").error().text, kClosed);
}

}  // namespace
}  // namespace db
