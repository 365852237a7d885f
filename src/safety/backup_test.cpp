#include "safety/backup.h"

#include <sys/stat.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <boost/asio/io_context.hpp>

#include <chrono>
#include <fstream>
#include <functional>
#include <future>
#include <regex>
#include <string>
#include <vector>

#include "command_db.h"
#include "db_files.h"
#include "core/schema.h"
#include "core/settings.h"
#include "gated_disk.h"
#include "migrated_db.h"
#include "safety/backup_commands.h"
#include "safety/cloud_backup.h"
#include "safety/temp_file.h"
#include "temp_dir.h"

namespace safety {
namespace {

namespace fs = std::filesystem;
using testing_support::ScopedEnv;
using testing_support::TempDir;

constexpr const char* kStamp = "20261016-220000";

std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

void touch(const fs::path& file) { std::ofstream(file) << "x"; }

unsigned mode_of(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

class BackupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // WAL like the program's own connection.
    conn_ = testing_support::open_migrated_db(dir_ / "lumvaro.db", testing_support::Journal::Wal);
    set("backup_dir", folder_.string());
    fs::create_directories(folder_);
  }

  void set(const char* key, const std::string& value) { ASSERT_TRUE(core::put_setting(conn_, key, value)); }
  std::string today() { return *db::query_text(conn_, "SELECT date('now','localtime')"); }

