/*
 * Checks which files the backup list offers, in what order, and how folders that fail are told.
 * The tests lay out real files in a temporary folder with fixed modification times, so the order
 * never depends on how fast they were written. One test calls `backup_entries` directly; the
 * others go through `list_backups` with a configured folder and a data folder, without an
 * application state. Results are read back from the JSON, as whole text where the key order and
 * the extra row matter.
 */
#include "safety/backup_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "temp_dir.h"

namespace safety {
namespace {

namespace fs = std::filesystem;

// The stream is a temporary and closes at the end of its statement, before the time is set; a
// later write or close could move the time again.
void write_at(const fs::path& file, std::string_view bytes, std::int64_t unix_seconds) {
  std::ofstream(file, std::ios::binary) << bytes;
  const auto when = std::chrono::file_clock::from_sys(std::chrono::sys_seconds(std::chrono::seconds(unix_seconds)));
  fs::last_write_time(file, when);
}

// The three files that must be left out carry the latest time, 1790000900, so any of them let in
// by mistake would head the list.
TEST(BackupListTest, ListsDbFilesOfBothFoldersNewestFirst) {
  testing_support::TempDir dir;
  const fs::path folder = dir / "backups";
  const fs::path documents = dir / "Lumvaro Backups";
  fs::create_directories(folder);
  fs::create_directories(documents);
  write_at(folder / "lumvaro-20261001-090000.db", "aa", 1790000000);
  write_at(folder / "picked by hand.db", "bbb", 1790000500);
  write_at(folder / "UPPER.DB", "c", 1790000900);  // not lower case
  write_at(folder / ".db", "c", 1790000900);       // no extension at all
  write_at(folder / "notes.txt", "c", 1790000900);
  write_at(documents / "from-documents.db", "dddd", 1790000500);  // same time: found later, listed later
  write_at(documents / "before-1970.db", "", -5);

  // The missing third folder must add neither an entry nor an unreadable row.
  const auto listing = backup_entries({folder, documents, dir / "missing"});

  const std::string f = folder.string();
  const std::string d = documents.string();
  // The two files of 1790000500 come first, in folder order, then the one of 1790000000, and last
  // the one set to -5, shown as 0.
  EXPECT_EQ(backup_listing_json(listing),
            R"([{"path":")" + f + R"(/picked by hand.db","name":"picked by hand.db","size":3,"modified":1790000500},)" +
                R"({"path":")" + d +
                R"(/from-documents.db","name":"from-documents.db","size":4,"modified":1790000500},)" + R"({"path":")" +
                f +
                R"(/lumvaro-20261001-090000.db","name":"lumvaro-20261001-090000.db","size":2,"modified":1790000000},)" +
                R"({"path":")" + d + R"(/before-1970.db","name":"before-1970.db","size":0,"modified":0}])");
}

// Points the home and configuration folders into the temporary one, so that the Documents folder
// is found there and not in the real home. `home` is declared first because the members after it
// are built from its path.
class ListBackups : public ::testing::Test {
 protected:
  testing_support::TempDir home;
  testing_support::ScopedEnv home_env{"HOME", home.path().c_str()};
  testing_support::ScopedEnv config_env{"XDG_CONFIG_HOME", (home / "config").c_str()};
  const fs::path default_folder = home / "Documents" / "Lumvaro Backups";
};

