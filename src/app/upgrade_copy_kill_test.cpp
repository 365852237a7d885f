// The start of an upgrade that keeps a copy of the file before it rewrites a
// row, cut off by kill -9 the moment before, and the moment after, the copy
// takes its name: the next start rewrites the row with one whole copy of the
// file kept in all, which its audit line names.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "core/db.h"
#include "headless_app.h"
#include "migrated_db.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;
using testing_support::HeadlessProcess;
using testing_support::TempDir;

constexpr const char* kCopyPrefix = "lumvaro-before-upgrade-";

// The copies kept before an upgrade, beside the database and in the backup folder.
std::vector<fs::path> copies_in(const fs::path& data) {
  std::vector<fs::path> found;
  for (const fs::path& folder : {data, data / "backups"}) {
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
      if (it->path().filename().string().starts_with(kCopyPrefix)) found.push_back(it->path());
    }
  }
  std::sort(found.begin(), found.end());
  return found;
}

std::int64_t note_length(const fs::path& file) {
  auto conn = db::Connection::open_read_only(file);
  if (!conn) return -1;
  return db::query_int64(*conn, "SELECT length(note) FROM orders WHERE id = 1").value_or(-1);
}

TEST(UpgradeCopyKill, AStartKilledAsItsCopyTakesItsNameLeavesOneCopyInAll) {
  const fs::path killer = HeadlessProcess::binary_from_env().parent_path() / "liblumvaro_kill_at_naming.so";
  ASSERT_TRUE(fs::exists(killer)) << killer;
  for (const std::string when : {"before", "after"}) {
    SCOPED_TRACE("killed " + when + " the copy took its name");
    TempDir dir;
    TempDir home;
    const fs::path data = dir / "data";
    fs::create_directories(data);
    {
      // An order note longer than the rule, as a release before the rules let through.
      auto conn = testing_support::open_migrated_db(data / "lumvaro.db");
      testing_support::as_release_before_rules(conn);
      ASSERT_TRUE(conn.exec("INSERT INTO orders (order_type, note) VALUES ('takeaway', printf('%.*c', 820, 'n'))"));
    }
    const std::map<std::string, std::string> env = {{"HOME", home.path().string()}};

    HeadlessProcess killed;
    std::map<std::string, std::string> kill_env = env;
    kill_env["LD_PRELOAD"] = killer.string();
    kill_env["LUMVARO_TEST_KILL_AT_NAMING"] = kCopyPrefix;
    kill_env["LUMVARO_TEST_KILL_WHEN"] = when;
    ASSERT_FALSE(killed.start(HeadlessProcess::binary_from_env(), data, kill_env));
    EXPECT_EQ(killed.exit_status(), 128 + 9);
    EXPECT_EQ(copies_in(data).size(), when == "after" ? 1u : 0u) << "the kill came at another moment";

    HeadlessProcess next;
    auto started = next.start(HeadlessProcess::binary_from_env(), data, env);
    ASSERT_TRUE(started) << started.error();
    EXPECT_EQ(next.terminate(), 0);

    const std::vector<fs::path> copies = copies_in(data);
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(note_length(copies[0]), 820) << "the copy holds the file as it was";
    EXPECT_EQ(note_length(data / "lumvaro.db"), 500);
    auto conn = db::Connection::open_read_only(data / "lumvaro.db");
    ASSERT_TRUE(conn) << conn.error();
    EXPECT_EQ(db::query_text(*conn, "SELECT detail FROM audit_log WHERE action = 'value_changed_to_fit'").value_or(""),
              "orders row 1, column note; the value before is in " + copies[0].filename().string());
    // The record names that copy as named, whichever start gave it its name:
    // once the backup thread moves the copy away, a record still waiting for
    // the name would count it as never made.
    std::ifstream record(data / ".lumvaro-upgrade-copy-record");
    std::string digest;
    std::string name;
    std::string rest;
    ASSERT_TRUE(std::getline(record, digest) && std::getline(record, name));
    EXPECT_EQ(name, copies[0].filename().string());
    EXPECT_FALSE(std::getline(record, rest)) << rest;
    // No scratch copy is left behind either.
    for (const auto& entry : fs::directory_iterator(data)) {
      EXPECT_FALSE(entry.path().filename().string().starts_with(".lumvaro-before-upgrade")) << entry.path().filename();
    }
  }
}

}  // namespace