  TempDir dir_;
  fs::path folder_ = dir_ / "backups";
  ScopedEnv no_data_dir_{"LUMVARO_DATA_DIR", nullptr};
  db::Connection conn_;
};

TEST_F(BackupTest, CopyOpensWithTheSameRowsAndIsPrivate) {
  const fs::path nested = dir_ / "made" / "for" / "backups";
  set("backup_dir", nested.string());
  ASSERT_TRUE(
      conn_.exec("CREATE TABLE fixture_rows (id INTEGER PRIMARY KEY, name TEXT NOT NULL);"
                 "INSERT INTO fixture_rows (name) VALUES ('dal'), ('roti'), ('चहा');"
                 "PRAGMA synchronous = FULL;"));

  auto path = backup_now(conn_);
  ASSERT_TRUE(path) << path.error();
  // The copy is written without waiting for the disk; the till's own
  // connection still waits for it on every save.
  EXPECT_EQ(db::query_int64(conn_, "PRAGMA synchronous"), 2);

  EXPECT_EQ(fs::path(*path).parent_path(), nested);
  EXPECT_TRUE(std::regex_match(fs::path(*path).filename().string(), std::regex(R"(lumvaro-\d{8}-\d{6}\.db)"))) << *path;
  auto copy = db::Connection::open(*path);
  ASSERT_TRUE(copy);
  EXPECT_EQ(*db::query_text(*copy, "SELECT group_concat(name, ',') FROM (SELECT name FROM fixture_rows ORDER BY id)"),
            "dal,roti,चहा");
  // An older release judges the backup by its version first, and refuses a newer one as such.
  EXPECT_EQ(db::query_int64(*copy, "PRAGMA user_version").value_or(0), core::kSchemaVersion);
  EXPECT_EQ(mode_of(*path), 0600u);
  for (const fs::path& made : {dir_ / "made", dir_ / "made" / "for", nested}) EXPECT_EQ(mode_of(made), 0700u) << made;

  const std::string last = core::get_setting(conn_, "last_backup").value();
  EXPECT_TRUE(std::regex_match(last, std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)"))) << last;
  EXPECT_TRUE(last.starts_with(today())) << last;
}

TEST_F(BackupTest, SameSecondGetsCountedNames) {
  std::vector<std::string> got;
  for (int i = 0; i < 3; ++i) {
    auto path = backup_with_stamp(conn_, folder_, kStamp);
    ASSERT_TRUE(path) << path.error();
    got.push_back(fs::path(*path).filename().string());
  }
  EXPECT_EQ(got, (std::vector<std::string>{"lumvaro-20261016-220000.db", "lumvaro-20261016-220000-2.db",
                                           "lumvaro-20261016-220000-3.db"}));

  // A folder of the plain name is taken as well.
  fs::create_directories(folder_ / "lumvaro-20261017-080000.db");
  auto path = backup_with_stamp(conn_, folder_, "20261017-080000");
  ASSERT_TRUE(path);
  EXPECT_EQ(fs::path(*path).filename(), "lumvaro-20261017-080000-2.db");
}

TEST_F(BackupTest, FailedCopyLeavesNoFileAndKeepsLastBackup) {
  set("last_backup", "2026-10-15 08:00:00");
  ASSERT_TRUE(conn_.exec("BEGIN"));  // VACUUM refuses to run inside a transaction

  auto path = backup_with_stamp(conn_, folder_, kStamp);

  ASSERT_FALSE(path);
  EXPECT_EQ(path.error().text, "cannot VACUUM from within a transaction");
  EXPECT_TRUE(names_in(folder_).empty());
  ASSERT_TRUE(conn_.exec("ROLLBACK"));
  EXPECT_EQ(core::get_setting(conn_, "last_backup"), "2026-10-15 08:00:00");
}

TEST_F(BackupTest, BackupKeepSettingLimitsTheFolder) {
  for (const char* name :
       {"lumvaro-20261014-100000.db", "lumvaro-20261015-100000.db", "lumvaro-20261015-100000-2.db"}) {
    touch(folder_ / name);
  }
  set("backup_keep", "+2");

  ASSERT_TRUE(backup_with_stamp(conn_, folder_, kStamp));

  EXPECT_EQ(names_in(folder_),
            (std::vector<std::string>{"lumvaro-20261015-100000-2.db", "lumvaro-20261016-220000.db"}));
}

// What cut-off backups left goes before the next run's first backup, and
// nothing else: a scratch copy nobody holds with its journal, and a copy an
// earlier version was cut off writing under a backup's name. The newest backup then named is
// a whole one, and a backup whose WAL journal still held a commit keeps it.
TEST_F(BackupTest, AStartRemovesWhatCutOffBackupsLeftAndNothingElse) {
  const auto older = backup_with_stamp(conn_, folder_, "20261015-080000");
  const auto opened = backup_with_stamp(conn_, folder_, "20261016-080000");
  ASSERT_TRUE(older && opened);
  {
    // The owner looked into it with a tool that stopped before closing it.
    auto tool = db::Connection::open(*opened);
    ASSERT_TRUE(tool);
    ASSERT_TRUE(
        tool->exec("PRAGMA journal_mode = WAL; CREATE TABLE owner_notes (note TEXT);"
                   "INSERT INTO owner_notes (note) VALUES ('checked')"));
    tool->close_without_checkpoint();
  }
  ASSERT_TRUE(fs::exists(*opened + "-wal"));
  ASSERT_NO_FATAL_FAILURE(testing_support::make_cut_off_copy(folder_ / "lumvaro-20261017-080000.db"));
  for (const char* name : {".lumvaro-backup-a1B2c3.tmp", ".lumvaro-backup-a1B2c3.tmp-journal"}) touch(folder_ / name);
  const std::vector<std::string> owners = {"notes.txt", "picked by hand.db", "picked by hand.db-journal"};
  for (const auto& name : owners) touch(folder_ / name);
  auto writing = TempFile::create(folder_, kBackupScratch);
  ASSERT_TRUE(writing);

  remove_backup_leftovers(folder_);

  std::vector<std::string> want = owners;
  want.insert(want.end(), {fs::path(*older).filename().string(), fs::path(*opened).filename().string(),
                           writing->path().filename().string()});
  std::sort(want.begin(), want.end());
  EXPECT_EQ(names_in(folder_), want);
  EXPECT_EQ(newest_backup(folder_), fs::path(*opened));
  auto conn = db::Connection::open(*opened);
  ASSERT_TRUE(conn);
  EXPECT_EQ(db::query_text(*conn, "SELECT note FROM owner_notes"), "checked");
}

// The copy an upgrade keeps beside the database goes into the backup folder
// under its own name, where the restore list finds it and no prune takes
// it; whatever else lies in the data folder stays.
TEST_F(BackupTest, CopiesKeptBeforeAnUpgradeMoveIntoTheBackupFolder) {
  const fs::path data = dir_ / "data";
  struct Case {
    const char* name;
    std::vector<std::string> in_data;      // each written with its own name as its bytes
    std::vector<std::string> in_folder;    // already there, the same way
    std::vector<std::string> want_data;    // left in the data folder
    std::vector<std::string> want_folder;  // in the backup folder afterwards
  };
  const std::string copy = "lumvaro-before-upgrade-20261016-220000.db";
  const std::string second = "lumvaro-before-upgrade-20261016-220000-2.db";
  const std::vector<std::string> others = {"lumvaro.db", "lumvaro-20261016-220000.db", "lumvaro-before-upgrade-2026.db",
                                           "lumvaro-before-upgrade-20261016-220000.db.part"};
  const Case cases[] = {
      {"both copies of one second", {copy, second}, {}, {}, {copy, second}},
      {"nothing else of the data folder", others, {}, others, {}},
      {"moved before, cut off before the original went", {copy}, {copy}, {}, {copy}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(data);
    fs::remove_all(folder_);
    fs::create_directories(data);
    for (const auto& name : c.in_data) std::ofstream(data / name) << name;
    if (!c.in_folder.empty()) fs::create_directories(folder_);
    for (const auto& name : c.in_folder) std::ofstream(folder_ / name) << name;

    EXPECT_TRUE(move_before_upgrade_copies(data, folder_));

    auto want_data = c.want_data;
    std::sort(want_data.begin(), want_data.end());
    EXPECT_EQ(names_in(data), want_data);
    auto want_folder = c.want_folder;
    std::sort(want_folder.begin(), want_folder.end());
    EXPECT_EQ(fs::exists(folder_) ? names_in(folder_) : std::vector<std::string>{}, want_folder);
    for (const auto& name : c.want_folder) EXPECT_EQ(testing_support::file_bytes(folder_ / name), name);
  }

  // A different file under its name in the backup folder: the copy stays
  // where it is, whole, and the failure is told.
  fs::remove_all(data);
  fs::create_directories(data);
  std::ofstream(data / copy) << "before the upgrade";
  std::ofstream(folder_ / copy) << "something else";
  const auto refused = move_before_upgrade_copies(data, folder_);
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error().text.find(copy), std::string::npos) << refused.error();
  EXPECT_EQ(testing_support::file_bytes(data / copy), "before the upgrade");
  fs::remove(folder_ / copy);

  // Backups kept in the data folder itself: the copy is already there.
  EXPECT_TRUE(move_before_upgrade_copies(data, data));
  EXPECT_EQ(testing_support::file_bytes(data / copy), "before the upgrade");

  // In the backup folder, a backup with one kept never prunes it, and the
  // newest backup is still a backup.
  ASSERT_TRUE(move_before_upgrade_copies(data, folder_));
  set("backup_keep", "1");
  const auto made = backup_with_stamp(conn_, folder_, kStamp);
  ASSERT_TRUE(made) << made.error();
  EXPECT_EQ(names_in(folder_), (std::vector<std::string>{"lumvaro-20261016-220000.db", copy}));
  EXPECT_EQ(newest_backup(folder_), fs::path(*made));
  EXPECT_TRUE(is_before_upgrade_copy(copy));
  EXPECT_TRUE(is_before_upgrade_copy(second));
  EXPECT_FALSE(is_before_upgrade_copy("lumvaro-before-upgrade-20261016-220000-1.db"));
}

TEST(ParseBackupKeep, ReadsOnlyPlainUnsignedNumbers) {
  struct Case {
    std::string text;
    std::uint64_t want;
  };
  const Case cases[] = {
      {"30", 30},
      {"0", 1},
      {"1", 1},
      {"+7", 7},
      {"007", 7},
      {"abc", 30},
      {"", 30},
      {"-5", 30},
      {" 15", 30},
      {"15 ", 30},
      {"+", 30},
      {"++7", 30},
      {"1.5", 30},
      {"١٥", 30},
      {"18446744073709551615", 18446744073709551615u},
      {"18446744073709551616", 30},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_backup_keep(c.text), c.want) << '"' << c.text << '"';
}

// Names are relative to the case's folder; `just` is the file just written.
TEST(PruneBackups, DeletesOnlyTheOldestOwnBackups) {
  enum Kind { File, Folder, Link };
  struct Entry {
    std::string name;
    Kind kind = File;
  };
  struct Case {
    std::string label;
    std::vector<Entry> entries;
    std::uint64_t keep;
    std::string just;
    std::vector<std::string> want;
  };
  const std::string a = "lumvaro-20261016-220000", old = "lumvaro-20261015-080000", next = "lumvaro-20261017-090000";
  const Case cases[] = {
      {"the plain name is older than its -2", {{a + ".db"}, {a + "-2.db"}}, 1, a + "-2.db", {a + "-2.db"}},
      {"counters compare as numbers",
       {{a + ".db"}, {a + "-2.db"}, {a + "-10.db"}},
       2,
       a + "-10.db",
       {a + "-10.db", a + "-2.db"}},
      {"older stamps go first",
       {{old + "-3.db"}, {a + ".db"}, {a + "-2.db"}},
       2,
       a + "-2.db",
       {a + "-2.db", a + ".db"}},
      {"other names neither count nor go",
       {{old + ".db"},
        {a + ".db"},
        {"lumvaro-notes.txt"},
        {old + ".db.bak"},
        {old + "-1.db"},
        {old + "-02.db"},
        {old + "-.db"},
        {"Lumvaro-20261015-080000.db"},
        {"lumvaro-2026101-0800000.db"},
        {"lumvaro-2026101x-080000.db"}},
       1,
       a + ".db",
       {"Lumvaro-20261015-080000.db", "lumvaro-2026101-0800000.db", "lumvaro-2026101x-080000.db", old + "-.db",
        old + "-02.db", old + "-1.db", old + ".db.bak", a + ".db", "lumvaro-notes.txt"}},
      {"a folder named like a backup is not one",
       {{"lumvaro-20250101-000000.db", Folder}, {old + ".db"}, {a + ".db"}},
       2,
       a + ".db",
       {"lumvaro-20250101-000000.db", old + ".db", a + ".db"}},
      {"a link named like a backup is not one",
       {{"lumvaro-20250101-000000.db", Link}, {a + ".db"}},
       1,
       a + ".db",
       {"lumvaro-20250101-000000.db", a + ".db"}},
      {"the new copy stays when the clock went back",
       {{a + ".db"}, {next + ".db"}, {next + "-2.db"}},
       2,
       a + ".db",
       {next + "-2.db", a + ".db"}},
      {"fewer than keep: nothing goes", {{old + ".db"}, {a + ".db"}}, 30, a + ".db", {old + ".db", a + ".db"}},
      {"keep 0 keeps the new copy", {{old + ".db"}, {a + ".db"}}, 0, a + ".db", {a + ".db"}},
  };
  for (const auto& c : cases) {
    TempDir dir;
    const fs::path folder = dir / "backups";
    fs::create_directories(folder);
    touch(dir / "elsewhere.db");
    for (const auto& e : c.entries) {
      if (e.kind == File) touch(folder / e.name);
      if (e.kind == Folder) fs::create_directories(folder / e.name);
      if (e.kind == Link) fs::create_symlink(dir / "elsewhere.db", folder / e.name);
    }
    prune_backups(folder, c.keep, folder / c.just);
    auto want = c.want;
    std::sort(want.begin(), want.end());
    EXPECT_EQ(names_in(folder), want) << c.label;
    EXPECT_TRUE(fs::exists(dir / "elsewhere.db")) << c.label;
  }
}

TEST_F(BackupTest, FolderFollowsSettingThenDataDirThenDocuments) {
  struct Case {
    std::string label;
    const char* backup_dir;  // nullptr: no setting
    const char* data_dir;    // nullptr: unset
    bool home;
    const char* user_dirs;  // user-dirs.dirs content; nullptr: none
    std::string want;       // "{t}" is the test folder; an error text otherwise
  };
  const Case cases[] = {
      {"setting wins", "{t}/chosen", "{t}/data", true, nullptr, "{t}/chosen"},
      {"setting is trimmed", " \t{t}/chosen  ", "{t}/data", true, nullptr, "{t}/chosen"},
      {"blank setting: data dir", "   ", "{t}/data", true, nullptr, "{t}/data/backups"},
      {"no setting: data dir", nullptr, "{t}/data", true, nullptr, "{t}/data/backups"},
      {"data dir is used untrimmed", "", "{t}/data ", true, nullptr, "{t}/data /backups"},
      {"blank data dir: Documents", "", "  ", true, nullptr, "{t}/home/Documents/Lumvaro Backups"},
      {"no data dir: Documents", nullptr, nullptr, true, nullptr, "{t}/home/Documents/Lumvaro Backups"},
      {"Documents from user-dirs", "", nullptr, true, "XDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n",
       "{t}/home/Papers/Lumvaro Backups"},
      {"no home: unknown path", "", nullptr, false, nullptr, "unknown path"},
  };
  auto fill = [](std::string text, const fs::path& t) {
    for (auto at = text.find("{t}"); at != std::string::npos; at = text.find("{t}")) text.replace(at, 3, t.string());
    return text;
  };
  for (const auto& c : cases) {
    TempDir t;
    fs::create_directories(t / "config");
    if (c.user_dirs) std::ofstream(t / "config" / "user-dirs.dirs") << c.user_dirs;
    const std::string data_dir = c.data_dir ? fill(c.data_dir, t.path()) : "";
    const std::string home = (t / "home").string();
    ScopedEnv data_env("LUMVARO_DATA_DIR", c.data_dir ? data_dir.c_str() : nullptr);
    ScopedEnv home_env("HOME", c.home ? home.c_str() : nullptr);
    ScopedEnv config_env("XDG_CONFIG_HOME", (t / "config").c_str());
    if (c.backup_dir) {
      set("backup_dir", fill(c.backup_dir, t.path()));
    } else {
      ASSERT_TRUE(conn_.exec("DELETE FROM settings WHERE key = 'backup_dir'"));
    }

    auto folder = backup_folder(conn_);

    const std::string want = fill(c.want, t.path());
    if (want.starts_with('/')) {
      ASSERT_TRUE(folder) << c.label << ": " << folder.error();
      EXPECT_EQ(folder->string(), want) << c.label;
      EXPECT_TRUE(fs::is_directory(*folder)) << c.label;
    } else {
      ASSERT_FALSE(folder) << c.label;
      EXPECT_EQ(folder.error().text, want) << c.label;
    }
  }
}

// The screens name the folder the backups really go to: the program's own
// choice, asked of it, and nothing is made by asking.
class BackupFolderCommand : public testing_support::CommandDb {
 protected:
  BackupFolderCommand() : CommandDb({safety::backup_commands}) {}
};

TEST_F(BackupFolderCommand, NamesTheFolderTheBackupsGoTo) {
  const fs::path data = dir_ / "data";
  ScopedEnv data_env("LUMVARO_DATA_DIR", data.c_str());
  struct Case {
    const char* label;
    std::string setting;  // empty: none stored
    nlohmann::json args;
    fs::path want;
  };
  const Case cases[] = {
      {"no setting: the data folder's backups", "", nlohmann::json::object(), data / "backups"},
      {"the stored setting", (dir_ / "usb").string(), nlohmann::json::object(), dir_ / "usb"},
      {"another folder asked for", (dir_ / "usb").string(), {{"dir", (dir_ / "other").string()}}, dir_ / "other"},
      {"an empty folder asked for: where an empty setting sends them",
       (dir_ / "usb").string(),
       {{"dir", ""}},
       data / "backups"},
  };
  for (const auto& c : cases) {
    if (c.setting.empty()) {
      exec("DELETE FROM settings WHERE key = 'backup_dir'");
    } else {
      set_setting("backup_dir", c.setting);
    }
    const std::string answer = call("backup_folder", c.args);
    ASSERT_FALSE(answer.starts_with("error") || answer == "not registered") << c.label << ": " << answer;
    EXPECT_EQ(nlohmann::json::parse(answer).get<std::string>(), c.want.string()) << c.label;
    EXPECT_FALSE(fs::exists(c.want)) << c.label;
  }

  set_setting("backup_dir", (dir_ / "usb").string());
  const std::string copy = nlohmann::json::parse(call("backup_database")).get<std::string>();
  EXPECT_EQ(fs::path(copy).parent_path().string(), nlohmann::json::parse(call("backup_folder")).get<std::string>());
}

TEST_F(BackupTest, UnusableFolderNamesItself) {
  touch(dir_ / "a-file");
  set("backup_dir", (dir_ / "a-file").string());

  auto path = backup_now(conn_);

  ASSERT_FALSE(path);
  EXPECT_TRUE(path.error().text.starts_with("Backup folder " + (dir_ / "a-file").string() + " is not usable: "))
      << path.error();
}

TEST_F(BackupTest, AutoBackupRunsOncePerDayWhenSwitchedOn) {
  struct Case {
    std::string label;
    std::string auto_backup;
    std::string last_backup;  // "{today}" is replaced
    bool want_backup;
  };
  const Case cases[] = {
      {"never backed up", "1", "", true},
      {"backed up on an earlier day", "1", "2000-01-01 09:00:00", true},
      {"backed up today", "1", "{today} 09:00:00", false},
      {"switch with a trailing blank is off", "1 ", "", false},
      {"switched off", "0", "", false},
  };
  // The running program's state, on the same file.
  core::AppState state(testing_support::open_migrated_db(dir_ / "lumvaro.db", testing_support::Journal::Wal));
  for (const auto& c : cases) {
    fs::remove_all(folder_);
    set("auto_backup", c.auto_backup);
    std::string last = c.last_backup;
    if (last.starts_with("{today}")) last.replace(0, 7, today());
    set("last_backup", last);
    testing::internal::CaptureStderr();

    auto_backup_if_due(state);

    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << c.label;
    const bool made = fs::exists(folder_) && names_in(folder_).size() == 1;
    EXPECT_EQ(made, c.want_backup) << c.label;
    if (c.want_backup) {
      EXPECT_TRUE(core::get_setting(conn_, "last_backup").value().starts_with(today())) << c.label;
    } else {
      EXPECT_EQ(core::get_setting(conn_, "last_backup"), last) << c.label;
    }
  }
}

TEST_F(BackupTest, FailedAutoBackupGoesToStandardError) {
  touch(dir_ / "a-file");
  set("backup_dir", (dir_ / "a-file").string());
  set("last_backup", "");
  core::AppState state(testing_support::open_migrated_db(dir_ / "lumvaro.db", testing_support::Journal::Wal));
  testing::internal::CaptureStderr();

  auto_backup_if_due(state);

  const std::string printed = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(
      printed.starts_with("auto backup failed: Backup folder " + (dir_ / "a-file").string() + " is not usable: "))
      << printed;
  EXPECT_TRUE(printed.ends_with("\n"));
  EXPECT_EQ(core::get_setting(conn_, "last_backup"), "");
}

// The program's database (WAL, as it runs) on a disk whose writes to one
// place can be held: a backup going to a USB stick that has stalled.
class BackupBesideTheTill : public testing_support::CommandDb {
 protected:
  void SetUp() override {
    state_ = std::make_shared<core::AppState>(
        testing_support::open_migrated_db(dir_ / "lumvaro.db", testing_support::Journal::Wal));
    app_ = host::make_app("com.lumvaro.test");
    ASSERT_TRUE(app_.manage(state_));
    dispatcher_.add(backup_commands());
    fs::create_directories(folder_);
    set_setting("backup_dir", folder_.string());
    set_setting("account_key", "owner secret 42");
    exec(
        "DELETE FROM items; INSERT INTO items (category_id, name, price) "
        "VALUES ((SELECT MIN(id) FROM categories), 'Misal Pav', 9000)");
  }

  // Paths as SQLite opens them.
  std::string real(const fs::path& path) { return (fs::canonical(dir_.path()) / path).string(); }

  fs::path folder_ = dir_ / "backups";
  ScopedEnv no_data_dir_{"LUMVARO_DATA_DIR", nullptr};
  // Made before the database is opened, so that every connection goes through it.
  testing_support::GatedDisk disk_{""};
};

// The rows of the menu in a copy of the database.
std::string items_in(const fs::path& copy) {
  auto conn = db::Connection::open_read_only(copy);
  if (!conn) return conn.error().text;
  return db::query_text(*conn, "SELECT group_concat(name) FROM items").value_or("?");
}

// Each way the whole database is copied while the till runs: the copy has
// stalled part-way, and a save still goes through at once; the copy, let go,
// holds the last commit from before the save.
TEST_F(BackupBesideTheTill, ASaveIsAnsweredWhileTheCopyIsStalled) {
  struct Case {
    const char* name;
    std::string held;                  // where the copy is written
    std::function<std::string()> run;  // answers the copy's menu
  };
  const Case cases[] = {
      {"Backup now", real("backups/.lumvaro-backup-"),
       [&] {
         const std::string answer = call("backup_database");
         if (answer.starts_with("error")) return answer;
         return items_in(nlohmann::json::parse(answer).get<std::string>());
       }},
      {"the day's automatic backup", real("backups/.lumvaro-backup-"),
       [&] {
         set_setting("last_backup", "");
         auto_backup_if_due(*state_);
         auto newest = newest_backup(folder_);
         return newest ? items_in(*newest) : std::string("no backup");
       }},
      {"the cloud backup's copy", real("cloud-backup-"),
       [&] {
         const auto file = cloud_backup_file(*state_);
         if (!file) return file.error().text;
         host::Bytes unpacked;
         const auto opened = open_cloud_file(*file, "owner secret 42", [&](std::span<const std::uint8_t> piece) {
           unpacked.insert(unpacked.end(), piece.begin(), piece.end());
           return base::Status();
         });
         if (!opened) return opened.error().text;
         const fs::path copy = dir_ / "unpacked.db";
         std::ofstream(copy, std::ios::binary | std::ios::trunc)
             .write(reinterpret_cast<const char*>(unpacked.data()), static_cast<std::streamsize>(unpacked.size()));
         return items_in(copy);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    exec("UPDATE items SET name = 'Misal Pav'");
    disk_.set_prefix(c.held);
    disk_.shut();
    auto copied = std::async(std::launch::async, c.run);
    const bool stalled = disk_.wait_for_held_write(std::chrono::seconds(10));
    auto save = std::async(std::launch::async, [&] {
      auto locked = state_->lock();
      return locked->exec("UPDATE items SET name = 'Poha'");
    });
    const bool answered = save.wait_for(std::chrono::seconds(3)) == std::future_status::ready;
    disk_.open();

    EXPECT_TRUE(stalled) << "the copy never reached the disk";
    EXPECT_TRUE(answered) << "the save waited for the copy";
    EXPECT_TRUE(save.get());
    EXPECT_EQ(copied.get(), "Misal Pav");
    EXPECT_EQ(rows("SELECT name FROM items"), "Poha");
    // No snapshot outlives the copy: the journal empties into the file whole.
    EXPECT_EQ(rows("PRAGMA wal_checkpoint(TRUNCATE)"), "0|0|0");
  }
}

// "Backup now" beside a backup still being copied, with one backup kept: the
// second prunes the folder, but not the file the first is still writing.
TEST_F(BackupBesideTheTill, ABackupStillBeingWrittenIsNotPruned) {
  set_setting("backup_keep", "1");
  disk_.set_prefix(real("backups/.lumvaro-backup-"));
  disk_.shut();
  auto first = std::async(std::launch::async, [&] { return call("backup_database"); });
  ASSERT_TRUE(disk_.wait_for_held_write(std::chrono::seconds(10)));
  // Only the first file stays held.
  disk_.set_prefix(real(fs::path("backups") / names_in(folder_).front()));

  auto second = std::async(std::launch::async, [&] { return call("backup_database"); });
  const bool answered = second.wait_for(std::chrono::seconds(3)) == std::future_status::ready;
  disk_.open();

  EXPECT_TRUE(answered) << "the second backup waited for the first";
  const std::string first_answer = first.get();
  ASSERT_FALSE(first_answer.starts_with("error")) << first_answer;
  EXPECT_NE(second.get(), first_answer);
  const fs::path first_file = nlohmann::json::parse(first_answer).get<std::string>();
  EXPECT_EQ(items_in(first_file), "Misal Pav");
  EXPECT_EQ(names_in(folder_), std::vector<std::string>{first_file.filename().string()});
}

// The check runs once per period on the loop it is given, and not once more
// after it is stopped or after the loop has stopped.
TEST(BackupSchedule, ChecksOncePerPeriodUntilStopped) {
  boost::asio::io_context loop;
  int checks = 0;
  BackupSchedule schedule(loop.get_executor(), std::chrono::milliseconds(1), [&checks] { ++checks; });
  for (int i = 0; i < 3; ++i) loop.run_one();
  EXPECT_EQ(checks, 3);
  schedule.stop();
  loop.run();  // only the cancelled wait is left, and it ends at once
  EXPECT_EQ(checks, 3);
}

TEST(BackupSchedule, AFaultOfTheCheckEndsTheSchedule) {
  boost::asio::io_context loop;
  int checks = 0;
  BackupSchedule schedule(loop.get_executor(), std::chrono::milliseconds(1), [&checks] {
    ++checks;
    throw std::runtime_error("disk gone");
  });
  loop.run();  // returns once nothing is waiting any more
  EXPECT_EQ(checks, 1);
}

}  // namespace
}  // namespace safety
