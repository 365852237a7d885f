/*
 * Checks who waits for whom when an AppState is read, written and closed. A reader should go on
 * beside a held writer in WAL mode, while a database without readers makes the two take turns.
 * Where blocking is the question, one side runs in `std::async` and a timed wait on its future
 * shows whether it got through. The closing cases start a very long query on another thread, learn
 * through a promise that it is about to run, and then time `close()`.
 */
#include "core/app_state.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <thread>

#include "core/settings.h"
#include "migrated_db.h"
#include "temp_dir.h"

namespace core {
namespace {

using testing_support::Journal;
using testing_support::open_migrated_db;
using testing_support::TempDir;

// Counts to a billion: long enough to still be running when it is stopped.
constexpr const char* kEndlessReadSql =
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000000000) SELECT COUNT(*) FROM n";

TEST(Reading, ReadsTheLastCommitWhileTheWriterIsHeld) {
  TempDir dir;
  AppState state(open_migrated_db(dir / "lumvaro.db", Journal::Wal));
  // The temporary Locked ends with this statement, so the mutex is free again before
  // `state.lock()` below takes it on the same thread.
  ASSERT_TRUE(put_setting(*state.lock(), "restaurant_name", "Hotel Surya"));

  auto locked = state.lock();
  auto tx = db::Transaction::begin(locked.db());
  // Written but not committed: the read must still answer "Hotel Surya", the last committed value.
  ASSERT_TRUE(put_setting(locked.db(), "restaurant_name", "Not yet saved"));
  // From another thread, as a report runs beside a save in progress.
  auto read = std::async(std::launch::async, [&] { return get_setting(*state.read(), "restaurant_name"); });
  ASSERT_EQ(read.wait_for(std::chrono::seconds(5)), std::future_status::ready) << "the read waited for the writer";
  EXPECT_EQ(read.get(), "Hotel Surya");
  ASSERT_TRUE(tx->commit());
}

TEST(Reading, NothingCanBeWrittenThroughAReader) {
  TempDir dir;
  AppState state(open_migrated_db(dir / "lumvaro.db", Journal::Wal));
  auto reading = state.read();
  EXPECT_FALSE(put_setting(*reading, "restaurant_name", "Hotel Surya"));
}

TEST(Reading, ADatabaseWithoutASecondConnectionReadsThroughTheWriter) {
  struct Case {
    const char* name;
    bool in_memory;
  };
  // The second case leaves out `Journal::Wal`, so its file keeps a rollback journal. The in-memory
  // one is opened bare and has to be migrated through the writer first.
  for (const Case& c : {Case{"in memory", true}, Case{"rollback journal", false}}) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    AppState state(c.in_memory ? *db::Connection::open(":memory:") : open_migrated_db(dir / "lumvaro.db"));
    if (c.in_memory) {
      ASSERT_TRUE(migrate_db(*state.lock()));
    }
    ASSERT_TRUE(put_setting(*state.lock(), "restaurant_name", "Hotel Surya"));
    auto reading = state.read();
    EXPECT_EQ(get_setting(*reading, "restaurant_name"), "Hotel Surya");
    // The writer itself, under its lock: a save now would wait for the read.
    auto locking = std::async(std::launch::async, [&] { return state.lock()->is_open(); });
    // A timeout is the pass here: `reading` holds the writer's mutex, so the other thread cannot
    // get its lock yet.
    EXPECT_EQ(locking.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
    { auto done = std::move(reading); }
    // `done` took over the reading and ended with its block, which released the mutex; only then
    // can this `get()` return.
    EXPECT_TRUE(locking.get());
  }
}

TEST(Reading, ClosingStopsALongReadAndEveryLaterOneGetsTheClosingSentence) {
  TempDir dir;
  AppState state(open_migrated_db(dir / "lumvaro.db", Journal::Wal));
  std::promise<void> started;
  auto read = std::async(std::launch::async, [&] {
    auto reading = state.read();
    started.set_value();
    return db::query_int64(*reading, kEndlessReadSql);
  });
  started.get_future().wait();
  // `started` is set before the query begins. The pause lets the statement get going, as an
  // interrupt stops only statements already running.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  const auto closing = std::chrono::steady_clock::now();
  EXPECT_TRUE(state.close());
  EXPECT_LT(std::chrono::steady_clock::now() - closing, std::chrono::seconds(1));
  ASSERT_EQ(read.wait_for(std::chrono::seconds(1)), std::future_status::ready);
  EXPECT_EQ(read.get().error().text, "interrupted");
  // After the close `read()` still hands out a Reading, and the error comes from the database call
  // made through it.
  EXPECT_EQ(state.read()->prepare("SELECT 1").error().text, db::kClosed);
}

// A read that holds the journal keeps it from starting again, and the saves
// meanwhile grow it; the first save after the read ends empties it, though
// no save is kept waiting for the read while it goes on.
TEST(Writing, AJournalGrownWhileAReadHeldItIsEmptiedByTheNextSaveAfterTheRead) {
  TempDir dir;
  const auto file = dir / "lumvaro.db";
  AppState state(open_migrated_db(file, Journal::Wal));
  ASSERT_TRUE(state.lock()->exec("CREATE TABLE filler (b BLOB NOT NULL)"));
  const auto journal_mb = [&] {
    return static_cast<double>(std::filesystem::file_size(file.string() + "-wal")) / (1024 * 1024);
  };
  {
    auto reading = state.read();
    ASSERT_TRUE(reading->exec("BEGIN"));
    // A plain BEGIN takes no snapshot in SQLite; this first SELECT does, and from here on the open
    // transaction holds the journal.
    ASSERT_TRUE(db::query_int64(*reading, "SELECT COUNT(*) FROM filler"));
    const auto began = std::chrono::steady_clock::now();
    // 48 rows of 512 KiB make 24 MiB, which is why the journal must pass 20 below.
    for (int i = 0; i < 48; ++i) ASSERT_TRUE(state.lock()->exec("INSERT INTO filler VALUES (zeroblob(512 * 1024))"));
    EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(4)) << "a save waited for the read";
    EXPECT_GT(journal_mb(), 20);
    ASSERT_TRUE(reading->exec("COMMIT"));
  }
  // Past the second between two tries.
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  // A tiny row is enough, since it is the commit that sets off the restart. The count below is
  // then 48 + 1 = 49.
  ASSERT_TRUE(state.lock()->exec("INSERT INTO filler VALUES (zeroblob(16))"));
  EXPECT_LT(journal_mb(), 1);
  EXPECT_EQ(db::query_int64(*state.read(), "SELECT COUNT(*) FROM filler"), 49);
}

