// A backup of a large database cut off by kill -9 while SQLite is still
// writing it: the next start leaves only whole backups in the folder, the
// restore screen offers only those, and the next backup prunes with them.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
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

constexpr int kRows = 120000;

std::vector<std::string> sorted(std::vector<std::string> names) {
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  return sorted(names);
}

// The name of the backup a `backup_database` call answered.
std::string backup_made(const HeadlessProcess& program) {
  const auto answer = program.call("backup_database");
  EXPECT_EQ(answer.status, 200) << answer.body;
  if (answer.status != 200) return {};
  return fs::path(nlohmann::json::parse(answer.body).get<std::string>()).filename().string();
}

TEST(BackupKill, ACutOffBackupLeavesOnlyWholeBackups) {
  TempDir dir;
  TempDir home;
  const fs::path data = dir / "data";
  const fs::path folder = data / "backups";
  fs::create_directories(data);
  // Two backups kept and none taken by itself.
  ASSERT_NO_FATAL_FAILURE(
      testing_support::make_large_lumvaro_db(data / "lumvaro.db", {{"backup_keep", "2"}, {"auto_backup", "0"}}, kRows));
  const std::map<std::string, std::string> env = {{"HOME", home.path().string()}};

  std::vector<std::string> whole;
  {
    HeadlessProcess program;
    auto started = program.start(HeadlessProcess::binary_from_env(), data, env);
    ASSERT_TRUE(started) << started.error();
    whole.push_back(backup_made(program));
    whole.push_back(backup_made(program));
    ASSERT_EQ(names_in(folder), sorted(whole));

    std::thread backup([&] {
      try {
        program.call("backup_database");
      } catch (const std::runtime_error&) {
        // The program was killed under the request.
      }
    });
    // SQLite keeps a journal beside the copy only while it writes it; cut
    // off once a good part of the data is in.
    const std::uintmax_t part = fs::file_size(data / "lumvaro.db") / 4;
    const auto writing = [&] {
      std::error_code ec;
      for (fs::directory_iterator it(folder, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
        std::string copy = it->path().string();
        if (!copy.ends_with("-journal")) continue;
        copy.resize(copy.size() - std::string_view("-journal").size());
        const std::uintmax_t size = fs::file_size(copy, ec);
        if (!ec && size >= part) return true;
      }
      return false;
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    bool cut_off = false;
    while (!cut_off && std::chrono::steady_clock::now() < deadline) {
      if (writing()) {
        program.kill9();
        cut_off = true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (!cut_off) program.kill9();
    backup.join();
    ASSERT_TRUE(cut_off) << "the copy was never seen being written";
    EXPECT_GT(names_in(folder).size(), whole.size()) << "the cut-off copy left its files for the start to remove";
  }

  HeadlessProcess program;
  auto started = program.start(HeadlessProcess::binary_from_env(), data, env);
  ASSERT_TRUE(started) << started.error();

  // Every backup offered opens and is sound, and the folder holds nothing else.
  const auto listed = program.call("list_backups");
  ASSERT_EQ(listed.status, 200) << listed.body;
  std::vector<std::string> offered;
  for (const auto& row : nlohmann::json::parse(listed.body)) {
    const fs::path file = row["path"].get<std::string>();
    offered.push_back(file.filename().string());
    auto conn = db::Connection::open_read_only(file);
    ASSERT_TRUE(conn) << file << ": " << conn.error();
    EXPECT_EQ(db::query_text(*conn, "PRAGMA quick_check").value_or("unreadable"), "ok") << file;
    EXPECT_EQ(db::query_int64(*conn, "SELECT COUNT(*) FROM telemetry_queue").value_or(0), kRows) << file;
  }
  EXPECT_EQ(sorted(offered), sorted(whole));
  EXPECT_EQ(names_in(folder), sorted(whole));

  // Two kept: the next backup and the newest whole one before it.
  const std::string next = backup_made(program);
  EXPECT_EQ(names_in(folder), sorted({whole[1], next}));
  program.terminate();
}

}  // namespace
