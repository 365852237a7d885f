/*
 * Checks what happens at start-up: whether and on which port the LAN service starts, where the
 * data folder lies, and how crash files and the marker of an unfinished run become queued
 * telemetry. The tests work on real files in temporary folders and on an in-memory database from
 * settings_db(), and read the outcome back through queued(). Tables of cases build a new database
 * for each row where one is needed, so no case sees another's rows.
 */
#include "core/app/setup.h"

#include <gtest/gtest.h>

#include <fstream>

#include "core/settings.h"
#include "temp_dir.h"

namespace app {
namespace {

namespace fs = std::filesystem;
using testing_support::ScopedEnv;
using testing_support::TempDir;

// Creates just the two tables these tests touch. The database lives in memory and goes away with
// the returned connection.
db::Connection settings_db() {
  auto conn = *db::Connection::open(":memory:");
  EXPECT_TRUE(conn.exec("CREATE TABLE settings (key TEXT PRIMARY KEY, value TEXT NOT NULL);"
                        "CREATE TABLE telemetry_queue (id INTEGER PRIMARY KEY AUTOINCREMENT, payload TEXT NOT NULL,"
                        " created_at TEXT NOT NULL DEFAULT (datetime('now','localtime')));"));
  return conn;
}

std::vector<std::string> queued(db::Connection& conn) {
  std::vector<std::string> out;
  // Ordered by id, so payloads come back in the order they were queued.
  auto stmt = *conn.prepare("SELECT payload FROM telemetry_queue ORDER BY id");
  while (*stmt.step()) out.push_back(*stmt.get_text(0));
  return out;
}

void write_file(const fs::path& path, std::string_view bytes) {
  // The temporary stream closes at the end of the statement, so the bytes are on file before the
  // code under test reads them; binary mode keeps them exact.
  std::ofstream(path, std::ios::binary) << bytes;
}

// Two rules are at work. The switch must be exactly "1", so " 1", "01" and "true" leave the
// service off whatever the port says. The port may have one plus sign and leading zeros, and
// anything else that does not fit 16 bits, 65536 for instance, falls back to 8787; 0 does fit and
// is kept as 0.
TEST(LanSwitch, OnlyTheTextOneStartsTheService) {
  struct Case {
    const char* enabled;
    const char* port;  // nullptr: no row
    std::optional<std::uint16_t> want;
  } cases[] = {
      {"1", "8787", 8787},   {"1", "+9100", 9100}, {"1", "08787", 8787}, {"1", "65535", 65535},
      {"1", "0", 0},         {"1", "65536", 8787}, {"1", "-1", 8787},    {"1", " 9000", 8787},
      {"1", "9000 ", 8787},  {"1", "90a0", 8787},  {"1", "+", 8787},     {"1", "", 8787},
      {"1", nullptr, 8787},  {"1", "++80", 8787},  {"0", "9000", std::nullopt},
      {"", "9000", std::nullopt}, {" 1", "9000", std::nullopt}, {"01", "9000", std::nullopt},
      {"true", "9000", std::nullopt},
  };
  for (const auto& c : cases) {
    auto conn = settings_db();
    ASSERT_TRUE(core::put_setting(conn, "lan_enabled", c.enabled));
    // A null port writes no row, which is a different case from a row holding empty text, though
    // both end at 8787.
    if (c.port) ASSERT_TRUE(core::put_setting(conn, "lan_port", c.port));
    EXPECT_EQ(lan_port_to_start(conn), c.want) << "'" << c.enabled << "' '" << (c.port ? c.port : "(none)") << "'";
  }
}

TEST(DataDir, EnvironmentVariableWhenNotBlankElseAppDataDir) {
  TempDir home;
  // Points the platform's data folder into the temporary one, so the expected fallback is known
  // and the user's real folder stays out of the test.
  ScopedEnv xdg("XDG_DATA_HOME", home.path().c_str());
  auto app = shell::make_app("com.lumvaro.pos");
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
      {"\xFF/bad", fallback},                     // not valid Unicode
  };
  for (const auto& c : cases) {
    // Set for one turn of the loop only, so the value of one case does not reach the next.
    ScopedEnv env("LUMVARO_DATA_DIR", c.value);
    EXPECT_EQ(*resolve_data_dir(app), c.want) << (c.value ? c.value : "(unset)");
  }
}

// The content decides, not the file name: number.txt is queued because 42 is valid JSON, while
// not-json.json is dropped. Files that are not queued are deleted as well, and the queued text
// keeps its blanks and line break.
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
  // Both sides are sorted because the order in which a folder lists its files is not fixed.
  std::sort(rows.begin(), rows.end());
  std::vector<std::string> want;
  for (const auto& f : files) {
    if (f.queued) want.push_back(f.text);
  }
  std::sort(want.begin(), want.end());
  EXPECT_EQ(rows, want);
  for (const auto& f : files) EXPECT_FALSE(fs::exists(reports / f.name)) << f.name;
  EXPECT_TRUE(fs::is_directory(reports / "sub"));  // folders stay
}

TEST(CrashImport, MissingFolderIsNoError) {
  TempDir dir;
  auto conn = settings_db();
  import_crash_reports(conn, dir / "crash-reports");
  EXPECT_TRUE(queued(conn).empty());
}

// A readable marker is what triggers the notice, not its text: an empty file still queues one,
// with an empty previousStart. Surrounding white space is trimmed, and a marker that is not UTF-8
// queues nothing.
TEST(UncleanExit, MarkerTextBecomesPreviousStart) {
  struct Case {
    std::optional<std::string> marker;  // nullopt: no file
    std::optional<std::string> previous_start;  // nullopt: no notice
  } cases[] = {
      {std::nullopt, std::nullopt},
      {"1760630400", "1760630400"},
      {"  1760630400\n", "1760630400"},
      {"", ""},
      {"\xFF\xFE", std::nullopt},  // not UTF-8: no notice
  };
  for (const auto& c : cases) {
    TempDir dir;
    if (c.marker) write_file(dir / "running", *c.marker);
    auto conn = settings_db();
    check_unclean_exit(conn, dir.path());
    auto rows = queued(conn);
    if (!c.previous_start) {
      EXPECT_TRUE(rows.empty());
      continue;
    }
    // Asserted rather than expected, since rows[0] below needs the row to exist.
    ASSERT_EQ(rows.size(), 1u);
    auto payload = nlohmann::json::parse(rows[0]);
    EXPECT_EQ(payload["kind"], "unclean_exit");
    EXPECT_EQ(payload["message"], "Lumvaro did not close normally last time");
    EXPECT_EQ(payload["stack"], "");
    // Compared as parsed JSON, so key order and spacing do not matter, but an extra key in the
    // context would fail.
    EXPECT_EQ(payload["context"], nlohmann::json({{"previousStart", *c.previous_start}}));
  }
}

}  // namespace
}  // namespace app
