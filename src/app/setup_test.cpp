/*
 * Exercises start-up and clean exit on temporary folders and small databases, mostly as tables of
 * cases that build a file, call the function and compare what it left. The port, crash-report and
 * marker tests use an in-memory database with two tables, and read results back from the telemetry
 * queue. The open_database tests prepare a real file, note its bytes or values, close their own
 * connection, then open it as a start would. They check both the answer and the disk: a refused
 * file must keep its bytes, and an upgraded one must have its copy. The last test follows a save
 * through the exit event into the database file.
 */
#include "app/setup.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "core/app_state.h"
#include "core/schema.h"
#include "core/settings.h"
#include "db_files.h"
#include "migrated_db.h"
#include "safety/backup.h"
#include "safety/before_upgrade.h"
#include "temp_dir.h"

namespace app {
namespace {

namespace fs = std::filesystem;
using testing_support::ScopedEnv;
using testing_support::TempDir;

// Holds just the settings and telemetry_queue tables, enough for the functions tested on it
// without a full migration. An in-memory database belongs to its connection, so a case that calls
// this again starts with no rows.
db::Connection settings_db() {
  auto conn = *db::Connection::open(":memory:");
  EXPECT_TRUE(
      conn.exec("CREATE TABLE settings (key TEXT PRIMARY KEY, value TEXT NOT NULL);"
                "CREATE TABLE telemetry_queue (id INTEGER PRIMARY KEY AUTOINCREMENT, payload TEXT NOT NULL,"
                " created_at TEXT NOT NULL DEFAULT (datetime('now','localtime')));"));
  return conn;
}

// Reads the payloads by ascending id, which AUTOINCREMENT hands out in order of insertion, so the
// result is the order of queueing.
std::vector<std::string> queued(db::Connection& conn) {
  std::vector<std::string> out;
  auto stmt = *conn.prepare("SELECT payload FROM telemetry_queue ORDER BY id");
  while (*stmt.step()) out.push_back(*stmt.get_text(0));
  return out;
}

// Binary mode writes the bytes as given, which the cases with invalid UTF-8 rely on. The temporary
// stream closes at the end of the statement, so the file is complete on return. The folder must
// already exist.
void write_file(const fs::path& path, std::string_view bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// Separates a port that is valid from one that falls back: "65535" is the largest 16-bit number
// and is kept, "65536" is one past it and gives 8787, and "0" is a number in range, so it stays 0.
// Blanks are not trimmed in either setting, so " 9000" falls back and " 1" leaves the service off.
TEST(LanSwitch, OnlyTheTextOneStartsTheService) {
  struct Case {
    const char* enabled;
    const char* port;  // nullptr: no row
    std::optional<std::uint16_t> want;
  } cases[] = {
      {"1", "8787", 8787},
      {"1", "+9100", 9100},
      {"1", "08787", 8787},
      {"1", "65535", 65535},
      {"1", "0", 0},
      {"1", "65536", 8787},
      {"1", "-1", 8787},
      {"1", " 9000", 8787},
      {"1", "9000 ", 8787},
      {"1", "90a0", 8787},
      {"1", "+", 8787},
      {"1", "", 8787},
      {"1", nullptr, 8787},
      {"1", "++80", 8787},
      {"0", "9000", std::nullopt},
      {"", "9000", std::nullopt},
      {" 1", "9000", std::nullopt},
      {"01", "9000", std::nullopt},
      {"true", "9000", std::nullopt},
  };
  for (const auto& c : cases) {
    // A new database per case keeps a lan_port row of the case before from answering for the case
    // that has none.
    auto conn = settings_db();
    ASSERT_TRUE(core::put_setting(conn, "lan_enabled", c.enabled));
    if (c.port) {
      ASSERT_TRUE(core::put_setting(conn, "lan_port", c.port));
    }
    EXPECT_EQ(lan_port_to_start(conn).value(), c.want)
        << "'" << c.enabled << "' '" << (c.port ? c.port : "(none)") << "'";
  }
}

TEST(DataDir, EnvironmentVariableWhenNotBlankElseAppDataDir) {
  TempDir home;
  // Puts the application data directory under the temporary folder, so the fallback is a path the
  // test can predict and not the user's own.
  ScopedEnv xdg("XDG_DATA_HOME", home.path().c_str());
  auto app = host::make_app("com.lumvaro.pos");
  const fs::path fallback = home.path() / "com.lumvaro.pos";
  struct Case {
    const char* value;  // nullptr: unset
    fs::path want;
  } cases[] = {
      {nullptr, fallback},
      {"", fallback},
      {"   \t", fallback},
      {"/srv/lumvaro", "/srv/lumvaro"},
      {"  /srv/lumvaro  ", "  /srv/lumvaro  "},  // used with its blanks
      {"\xFF/bad", fallback},                    // not valid Unicode
  };
  for (const auto& c : cases) {
    ScopedEnv env("LUMVARO_DATA_DIR", c.value);
    EXPECT_EQ(*resolve_data_dir(app), c.want) << (c.value ? c.value : "(unset)");
  }
}

// The content decides, not the name: number.txt is queued because 42 is valid JSON, while
// not-json.json is not. The blanks and line break around 42 must survive, so the text is queued as
// read and not written anew from the parsed value.
TEST(CrashImport, QueuesEveryJsonFileUnchangedAndDeletesEveryFile) {
  TempDir dir;
  const fs::path reports = dir / "crash-reports";
  fs::create_directories(reports / "sub");
  struct File {
    const char* name;
    std::string text;
    bool queued;
  } files[] = {
      {"crash-1.json", R"({"kind":"crash","message":"x"})", true},
      {"array.json", "[1, 2]", true},
      {"number.txt", "  42\n", true},
      {"not-json.json", "hello", false},
      {"truncated.json", R"({"kind":"cra)", false},
      {"latin1.json", "\"caf\xE9\"", false},  // not UTF-8
  };
  for (const auto& f : files) write_file(reports / f.name, f.text);
  auto conn = settings_db();
  import_crash_reports(conn, reports);

  auto rows = queued(conn);
  // A folder is listed in no promised order, so both sides are sorted before they are compared.
  std::sort(rows.begin(), rows.end());
  std::vector<std::string> want;
  for (const auto& f : files) {
    if (f.queued) want.push_back(f.text);
  }
  std::sort(want.begin(), want.end());
  EXPECT_EQ(rows, want);
  // Covers the files that were not queued too: one left behind would be read again at the next
  // start.
  for (const auto& f : files) EXPECT_FALSE(fs::exists(reports / f.name)) << f.name;
  EXPECT_TRUE(fs::is_directory(reports / "sub"));  // folders stay
}

TEST(CrashImport, AReportThatCannotBeQueuedIsToldOnStandardError) {
  TempDir dir;
  const fs::path reports = dir / "crash-reports";
  fs::create_directories(reports);
  write_file(reports / "crash-1.json", R"({"kind":"crash"})");
  auto conn = settings_db();
  // The trigger makes the insert into the queue fail with a known text, which must come out at the
  // end of the line on standard error.
  ASSERT_TRUE(
      conn.exec("CREATE TRIGGER refuse BEFORE INSERT ON telemetry_queue "
                "BEGIN SELECT RAISE(ABORT, 'disk full'); END"));
  ::testing::internal::CaptureStderr();
  import_crash_reports(conn, reports);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            fmt::format("The crash report {} could not be queued: disk full\n", (reports / "crash-1.json").string()));
  // The file goes even though its report was not queued, so the line on standard error is what
  // remains of it.
  EXPECT_FALSE(fs::exists(reports / "crash-1.json"));
}

TEST(CrashImport, MissingFolderIsNoError) {
  TempDir dir;
  auto conn = settings_db();
  import_crash_reports(conn, dir / "crash-reports");
  EXPECT_TRUE(queued(conn).empty());
}

// The marker's presence brings the notice, not its content: an empty marker still queues one, with
// an empty previousStart. Blanks around the text are trimmed, so "  1760630400\n" is told as
// "1760630400".
TEST(UncleanExit, MarkerTextBecomesPreviousStart) {
  struct Case {
    std::optional<std::string> marker;          // nullopt: no file
    std::optional<std::string> previous_start;  // nullopt: no notice
  } cases[] = {
      {std::nullopt, std::nullopt}, {"1760630400", "1760630400"}, {"  1760630400\n", "1760630400"}, {"", ""},
      {"\xFF\xFE", std::nullopt},  // not UTF-8: no notice
  };
  for (const auto& c : cases) {
    TempDir dir;
    if (c.marker) write_file(dir / "running", *c.marker);
    auto conn = settings_db();
    check_unclean_exit(conn, dir.path());
    auto rows = queued(conn);
    // Asks whether a notice is expected, not whether its text is empty; the empty marker's case
    // goes on to the checks below.
    if (!c.previous_start) {
      EXPECT_TRUE(rows.empty());
      continue;
    }
    ASSERT_EQ(rows.size(), 1u);
    auto payload = nlohmann::json::parse(rows[0]);
    EXPECT_EQ(payload["kind"], "unclean_exit");
    EXPECT_EQ(payload["message"], "Lumvaro did not close normally last time");
    EXPECT_EQ(payload["stack"], "");
    // Compares the whole context object, so an extra key would fail as well as a wrong value.
    EXPECT_EQ(payload["context"], nlohmann::json({{"previousStart", *c.previous_start}}));
  }
}

// SQLite's own message for a corrupt file; the sentence to the owner repeats it in brackets.
constexpr std::string_view kMalformed = "database disk image is malformed";

// Builds the expected sentence for both the direct test and the open_database test, so the wording
// is held in one place. `where_to_go` is the closing sentence about the backup.
std::string damaged_start(const fs::path& file, std::string_view damage, std::string_view where_to_go) {
  return fmt::format(
      "The database file {} is damaged ({}), so Lumvaro cannot start. The file has been left as it is. {}",
      file.string(), damage, where_to_go);
}

// Backups are ranked by the time in the name, then by the counter as a number: for
// 20250102-090000, "-10" beats "-2" and the name without a counter, though as text "-10" would
// sort before "-2". The "-99" of an earlier day loses. Names with a counter of "-1" or "-01" do
// not count, nor does a folder with a backup's name.
TEST(DamagedDatabase, SentenceNamesTheNewestBackupAndItsFolder) {
  struct Case {
    const char* name;
    std::vector<std::string> backups;       // in the folder the sentence names; "x/" makes a folder
    bool owner_folder;                      // `backup_dir` names a folder of the owner's, readable from the file
    std::string want;                       // {} stands for the folder
    std::vector<std::string> cut_off = {};  // copies cut off part-way under a backup's name
  } cases[] = {
      {"no folder", {}, false, "No backup was found in {}."},
      {"no backup among other files",
       {"notes.txt", "lumvaro-2025.db", "lumvaro-20250102-090000-01.db", "lumvaro-20250102-090000.db.part",
        "lumvaro-20250102-090000-1.db", "lumvaro-20250103-090000.db/"},
       false,
       "No backup was found in {}."},
      {"newest by time, then by counter",
       {"lumvaro-20241231-120000-99.db", "lumvaro-20250102-090000-10.db", "lumvaro-20250101-235959.db",
        "lumvaro-20250102-090000.db", "lumvaro-20250102-090000-2.db", "lumvaro-20991231-000000.db/", "notes.txt"},
       false,
       "Your newest backup is lumvaro-20250102-090000-10.db in {}."},
      {"the owner's folder",
       {"lumvaro-20250101-080000.db"},
       true,
       "Your newest backup is lumvaro-20250101-080000.db in {}."},
      {"a copy cut off part-way is no backup",
       {"lumvaro-20250101-080000.db", ".lumvaro-backup-a1B2c3.tmp", ".lumvaro-backup-a1B2c3.tmp-journal"},
       false,
       "Your newest backup is lumvaro-20250101-080000.db in {}.",
       {"lumvaro-20250102-090000.db"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir data;
    TempDir owner;
    ScopedEnv env("LUMVARO_DATA_DIR", data.path().c_str());
    const fs::path file = data / "lumvaro.db";
    const fs::path folder = c.owner_folder ? owner / "usb backups" : data / "backups";
    // The owner's folder is a setting inside the database, so this case needs a file that can be
    // read; the damage is only what the caller passes in. The blanks stored around the path must
    // be gone from the sentence.
    if (c.owner_folder) {
      ASSERT_NO_FATAL_FAILURE(testing_support::make_lumvaro_db(file));
      auto conn = *db::Connection::open(file);
      ASSERT_TRUE(core::put_setting(conn, "backup_dir", "  " + folder.string() + " "));
    } else {
      // Plain text in place of a database: no setting can be read from it, so the search falls to
      // the backups folder beside the file.
      write_file(file, std::string(600, 't'));
    }
    // The folder is made only when there is something to put in it, so the case without backups
    // starts with no folder and can show that the search makes none.
    for (const auto& name : c.backups) {
      fs::create_directories(folder);
      if (name.ends_with('/')) {
        fs::create_directories(folder / name);
      } else {
        write_file(folder / name, "backup");
      }
    }
    // The cut-off copy bears a later time than the whole backup, so a choice by name alone would
    // name the wrong file.
    for (const auto& name : c.cut_off) ASSERT_NO_FATAL_FAILURE(testing_support::make_cut_off_copy(folder / name));
    // The pattern comes from the table at run time, and fmt checks format strings while compiling
    // unless they are wrapped in fmt::runtime.
    const std::string want = fmt::format(fmt::runtime(c.want), folder.string());
    EXPECT_EQ(damaged_database_sentence(file, kMalformed), damaged_start(file, kMalformed, want));
    EXPECT_EQ(fs::exists(folder), !c.backups.empty());  // looking creates nothing
  }
}

// Sound and new files must open in WAL mode with the settings filled in; damaged ones must be
// refused with their bytes unchanged. The files in rollback mode matter because opening switches
// the journal mode, which writes to the file.
TEST(OpenDatabase, DamagedFileIsRefusedAndLeftAsItIs) {
  struct Case {
    const char* name;
    void (*make)(const fs::path&);
    std::optional<std::string_view> damage;  // nullopt: opens
  } cases[] = {
      {"new", [](const fs::path&) {}, std::nullopt},
      {"sound", testing_support::make_lumvaro_db, std::nullopt},
      {"sound copy in rollback mode",
       [](const fs::path& f) {
         // VACUUM INTO writes a fresh database to the given path, so the sound file is first made
         // under another name and then copied from there.
         testing_support::make_lumvaro_db(f.string() + ".source");
         auto conn = *db::Connection::open(f.string() + ".source");
         ASSERT_TRUE(db::execute(conn, "VACUUM INTO ?1", f.string()));
       },
       std::nullopt},
      {"garbled pages with saves in the journal", testing_support::make_damaged_db_with_journal, kMalformed},
      // Switching this one to WAL would rewrite its header before the
      // damage shows.
      {"garbled rows in rollback mode", testing_support::make_damaged_rollback_db, kMalformed},
      {"not a database", [](const fs::path& f) { write_file(f, std::string(600, 't')); }, "file is not a database"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir data;
    ScopedEnv env("LUMVARO_DATA_DIR", data.path().c_str());
    fs::create_directories(data / "backups");
    // One backup by name is enough for the sentence to point at; its content is not a database.
    write_file(data / "backups" / "lumvaro-20250102-090000.db", "backup");
    const fs::path file = data / "lumvaro.db";
    ASSERT_NO_FATAL_FAILURE(c.make(file));
    // Taken after the file is made and before it is opened. The journal is noted as well, since a
    // checkpoint would move its pages into the main file and change both.
    const std::string before = testing_support::file_bytes(file);
    const std::string journal_before = testing_support::file_bytes(file.string() + "-wal");

    auto opened = open_database(file);
    if (!c.damage) {
      ASSERT_TRUE(opened) << opened.error();
      EXPECT_EQ(*db::query_text(*opened, "PRAGMA journal_mode"), "wal");
      EXPECT_EQ(core::get_setting(*opened, "restaurant_name"), "Lumvaro Restaurant");
      continue;
    }
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error().text, damaged_start(file, *c.damage,
                                                 fmt::format("Your newest backup is lumvaro-20250102-090000.db in {}.",
                                                             (data / "backups").string())));
    // Compared inside EXPECT_TRUE so that a failure prints the short message and not the bytes of
    // two databases.
    EXPECT_TRUE(testing_support::file_bytes(file) == before) << "the damaged file was written to";
    EXPECT_TRUE(testing_support::file_bytes(file.string() + "-wal") == journal_before);
  }
}

// A file that a newer release upgraded (its schema version past ours) is
// refused with a sentence that says to install that version again, and left
// exactly as it is, its journal too: no switch of journal mode, no upgrade
// step, no copy kept, no setting written. A newer release of our own runs in
// WAL mode; it may have been closed or cut off with saves in the journal.
TEST(OpenDatabase, ANewerReleasesFileIsRefusedAndLeftAsItIs) {
  // One above our own version is the lowest number that must be refused, so the limit itself is
  // tested.
  const std::string newer = fmt::format("PRAGMA user_version = {};", core::kSchemaVersion + 1);
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> make;
  };
  const Case cases[] = {
      {"closed, every save in the file",
       [&](const fs::path& f) {
         testing_support::make_lumvaro_db(f);
         auto conn = *db::Connection::open(f);
         ASSERT_TRUE(conn.exec(newer));
         // Moves the journal's saves into the main file, so the newer version number can be read
         // there without a journal.
         ASSERT_TRUE(conn.checkpoint_and_close());
       }},
      {"cut off, its last saves and its version still in the journal",
       [&](const fs::path& f) {
         testing_support::make_lumvaro_db(f);
         auto conn = *db::Connection::open(f);
         ASSERT_TRUE(conn.exec(newer));
         ASSERT_TRUE(core::put_setting(conn, "restaurant_name", "Hotel Surya"));
         // Leaves the version and the name in the journal, as a power cut would. Whoever reads the
         // main file alone would miss that a newer release made it; the size check below proves
         // that the case is really set up.
         conn.close_without_checkpoint();
         ASSERT_GT(fs::file_size(f.string() + "-wal"), 0u);
       }},
      {"in rollback mode, with values an upgrade of ours would rewrite",
       [&](const fs::path& f) {
         auto conn = testing_support::open_migrated_db(f);
         // The rules' triggers would refuse a note of 820 characters, so they are dropped first.
         // The long note gives an upgrade something to rewrite, which would show in the bytes if
         // the refusal came too late.
         testing_support::drop_rule_triggers(conn);
         ASSERT_TRUE(conn.exec("INSERT INTO orders (order_type, note) VALUES ('takeaway', printf('%.*c', 820, 'n'))"));
         ASSERT_TRUE(conn.exec(newer));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir data;
    const fs::path file = data / "lumvaro.db";
    ASSERT_NO_FATAL_FAILURE(c.make(file));
    const std::string before = testing_support::file_bytes(file);
    const std::string journal_before = testing_support::file_bytes(file.string() + "-wal");
    const auto names = [&] {
      std::vector<std::string> found;
      for (const auto& entry : fs::directory_iterator(data.path())) found.push_back(entry.path().filename().string());
      // set_difference below needs both lists sorted, and a folder is listed in no promised order.
      std::sort(found.begin(), found.end());
      return found;
    };
    const std::vector<std::string> names_before = names();

    auto opened = open_database(file);
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error().text,
              fmt::format("The database file {} was made by a newer version of Lumvaro, so this version cannot "
                          "start. The file has been left as it is. Install the newer version of Lumvaro again, then "
                          "start it.",
                          file.string()));
    EXPECT_TRUE(testing_support::file_bytes(file) == before) << "the newer release's file was written to";
    EXPECT_TRUE(testing_support::file_bytes(file.string() + "-wal") == journal_before);
    // Reading it may leave SQLite's empty journal and its index beside it;
    // nothing else appears, no copy and no record of one.
    std::vector<std::string> added;
    std::ranges::set_difference(names(), names_before, std::back_inserter(added));
    for (const std::string& name : added) {
      EXPECT_TRUE(name == "lumvaro.db-wal" || name == "lumvaro.db-shm") << name;
    }
  }
}

// Where no copy of the file can be kept before the upgrade rewrites a row (a
// full disk), the till still opens, on the rows as they were, and the reason
// is queued for the vendor; the next start that can keep its copy rewrites
// them, with the copy beside the database.
TEST(OpenDatabase, WithoutTheUpgradesCopyTheTillOpensOnTheRowsAsTheyWere) {
  TempDir data;
  const fs::path file = data / "lumvaro.db";
  {
    auto conn = testing_support::open_migrated_db(file);
    // Takes the file back to the state before the column rules, so the note of 820 characters is
    // accepted and waits for the next open to shorten it.
    testing_support::as_release_before_rules(conn);
    ASSERT_TRUE(conn.exec("INSERT INTO orders (order_type, note) VALUES ('takeaway', printf('%.*c', 820, 'n'))"));
  }
  const auto note_length = [](db::Connection& conn) {
    return db::query_int64(conn, "SELECT length(note) FROM orders").value_or(0);
  };
  const auto copies = [&] {
    std::size_t found = 0;
    for (const auto& entry : fs::directory_iterator(data.path())) {
      found += entry.path().filename().string().starts_with("lumvaro-before-upgrade-") ? 1 : 0;
    }
    return found;
  };
  {
    // Stands in for the step that keeps the copy and fails as a full disk would. The open must
    // still succeed, and the reason given here must turn up in the queued report.
    auto opened = open_database(file, [](db::Connection&, std::string_view) -> base::Result<fs::path> {
      return base::fail("No space left on device");
    });
    ASSERT_TRUE(opened) << opened.error();
    EXPECT_EQ(note_length(*opened), 820);
    const auto reports = queued(*opened);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find(R"("kind":"upgrade_held_back")"), std::string::npos) << reports[0];
    EXPECT_NE(reports[0].find("No space left on device"), std::string::npos) << reports[0];
    EXPECT_EQ(copies(), 0u);
  }
  // The connection above is closed by now, so this is a start of its own, with the usual way of
  // keeping a copy. The note goes from 820 characters to 500, and one copy lies beside the
  // database.
  auto opened = open_database(file);
  ASSERT_TRUE(opened) << opened.error();
  EXPECT_EQ(note_length(*opened), 500);
  EXPECT_EQ(copies(), 1u);
}

// A start cut off after the copy of the file is on the disk, but before the
// rewrite commits, leaves the values as that copy holds them: the next start
// names the copy it has, beside the database or moved into the backup folder
// since, and keeps no other. A file whose values outside the rules changed
// in between is a file of its own, and gets a copy of its own.
TEST(OpenDatabase, AStartCutOffBeforeItsRewriteKeepsNoSecondCopy) {
  // What decides is the set of values outside the rules, not the whole file: the short note 'Jain'
  // changes the file but not that set, so the first copy still serves. An address of 600
  // characters adds to the set, so a second copy is kept.
  struct Case {
    const char* name;
    bool moved;              // by the backup thread, between the two starts
    const char* in_between;  // written by another program, between the two starts
    std::size_t copies;
  };
  const Case cases[] = {
      {"the copy beside the database", false, "", 1},
      {"the copy in the backup folder", true, "", 1},
      {"a note written since, inside the rule", false, "UPDATE orders SET note = 'Jain' WHERE id = 2", 1},
      {"an address written since, outside the rule", false,
       "UPDATE orders SET customer_address = printf('%.*c', 600, 'a') WHERE id = 2", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir data;
    const fs::path file = data / "lumvaro.db";
    const fs::path backups = data / "backups";
    {
      auto conn = testing_support::open_migrated_db(file);
      testing_support::as_release_before_rules(conn);
      ASSERT_TRUE(
          conn.exec("INSERT INTO orders (order_type, note) VALUES ('takeaway', printf('%.*c', 820, 'n')),"
                    " ('takeaway', '')"));
    }
    // Looks in both folders, since a copy may have been moved. The error code lets a backups
    // folder that does not exist yet count as empty.
    const auto copies = [&] {
      std::vector<std::string> found;
      for (const fs::path& folder : {data.path(), backups}) {
        std::error_code ec;
        for (fs::directory_iterator it(folder, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
          const std::string name = it->path().filename().string();
          if (name.starts_with("lumvaro-before-upgrade-")) found.push_back(name);
        }
      }
      std::sort(found.begin(), found.end());
      return found;
    };

    // The rewrite fails once the copy is kept, as a start killed there leaves it.
    static constexpr const char* kCutOff =
        "CREATE TEMP TRIGGER cut_off BEFORE UPDATE ON main.orders BEGIN SELECT RAISE(ABORT, 'cut off'); END;";
    const auto cut_off =
        open_database(file, [](db::Connection& conn, std::string_view outside) -> base::Result<fs::path> {
          // The order matters: the real copy is kept first, and only then is the trigger set that
          // makes the rewrite of orders fail. The trigger is temporary, so it ends with this
          // connection and does not hinder the next start.
          const fs::path copy = TRY(safety::keep_copy_before_upgrade(conn, outside));
          TRY(conn.exec(kCutOff));
          return copy;
        });
    ASSERT_FALSE(cut_off);
    EXPECT_NE(cut_off.error().text.find("cut off"), std::string::npos) << cut_off.error();
    const std::vector<std::string> first = copies();
    ASSERT_EQ(first.size(), 1u);
    if (c.moved) ASSERT_TRUE(safety::move_before_upgrade_copies(data.path(), backups));
    if (*c.in_between) {
      // This connection closes at the end of the block, before the next start opens the file.
      auto other = db::Connection::open(file);
      ASSERT_TRUE(other) << other.error();
      ASSERT_TRUE(other->exec(c.in_between));
    }

    auto opened = open_database(file);
    ASSERT_TRUE(opened) << opened.error();
    EXPECT_EQ(db::query_int64(*opened, "SELECT length(note) FROM orders WHERE id = 1").value_or(0), 500);
    EXPECT_EQ(copies().size(), c.copies);
    const std::string detail = db::query_text(*opened, "SELECT detail FROM audit_log ORDER BY id LIMIT 1").value_or("");
    // The audit row names the copy by file name without its folder, so the same ending fits a copy
    // that was moved. When a second copy was kept, the row must not point to the first one.
    EXPECT_EQ(detail.ends_with("; the value before is in " + first[0]), c.copies == 1) << detail;
  }
}

// The setting is saved in WAL mode, where it may sit in the journal until a checkpoint; the exit
// has to bring it into the main file.
TEST(NormalExit, ClosesTheDatabaseSoTheFileAloneHoldsEverySave) {
  TempDir data;
  TempDir elsewhere;
  auto conn = open_database(data / "lumvaro.db");
  ASSERT_TRUE(conn) << conn.error();
  ASSERT_TRUE(core::put_setting(*conn, "restaurant_name", "Hotel Surya"));
  // The test keeps its own share of the state beside the one given to the app, so it can look at
  // the connection after the exit event.
  auto state = std::make_shared<core::AppState>(std::move(*conn));
  auto app = host::make_app("com.lumvaro.test");
  ASSERT_TRUE(app.manage(state));

  Services services;
  // Any event other than the exit must leave the database open.
  on_run_event(app, services, false);
  EXPECT_TRUE(state->lock()->is_open());
  on_run_event(app, services, true);

  // Copies the main file without its journal: a save not yet checkpointed would be missing from
  // the copy.
  fs::copy_file(data / "lumvaro.db", elsewhere / "copy.db");
  auto copy = *db::Connection::open(elsewhere / "copy.db");
  EXPECT_EQ(core::get_setting(copy, "restaurant_name"), "Hotel Surya");
  EXPECT_EQ(*db::query_text(copy, "PRAGMA quick_check"), "ok");
  // The state outlives the closed database, and a late statement gets the error db::kClosed as its
  // answer.
  EXPECT_EQ(state->lock()->exec("SELECT 1").error().text, db::kClosed);
}

}  // namespace
}  // namespace app
