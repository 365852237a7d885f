// The restore of a large backup cut off by kill -9 at different moments: the
// next open finds either the old data or the backup's, each whole, never a
// mix and never a damaged file; the next start leaves no copy of it behind.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/db.h"
#include "core/settings.h"
#include "db_files.h"
#include "headless_app.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;
using testing_support::HeadlessProcess;
using testing_support::TempDir;

constexpr int kBackupRows = 120000;
constexpr int kOldRows = 3;

TEST(RestoreKill, KilledRestoreLeavesOldOrNewDataWhole) {
  TempDir dir;
  TempDir home;
  const fs::path pristine = dir / "pristine.db";
  const fs::path backup = dir / "large-backup.db";
  testing_support::make_large_lumvaro_db(pristine, {{"restaurant_name", "Old Data"}}, kOldRows);
  testing_support::make_large_lumvaro_db(backup, {{"restaurant_name", "New Data"}}, kBackupRows);
  const fs::path data = dir / "data";
  fs::create_directories(data);

  int saw_old = 0;
  int saw_new = 0;
  // The copies of the data a cut-off restore left in the data folder.
  const auto scratch_left = [&] {
    std::vector<fs::path> left;
    for (const auto& entry : fs::directory_iterator(data)) {
      if (entry.path().filename().string().starts_with("restore-")) left.push_back(entry.path());
    }
    return left;
  };
  std::vector<fs::path> left_by_kill;
  std::size_t scratch_seen = 0;
  double full_ms = 0;
  // The first run is not cut off: it measures how long a whole restore
  // takes here, and the kill right after its answer must find the new data.
  // The later runs are killed at fractions of that time.
  for (double fraction : {-1.0, 0.02, 0.15, 0.3, 0.45, 0.6, 0.75, 0.9}) {
    SCOPED_TRACE(fraction);
    for (const char* tail : {"", "-wal", "-shm"}) fs::remove(data.string() + "/lumvaro.db" + tail);
    fs::copy_file(pristine, data / "lumvaro.db");
    {
      HeadlessProcess program;
      auto started = program.start(HeadlessProcess::binary_from_env(), data, {{"HOME", home.path().string()}});
      ASSERT_TRUE(started) << started.error();
      for (const fs::path& file : left_by_kill) EXPECT_FALSE(fs::exists(file)) << "the start removes " << file;
      const auto begun = std::chrono::steady_clock::now();
      if (fraction < 0) {
        auto answer = program.call("restore_backup", nlohmann::json{{"path", backup.string()}}.dump());
        full_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begun).count();
        ASSERT_EQ(answer.status, 200) << answer.body;
        EXPECT_EQ(answer.body, R"({"changed":0,"name":"New Data"})");
        program.kill9();
      } else {
        std::thread restore([&] {
          try {
            program.call("restore_backup", nlohmann::json{{"path", backup.string()}}.dump());
          } catch (const std::runtime_error&) {
            // The program was killed under the request.
          }
        });
        std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(full_ms * fraction));
        program.kill9();
        restore.join();
      }
    }
    left_by_kill = scratch_left();
    scratch_seen += left_by_kill.size();
    // Opened as the next start opens it: the journal is rolled back or in.
    auto conn = db::Connection::open(data / "lumvaro.db");
    ASSERT_TRUE(conn) << conn.error();
    EXPECT_EQ(*db::query_text(*conn, "PRAGMA integrity_check"), "ok");
    const std::string name = core::get_setting(*conn, "restaurant_name").value_or("");
    const std::int64_t rows = *db::query_int64(*conn, "SELECT COUNT(*) FROM telemetry_queue");
    if (name == "Old Data") {
      ++saw_old;
      EXPECT_LE(rows, kOldRows + 1);  // the start may queue its unclean-exit notice
    } else {
      ++saw_new;
      EXPECT_EQ(name, "New Data");
      EXPECT_GE(rows, kBackupRows);
      EXPECT_EQ(core::get_setting(*conn, "setup_done"), "1");
    }
    if (fraction < 0) {
      EXPECT_EQ(saw_new, 1) << "an answered restore survives kill -9";
    }
  }
  // Cut-offs early and late both happened, or the test says nothing.
  EXPECT_GT(saw_old, 0);
  EXPECT_GT(saw_new, 0);
  EXPECT_GT(scratch_seen, 0u) << "the cut-off restores left copies for the next start to remove";
}

}  // namespace
