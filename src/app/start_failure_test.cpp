// A start that cannot finish, run as the owner meets it: the real program
// tells why in words to act on, with none of the framework's, and leaves a
// crash report only for what the vendor must hear of.

#include "app/start_failure.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>

#include "core/db.h"
#include "core/migrate.h"
#include "core/schema.h"
#include "db_files.h"
#include "headless_app.h"
#include "migrated_db.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;
using testing_support::HeadlessProcess;
using testing_support::TempDir;

// The crash reports left for the next start, read whole.
std::string crash_reports(const fs::path& data) {
  std::string reports;
  std::error_code ec;
  for (fs::directory_iterator it(data / "crash-reports", ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
    reports += testing_support::file_bytes(it->path()) + "\n";
  }
  return reports;
}

// As a release before the rules and the kitchen's paper record left it:
// the upgrade makes the record whatever else waits for its copy, so its first
// page finds no room on a full disk.
void make_upgrade_without_room(const fs::path& data) {
  auto conn = testing_support::open_migrated_db(data / "lumvaro.db", testing_support::Journal::Wal);
  testing_support::as_release_before_rules(conn);
  ASSERT_TRUE(
      conn.exec("INSERT INTO orders (order_type, note) VALUES ('takeaway', printf('%.*c', 820, 'n'));"
                "DROP TABLE kot_paper;"));
  ASSERT_TRUE(conn.checkpoint_and_close());
}

TEST(StartFailure, TellsTheOwnerWhyAndReportsOnlyTheProgramsOwnFailures) {
  struct Case {
    const char* name;
    std::function<void(const fs::path& data)> make;
    // The database's files find the disk full.
    bool disk_full;
    std::function<std::string(const fs::path& data)> sentence;
    bool crash_report;
  };
  const fs::path preload = HeadlessProcess::binary_from_env().parent_path() / "liblumvaro_full_disk.so";
  ASSERT_TRUE(fs::exists(preload)) << preload;
  const Case cases[] = {
      {"the disk full while a file is upgraded", make_upgrade_without_room, true,
       [](const fs::path&) { return "The disk is full: free some space, then start Lumvaro again."; }, false},
      {"a file a newer release made",
       [](const fs::path& data) {
         auto conn = testing_support::open_migrated_db(data / "lumvaro.db", testing_support::Journal::Wal);
         ASSERT_TRUE(conn.exec(fmt::format("PRAGMA user_version = {};", core::kSchemaVersion + 1)));
         ASSERT_TRUE(conn.checkpoint_and_close());
       },
       false, [](const fs::path& data) { return core::newer_database_sentence(data / "lumvaro.db"); }, false},
      {"a damaged file",
       [](const fs::path& data) {
         std::ofstream(data / "lumvaro.db") << "this is not a database, just text that is long enough to be read";
       },
       false,
       [](const fs::path& data) {
         return fmt::format(
             "The database file {} is damaged (file is not a database), so Lumvaro cannot start. The file has been "
             "left as it is. No backup was found in {}.",
             (data / "lumvaro.db").string(), (data / "backups").string());
       },
       true},
      {"a failure the program cannot name", [](const fs::path& data) { fs::create_directories(data / "lumvaro.db"); },
       false,
       [](const fs::path&) {
         return "Lumvaro could not start (unable to open database file). Start it again, and if it still cannot "
                "start, call Lumvaro support.";
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    TempDir home;
    const fs::path data = fs::canonical(dir.path());
    ASSERT_NO_FATAL_FAILURE(c.make(data));
    std::map<std::string, std::string> env{{"HOME", home.path().string()}};
    if (c.disk_full) {
      env["LD_PRELOAD"] = preload.string();
      // The journal finds no room: the first page the upgrade writes fails.
      env["LUMVARO_TEST_FULL_DISK"] = (data / "lumvaro.db-wal").string();
    }

    HeadlessProcess program;
    ASSERT_FALSE(program.start(HeadlessProcess::binary_from_env(), data, env));
    EXPECT_EQ(program.exit_status(), 1);
    const std::string sentence = c.sentence(data);
    EXPECT_NE(program.stderr_text().find(sentence + "\n"), std::string::npos) << program.stderr_text();
    EXPECT_EQ(program.stderr_text().find("setup hook"), std::string::npos) << program.stderr_text();
    EXPECT_FALSE(fs::exists(data / "running"));
    const std::string reports = crash_reports(data);
    if (c.crash_report) {
      EXPECT_NE(reports.find(R"("location":"setup")"), std::string::npos) << reports;
    } else {
      EXPECT_EQ(reports, "");
    }
  }
}

// A desktop session writes standard error into the home folder, often on
// the disk that holds the data: when that disk is full, every line written
// there fails. That ends nothing: a start that cannot finish ends as it
// would have, with no crash report, and one that can goes on.
TEST(StartFailure, StandardErrorOnAFullDiskEndsNothing) {
  struct Case {
    const char* name;
    std::function<void(const fs::path& data)> make;
    std::map<std::string, std::string> env;  // the full disk, beside the preload
    bool starts;
  };
  const fs::path preload = HeadlessProcess::binary_from_env().parent_path() / "liblumvaro_full_disk.so";
  ASSERT_TRUE(fs::exists(preload)) << preload;
  const Case cases[] = {
      {"a start that cannot finish", make_upgrade_without_room, {{"LUMVARO_TEST_FULL_DISK", "lumvaro.db-wal"}}, false},
      // The customers' mend waits for room for its copy, and says so on
      // standard error as the till opens.
      {"a start that goes on without room for a copy",
       [](const fs::path& data) {
         testing_support::make_mixed_up_customers(data / "lumvaro.db",
                                                  data / "lumvaro-before-upgrade-20261216-101500.db");
       },
       {{"LUMVARO_TEST_FULL_DISK", "lumvaro.db"}, {"LUMVARO_TEST_DISK_ROOM", std::to_string(64 << 20)}},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    TempDir home;
    const fs::path data = fs::canonical(dir.path());
    ASSERT_NO_FATAL_FAILURE(c.make(data));
    std::map<std::string, std::string> env{{"HOME", home.path().string()}, {"LD_PRELOAD", preload.string()}};
    for (const auto& [name, value] : c.env)
      env[name] = name == "LUMVARO_TEST_FULL_DISK" ? (data / value).string() : value;

    HeadlessProcess program;
    program.send_stderr_to("/dev/full");
    const auto started = program.start(HeadlessProcess::binary_from_env(), data, env);
    if (c.starts) {
      ASSERT_TRUE(started) << started.error();
      const auto notices = program.call("list_customer_notices");
      EXPECT_EQ(notices.status, 200) << notices.body;
      EXPECT_EQ(program.terminate(), 0);
    } else {
      EXPECT_FALSE(started);
      EXPECT_EQ(program.exit_status(), 1);
      EXPECT_FALSE(fs::exists(data / "running"));
    }
    EXPECT_EQ(crash_reports(data), "");
  }
}

}  // namespace