TEST(Closing, ALongWriteIsInterruptedAndRolledBackWithinThePatience) {
  TempDir dir;
  const auto file = dir / "lumvaro.db";
  AppState state(open_migrated_db(file, Journal::Wal));
  std::promise<void> started;
  auto write = std::async(std::launch::async, [&]() -> base::Status {
    auto locked = state.lock();
    auto tx = TRY(db::Transaction::begin(locked.db()));
    TRY(put_setting(locked.db(), "restaurant_name", "Half an import"));
    started.set_value();
    // The interrupt makes TRY return here, so `commit()` is never reached and leaving the lambda
    // lets go of the writer.
    TRY(db::query_int64(locked.db(), kEndlessReadSql));
    return tx.commit();
  });
  started.get_future().wait();
  const auto closing = std::chrono::steady_clock::now();
  // The query outlasts the 400 ms, so the close has to interrupt it, and the whole must still end
  // within a second.
  EXPECT_TRUE(state.close(std::chrono::milliseconds(400)));
  EXPECT_LT(std::chrono::steady_clock::now() - closing, std::chrono::seconds(1));
  EXPECT_EQ(write.get().error().text, "interrupted");
  auto after = *db::Connection::open(file);
  EXPECT_NE(get_setting(after, "restaurant_name"), "Half an import");
}

}  // namespace
}  // namespace core
