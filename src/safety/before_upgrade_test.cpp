#include "safety/before_upgrade.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "migrated_db.h"
#include "temp_dir.h"

namespace safety {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

class BeforeUpgradeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    conn_ = testing_support::open_migrated_db(dir_ / "lumvaro.db", testing_support::Journal::Wal);
    ASSERT_TRUE(conn_.exec("INSERT INTO orders (order_type, note) VALUES ('takeaway', 'Jain, no onion')"));
  }
  testing_support::TempDir dir_;
  db::Connection conn_;
};

// The copy lies beside the database under the time it was made, holds the
// last commit whole, and leaves no scratch file; a second copy in the same
// second, kept for other values, takes the next free name.
TEST_F(BeforeUpgradeTest, TheCopyLiesBesideTheDatabaseNamedByItsTime) {
  fs::path first;
  fs::path second;
  const std::regex named(R"(lumvaro-before-upgrade-(\d{8}-\d{6})(-2)?\.db)");
  std::smatch first_name;
  std::smatch second_name;
  // Two tries at the most to make both within one second.
  for (int tries = 0; tries < 2; ++tries) {
    std::error_code ec;
    for (const auto& file : {first, second}) fs::remove(file, ec);
    auto made = keep_copy_before_upgrade(conn_, "first values");
    ASSERT_TRUE(made) << made.error();
    first = *made;
    made = keep_copy_before_upgrade(conn_, "second values");
    ASSERT_TRUE(made) << made.error();
    second = *made;
    const std::string first_text = first.filename().string();
    const std::string second_text = second.filename().string();
    ASSERT_TRUE(std::regex_match(first_text, first_name, named)) << first;
    ASSERT_TRUE(std::regex_match(second_text, second_name, named)) << second;
    if (first_name[1] == second_name[1]) break;
  }
  EXPECT_EQ(first.parent_path(), dir_.path());
  EXPECT_EQ(first_name[2], "");
  if (first_name[1] == second_name[1]) {
    EXPECT_EQ(second_name[2], "-2");
  }

  auto copy = db::Connection::open_read_only(first);
  ASSERT_TRUE(copy) << copy.error();
  EXPECT_EQ(db::query_text(*copy, "SELECT note FROM orders").value_or("?"), "Jain, no onion");
  EXPECT_EQ(db::query_text(*copy, "PRAGMA integrity_check").value_or("?"), "ok");
  for (const std::string& name : names_in(dir_.path())) {
    EXPECT_FALSE(name.starts_with(".lumvaro-before-upgrade")) << name;
  }
}

// A copy that would leave the disk nearly full is not written: the till's
// next saves must not be the ones to find it full.
TEST_F(BeforeUpgradeTest, NoCopyWhereItWouldLeaveTheDiskNearlyFull) {
  const auto database = static_cast<std::uint64_t>(
      db::query_int64(conn_, "SELECT page_count * page_size FROM pragma_page_count(), pragma_page_size()").value());
  const auto names_before = names_in(dir_.path());

  const auto refused =
      keep_copy_before_upgrade(conn_, "values", [&](const fs::path&) { return database + kFreeSpaceKept - 1; });

  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().text, kNoRoomForUpgradeCopy);
  EXPECT_EQ(refused.error().cause, base::Cause::DiskFull);
  EXPECT_EQ(names_in(dir_.path()), names_before);

  const auto made =
      keep_copy_before_upgrade(conn_, "values", [&](const fs::path&) { return database + kFreeSpaceKept; });
  ASSERT_TRUE(made) << made.error();
  EXPECT_TRUE(fs::exists(*made));
}

// The copy an earlier upgrade kept is found in the folder it is looked for
// in, and only there: the start looks beside the database, the backup thread
// in the backup folder too. A name that is not such a copy's is not found.
TEST_F(BeforeUpgradeTest, AKeptCopyIsFoundInTheFolderItIsLookedForIn) {
  testing_support::TempDir backups;
  const std::string beside = "lumvaro-before-upgrade-20261216-101500.db";
  const std::string moved = "lumvaro-before-upgrade-20261216-101500-2.db";
  std::ofstream(dir_ / beside) << "a copy";
  std::ofstream(backups / moved) << "a copy";
  std::ofstream(dir_ / "lumvaro-2026-12-16.db") << "a backup";
  struct Case {
    fs::path folder;
    std::string name;
    std::optional<fs::path> found;
  };
  const Case cases[] = {
      {dir_.path(), beside, dir_ / beside},
      {dir_.path(), moved, std::nullopt},
      {backups.path(), moved, backups / moved},
      {backups.path(), beside, std::nullopt},
      {dir_.path(), "lumvaro-before-upgrade-20261215-101500.db", std::nullopt},
      {dir_.path(), "lumvaro-2026-12-16.db", std::nullopt},
      {backups.path(), "../" + dir_.path().filename().string() + "/" + beside, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(find_kept_copy(c.folder, c.name), c.found) << c.folder << " " << c.name;
}

}  // namespace
}  // namespace safety
