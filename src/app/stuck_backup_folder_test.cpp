// A backup folder that stops answering (a network folder whose server is
// down, a USB drive that hangs) holds only the backups: the till starts and
// answers at once. Once the folder answers again, the backup thread clears
// what a cut-off backup left there, moves in the copy an upgrade kept of the
// database, and takes the day's backup.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <future>
#include <map>
#include <string>
#include <thread>

#include "core/db.h"
#include "core/settings.h"
#include "db_files.h"
#include "headless_app.h"
#include "migrated_db.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using testing_support::HeadlessProcess;
using testing_support::TempDir;

// The start of the previous release, with the folder answering, took under a second.
constexpr auto kUsableWithin = 3s;

bool has_backup(const fs::path& folder) {
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.starts_with("lumvaro-2") && name.ends_with(".db")) return true;
  }
  return false;
}

TEST(StuckBackupFolder, TheTillStartsAndOnlyTheBackupsWaitForTheFolder) {
  TempDir dir;
  TempDir home;
  const fs::path data = dir / "data";
  const fs::path folder = dir / "usb" / "Lumvaro Backups";
  const fs::path hangs = dir / "the folder hangs";
  fs::create_directories(data);
  fs::create_directories(folder);
  ASSERT_NO_FATAL_FAILURE(testing_support::make_lumvaro_db(data / "lumvaro.db"));
  {
    auto conn = db::Connection::open(data / "lumvaro.db");
    ASSERT_TRUE(conn) << conn.error();
    ASSERT_TRUE(core::put_setting(*conn, "backup_dir", folder.string()));
    ASSERT_TRUE(core::put_setting(*conn, "auto_backup", "1"));
    ASSERT_TRUE(core::put_setting(*conn, "last_backup", ""));
  }
  // What a backup killed half-way left, and the copy an upgrade kept.
  const fs::path cut_off = folder / ".lumvaro-backup-a1B2c3.tmp";
  std::ofstream(cut_off) << "half a copy";
  const std::string kept = "lumvaro-before-upgrade-20261016-220000.db";
  ASSERT_NO_FATAL_FAILURE(testing_support::make_lumvaro_db(data / kept));
  const std::string kept_bytes = testing_support::file_bytes(data / kept);
  std::ofstream(hangs).close();

  const fs::path stuck = HeadlessProcess::binary_from_env().parent_path() / "liblumvaro_stuck_folder.so";
  ASSERT_TRUE(fs::exists(stuck)) << stuck;
  HeadlessProcess program;
  const auto begun = Clock::now();
  auto started = program.start(HeadlessProcess::binary_from_env(), data,
                               {{"HOME", home.path().string()},
                                {"LD_PRELOAD", stuck.string()},
                                {"LUMVARO_TEST_STUCK_FOLDER", folder.string()},
                                {"LUMVARO_TEST_STUCK_WHILE", hangs.string()},
                                {"LUMVARO_TEST_OTHER_DRIVE", "1"}});
  ASSERT_TRUE(started) << started.error();
  const auto settings = program.call("get_settings");
  EXPECT_EQ(settings.status, 200) << settings.body;
  const auto saved = program.call("save_settings", R"({"settings":{"restaurant_name":"Hotel Surya"}})");
  EXPECT_EQ(saved.status, 200) << saved.body;
  EXPECT_LT(Clock::now() - begun, kUsableWithin) << "the start waited on the backup folder";

  // The folder really hangs: the restore list, which reads it, waits.
  auto listed = std::async(std::launch::async, [&] { return program.call("list_backups"); });
  EXPECT_EQ(listed.wait_for(1s), std::future_status::timeout) << "the backup folder answered";
  EXPECT_TRUE(fs::exists(cut_off));
  EXPECT_TRUE(fs::exists(data / kept)) << "the copy waits, whole, where it was";
  EXPECT_FALSE(has_backup(folder));

  fs::remove(hangs);
  EXPECT_EQ(listed.get().status, 200);
  const auto deadline = Clock::now() + 30s;
  while (Clock::now() < deadline && (fs::exists(cut_off) || fs::exists(data / kept) || !has_backup(folder))) {
    std::this_thread::sleep_for(50ms);
  }
  EXPECT_FALSE(fs::exists(cut_off)) << "what the cut-off backup left stays";
  EXPECT_FALSE(fs::exists(data / kept));
  EXPECT_EQ(testing_support::file_bytes(folder / kept), kept_bytes);
  EXPECT_TRUE(has_backup(folder)) << "no backup was taken";

  const auto offered = program.call("list_backups");
  ASSERT_EQ(offered.status, 200) << offered.body;
  bool kept_offered = false;
  for (const auto& row : nlohmann::json::parse(offered.body)) kept_offered |= row["name"] == kept;
  EXPECT_TRUE(kept_offered) << offered.body;
  EXPECT_EQ(program.terminate(), 0) << program.stderr_text();
}