// The default folder named in another spelling is the same folder: each of
// its files is listed once.
TEST_F(ListBackups, TheDefaultFolderInAnotherSpellingIsListedOnce) {
  // The folder exists, so each spelling below resolves on disk and `same_folder` settles it by
  // `fs::equivalent`, without falling back to comparing text.
  fs::create_directories(default_folder);
  write_at(default_folder / "lumvaro-20261001-090000.db", "aa", 1790000000);
  fs::create_directory_symlink(default_folder, home / "link");
  const std::string documents = (home / "Documents").string();
  struct Case {
    const char* name;
    std::string configured;
  } cases[] = {
      {"as it is", default_folder.string()},
      {"trailing slash", default_folder.string() + "/"},
      {"two trailing slashes", default_folder.string() + "//"},
      {"./ inside", documents + "/./Lumvaro Backups"},
      {"double slash inside", documents + "//Lumvaro Backups"},
      {"../ inside", documents + "/../Documents/Lumvaro Backups"},
      {"symbolic link", (home / "link").string()},
      {"symbolic link, trailing slash", (home / "link").string() + "/"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // An empty data folder means no folder beside the database is scanned.
    auto listed = list_backups(c.configured, {});
    ASSERT_TRUE(listed) << listed.error();
    std::vector<std::string> names;
    for (const auto& row : nlohmann::json::parse(listed->text)) names.push_back(row["name"]);
    EXPECT_EQ(names, std::vector<std::string>{"lumvaro-20261001-090000.db"}) << listed->text;
  }
}

// A backup folder that cannot be made is named, and the default folder's
// backups are still listed.
TEST_F(ListBackups, AnUnusableBackupFolderIsNamedAndTheDefaultStillListed) {
  fs::create_directories(default_folder);
  write_at(default_folder / "lumvaro-20261001-090000.db", "aa", 1790000000);
  std::ofstream(home / "a file") << "x";
  // The path leads through a regular file, so the folder cannot be created whatever the
  // permissions are.
  const fs::path unusable = home / "a file" / "backups";

  auto listed = list_backups(unusable.string(), {});
  ASSERT_TRUE(listed) << listed.error();
  EXPECT_EQ(listed->text, R"([{"path":")" + (default_folder / "lumvaro-20261001-090000.db").string() +
                              R"(","name":"lumvaro-20261001-090000.db","size":2,"modified":1790000000},)" +
                              R"({"path":")" + unusable.string() +
                              R"(","name":"","size":0,"modified":0,"unreadable":true}])");
}

// A copy an upgrade kept that the backup thread could not move (the backup
// drive full or gone) stays beside the database, and is offered from there;
// nothing else beside the database is. Where the backups are kept in the data
// folder itself, it is listed once.
TEST_F(ListBackups, TheCopiesAnUpgradeKeptBesideTheDatabaseAreOffered) {
  const fs::path data = home / "data";
  const fs::path folder = home / "backups";
  fs::create_directories(data);
  fs::create_directories(folder);
  const std::string kept = "lumvaro-before-upgrade-20261016-220000.db";
  write_at(folder / "lumvaro-20261001-090000.db", "aa", 1790000000);
  write_at(data / kept, "kept", 1790000500);
  // This file and the two below are newer than the kept copy and end in ".db", so only the check
  // of the name keeps them off the list.
  write_at(data / "lumvaro.db", "live", 1790000900);
  write_at(data / "lumvaro-before-upgrade-2026.db", "not ours", 1790000900);
  write_at(data / "restore-a1B2c3.db", "scratch", 1790000900);

  // Answers the listed paths in order. It uses EXPECT and an `if` because ASSERT cannot be used in
  // a function that returns a value.
  const auto names = [](const base::Result<core::RawJson>& listed) {
    std::vector<std::string> found;
    EXPECT_TRUE(listed) << listed.error();
    if (listed) {
      for (const auto& row : nlohmann::json::parse(listed->text)) found.push_back(row["path"]);
    }
    return found;
  };
  // The kept copy comes first because it is newer, 1790000500 against 1790000000, although its
  // folder is scanned last.
  EXPECT_EQ(names(list_backups(folder.string(), data)),
            (std::vector<std::string>{(data / kept).string(), (folder / "lumvaro-20261001-090000.db").string()}));
  // As the backup folder itself, the data folder is listed with all its `.db` files, so only the
  // number of times the kept copy appears is checked.
  const auto in_data = names(list_backups(data.string(), data));
  EXPECT_EQ(std::count(in_data.begin(), in_data.end(), (data / kept).string()), 1) << nlohmann::json(in_data).dump();
}

}  // namespace
}  // namespace safety