// The lines of the file of looks into the stuck folder (the names of the
// threads that looked), without the backup thread's.
std::string looks_but_the_backup_threads(const fs::path& looks) {
  std::ifstream in(looks);
  std::string others;
  for (std::string line; std::getline(in, line);) {
    if (line != "backup") others += line + "\n";
  }
  return others;
}

// The copy an earlier upgrade kept lies in the backup folder, where the
// backup thread moved it, and the folder hangs: the start that mends the
// customers that upgrade mixed up does not look there at all. It decides
// what the file alone shows, names the rest to the owner, and marks the mend
// with the copy as due; once the folder answers, the backup thread finds the
// copy, keeps a copy of the database there first, finishes the mend and
// tells the page to read its data again.
TEST(StuckBackupFolder, TheMendOfMixedUpCustomersGoesOnWithoutTheCopy) {
  TempDir dir;
  TempDir home;
  const fs::path data = dir / "data";
  const fs::path folder = dir / "usb" / "Lumvaro Backups";
  const fs::path hangs = dir / "the folder hangs";
  const fs::path looks = dir / "looks into the folder";
  fs::create_directories(data);
  fs::create_directories(folder);
  const std::string kept = "lumvaro-before-upgrade-20261216-101500.db";
  const testing_support::MixedUpCustomers phones;
  ASSERT_NO_FATAL_FAILURE(testing_support::make_mixed_up_customers(data / "lumvaro.db", folder / kept));
  {
    auto conn = db::Connection::open(data / "lumvaro.db");
    ASSERT_TRUE(conn) << conn.error();
    ASSERT_TRUE(core::put_setting(*conn, "backup_dir", folder.string()));
    ASSERT_TRUE(core::put_setting(*conn, "last_backup", "2026-12-16 23:00:00"));
  }
  std::ofstream(hangs).close();

  const fs::path stuck = HeadlessProcess::binary_from_env().parent_path() / "liblumvaro_stuck_folder.so";
  ASSERT_TRUE(fs::exists(stuck)) << stuck;
  HeadlessProcess program;
  const auto begun = Clock::now();
  auto started = program.start(HeadlessProcess::binary_from_env(), data,
                               {{"HOME", home.path().string()},
                                {"LD_PRELOAD", stuck.string()},
                                {"LUMVARO_TEST_STUCK_FOLDER", folder.string()},
                                {"LUMVARO_TEST_STUCK_WHILE", hangs.string()},
                                {"LUMVARO_TEST_STUCK_LOOKS", looks.string()}});
  ASSERT_TRUE(started) << started.error();
  const auto notices = program.call("list_customer_notices");
  EXPECT_LT(Clock::now() - begun, kUsableWithin) << "the start waited on the backup folder";
  // No thread but the backup thread has looked into the folder: the start
  // did not wait on it at all.
  EXPECT_EQ(looks_but_the_backup_threads(looks), "");
  ASSERT_EQ(notices.status, 200) << notices.body;
  EXPECT_EQ(nlohmann::json::parse(notices.body)["entries"].size(), 1u) << notices.body;
  const auto order = program.call("get_order", R"({"id":12})");
  ASSERT_EQ(order.status, 200) << order.body;
  EXPECT_EQ(nlohmann::json::parse(order.body)["customerPhone"], phones.ramesh);
  const auto settings = program.call("get_settings");
  ASSERT_EQ(settings.status, 200) << settings.body;
  EXPECT_TRUE(nlohmann::json::parse(settings.body).contains("customer_mend_due")) << settings.body;

  auto events = program.open_events();
  ASSERT_EQ(events.status(), 200);
  fs::remove(hangs);
  bool reloaded = false;
  while (!reloaded) {
    const auto event = events.next(30s);
    if (!event) break;
    reloaded = event->name == "data-changed";
  }
  EXPECT_TRUE(reloaded) << "the page was not told to read its data again";
  const auto after = program.call("get_order", R"({"id":12})");
  ASSERT_EQ(after.status, 200) << after.body;
  EXPECT_EQ(nlohmann::json::parse(after.body)["customerPhone"], phones.priya);
  const auto resolved = program.call("list_customer_notices");
  EXPECT_EQ(nlohmann::json::parse(resolved.body)["entries"].size(), 0u) << resolved.body;
  // The copies there: the mixing upgrade's, the start's (moved in) and the pass's.
  std::string copies;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with("lumvaro-before-upgrade-") && name.ends_with(".db")) copies += name + "\n";
  }
  EXPECT_EQ(std::count(copies.begin(), copies.end(), '\n'), 3) << copies;
  EXPECT_EQ(looks_but_the_backup_threads(looks), "");
  EXPECT_EQ(program.terminate(), 0) << program.stderr_text();
}

}  // namespace
