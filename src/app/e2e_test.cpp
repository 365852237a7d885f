// Drives the real program through its headless bridge, as the page and
// scripts do: start-up, settings, events, a clean and an unclean end.

#include <gtest/gtest.h>

#include <fmt/format.h>
#include <signal.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <future>
#include <thread>
#include <nlohmann/json.hpp>

#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "core/db.h"
#include "core/migrate.h"
#include "core/schema.h"
#include "core/settings.h"
#include "db_files.h"
#include "headless_app.h"
#include "migrated_db.h"
#include "printer/fake_printer_test_support.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing_support::HeadlessProcess;
using testing_support::TempDir;

// A file that cannot be opened reads as an empty string, so a missing start marker fails the
// pattern check on its content and throws nothing. Binary mode keeps the bytes as they are on
// disk.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// GoogleTest builds a new fixture for each test, so no test sees another's data folder. Two
// programs started inside one test do share it, which is how a later start finds what an earlier
// run left behind.
class Program : public ::testing::Test {
 protected:
  // Returns void because ASSERT_TRUE leaves its function with a bare return. Tests that expect the
  // start to fail, or that need another data folder, call program.start themselves.
  void start(HeadlessProcess& program) {
    auto started = program.start(HeadlessProcess::binary_from_env(), data.path(), {{"HOME", home.path().string()}});
    ASSERT_TRUE(started) << started.error();
  }
  TempDir data;
  TempDir home;
};

TEST_F(Program, StartsAnswersSettingsAndEndsCleanly) {
  HeadlessProcess program;
  start(program);
  // regex_match must cover the whole text, so exactly 64 lower-case hex digits pass and a longer
  // token fails.
  EXPECT_TRUE(std::regex_match(program.token(), std::regex("[0-9a-f]{64}")));
  EXPECT_TRUE(fs::exists(data / "lumvaro.db"));
  // The marker holds digits and nothing else; even a line break after them would fail the match.
  // It exists while the program runs and is gone after a clean end, as the last line of this test
  // checks.
  EXPECT_TRUE(std::regex_match(read_file(data / "running"), std::regex("[0-9]+")));

  auto settings = program.call("get_settings");
  ASSERT_EQ(settings.status, 200) << settings.body;
  EXPECT_EQ(settings.header("content-type"), "application/json");
  auto values = json::parse(settings.body);
  EXPECT_EQ(values["restaurant_name"], "Lumvaro Restaurant");
  // Settings travel as text, flags and numbers included, so the expected value is the string "0".
  EXPECT_EQ(values["setup_done"], "0");
  // The first start takes the day's backup, beside the running till.
  for (int tries = 0; tries < 200 && !values.contains("last_backup"); ++tries) {
    // At most 200 rounds of 50 ms, about ten seconds plus the calls themselves; the loop ends as
    // soon as the key appears.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    values = json::parse(program.call("get_settings").body);
  }
  // The loop also ends when its tries run out, so the key has to be checked once more here.
  EXPECT_TRUE(values.contains("last_backup"));

  // The port goes in as the string "9000". A command with nothing to return answers with the JSON
  // value null, which is why the body is the four letters null and not empty.
  auto saved = program.call("save_settings", R"({"settings":{"restaurant_name":"Hotel Surya","lan_port":"9000"}})");
  EXPECT_EQ(saved.status, 200);
  EXPECT_EQ(saved.body, "null");
  EXPECT_EQ(json::parse(program.call("get_settings").body)["restaurant_name"], "Hotel Surya");

  // The same port sent as a JSON number is refused: setting values are strings only. The error
  // body is itself a JSON string, so it is parsed before it is compared, and the kind of error
  // travels in a header beside it.
  auto refused = program.call("save_settings", R"({"settings":{"lan_port":9000}})");
  EXPECT_EQ(refused.status, 400);
  EXPECT_EQ(json::parse(refused.body),
            "invalid args `settings` for command `save_settings`: invalid type: integer `9000`, expected a string");
  EXPECT_EQ(refused.header("x-lumvaro-error-kind"), "input");
  auto unknown = program.call("getSettings");
  EXPECT_EQ(json::parse(unknown.body), "Command getSettings not found");
  EXPECT_EQ(unknown.header("x-lumvaro-error-kind"), "not_found");
  // A known command asked for a record that does not exist gives the same kind as an unknown
  // command; only the body tells the two apart.
  auto missing = program.call("get_order", R"({"id":424242})");
  EXPECT_EQ(missing.status, 400);
  EXPECT_EQ(missing.header("x-lumvaro-error-kind"), "not_found") << missing.body;

  auto events = program.open_events();
  EXPECT_EQ(events.status(), 200);
  EXPECT_EQ(events.header("content-type"), "text/event-stream");

  // The events object is still in scope here, so the program is told to stop before the test lets
  // go of its event stream.
  EXPECT_EQ(program.terminate(), 0);
  EXPECT_FALSE(fs::exists(data / "running"));
}

// Two copies of the page hold one order; the copy saved second was loaded
// before the first one's change and is refused, so nothing is lost.
TEST_F(Program, AStaleCopyOfAnOrderIsRefusedThroughTheBridge) {
  HeadlessProcess program;
  start(program);
  // Builds the request body from items, id and revision, in that order. A null id with a null
  // revision asks for a new order; a later save passes the id and the revision its copy was loaded
  // with.
  const auto input = [](const json& items, const json& id, const json& revision) {
    return json{{"input", {{"id", id}, {"orderType", "takeaway"}, {"items", items}, {"revision", revision}}}}.dump();
  };
  const json tea = {{"name", "Tea"}, {"price", 2000}, {"taxRate", 5.0}, {"qty", 1}};
  const json soup = {{"name", "Soup"}, {"price", 9000}, {"taxRate", 5.0}, {"qty", 1}};
  const json naan = {{"name", "Naan"}, {"price", 4000}, {"taxRate", 5.0}, {"qty", 2}};

  auto created = program.call("save_order", input(json::array({tea}), nullptr, nullptr));
  ASSERT_EQ(created.status, 200) << created.body;
  const auto loaded = json::parse(created.body);
  // A new order starts at revision 0, and each accepted save in this test is expected to raise it
  // by one.
  EXPECT_EQ(loaded["revision"], 0);

  // The tea line goes back exactly as the program returned it, with the soup added. Revision 0
  // matches the stored order, so the save is accepted and the order moves to revision 1.
  auto first = program.call("save_order", input(json::array({loaded["items"][0], soup}), loaded["id"], 0));
  ASSERT_EQ(first.status, 200) << first.body;
  EXPECT_EQ(json::parse(first.body)["revision"], 1);

  // This copy still says revision 0 while the stored order is now at 1, so the save must be
  // refused.
  auto second = program.call("save_order", input(json::array({loaded["items"][0], naan}), loaded["id"], 0));
  EXPECT_EQ(second.status, 400);
  EXPECT_EQ(json::parse(second.body),
            "This order was changed on another device. It has been reloaded: check it and save again.");
  // The page knows the refusal by its kind, not by these words.
  EXPECT_EQ(second.header("x-lumvaro-error-kind"), "conflict");

  // Reads the order back to show that the refused save wrote nothing: still revision 1, still two
  // lines, and the second is the soup and not the naan.
  const auto stored = json::parse(program.call("get_order", json{{"id", loaded["id"]}}.dump()).body);
  EXPECT_EQ(stored["revision"], 1);
  ASSERT_EQ(stored["items"].size(), 2u);
  EXPECT_EQ(stored["items"][1]["name"], "Soup");
  EXPECT_EQ(program.terminate(), 0);
}

// A kitchen printer that is switched off holds up its own print only: the
// window's other commands answer at once while the print waits for it.
TEST_F(Program, APrinterThatNeverAnswersHoldsUpNoOtherCommand) {
  using namespace std::chrono_literals;
  HeadlessProcess program;
  start(program);
  // Declared before the future below. Locals are destroyed in reverse order and the destructor of
  // a std::async future waits for its thread, so the port and the program outlive the thread that
  // uses them by reference.
  printer::test_support::SilentPort printer;
  // launch::async starts the call on its own thread at once. With a deferred launch the print
  // would begin only at get(), after the other command had already been timed.
  auto printing = std::async(std::launch::async, [&] {
    return program.call("print_escpos", json{{"host", "127.0.0.1"},
                                             {"port", printer.port()},
                                             {"lines", json::array()},
                                             {"cut", true},
                                             {"openDrawer", false}}
                                            .dump());
  });
  // Well inside the printer's connect time-out: the print is waiting by now.
  std::this_thread::sleep_for(300ms);
  const auto asked = std::chrono::steady_clock::now();
  auto settings = program.call("get_settings");
  const auto took = std::chrono::steady_clock::now() - asked;
  EXPECT_EQ(settings.status, 200);
  // If commands ran one after another, this call would have to sit out the rest of the print's
  // wait for the printer, far more than 100 ms.
  EXPECT_LT(took, 100ms);

  // Blocks until the print gives up. The failure comes back as an ordinary refusal whose text
  // names the host and port that were tried.
  auto printed = printing.get();
  EXPECT_EQ(printed.status, 400);
  EXPECT_EQ(json::parse(printed.body),
            fmt::format("The printer at 127.0.0.1:{} did not answer. Nothing is lost: check that the printer is "
                        "switched on and connected to the network, then print again.",
                        printer.port()));
  EXPECT_EQ(program.terminate(), 0);
}

// Two runs share one data folder. The first is killed and leaves its marker; a crash report is
// then put in place by hand, and the second start must hand over both, the crash report first.
TEST_F(Program, KilledRunIsReportedAtTheNextStartAfterItsCrashReport) {
  std::string previous_start;
  {
    HeadlessProcess program;
    start(program);
    // Kept for the end of the test: the report of the unclean exit must quote this text as
    // previousStart.
    previous_start = read_file(data / "running");
    // 128 plus the signal number is the shell's way of writing death by a signal, here 137.
    // SIGKILL cannot be caught, so no clean-up code runs and the marker stays.
    EXPECT_EQ(program.kill9(), 128 + 9);
  }
  ASSERT_TRUE(fs::exists(data / "running"));
  fs::create_directories(data / "crash-reports");
  const std::string crash =
      R"({"appVersion":"1.3.6","context":{},"kind":"crash","message":"boom","occurredAt":"1","stack":""})";
  // The temporary stream is closed at the end of this statement, so the whole report is on disk
  // before the next start looks for it.
  std::ofstream(data / "crash-reports" / "crash-1.json") << crash;

  HeadlessProcess program;
  start(program);
  auto taken = program.call("telemetry_take", R"({"limit":10})");
  ASSERT_EQ(taken.status, 200) << taken.body;
  auto rows = json::parse(taken.body);
  ASSERT_EQ(rows.size(), 2u) << taken.body;
  // Both sides are compared as parsed JSON, so key order and spacing do not matter.
  EXPECT_EQ(rows[0]["report"], json::parse(crash));
  EXPECT_EQ(rows[1]["report"]["kind"], "unclean_exit");
  EXPECT_EQ(rows[1]["report"]["context"], json({{"previousStart", previous_start}}));
  // The file must be gone once its report has been handed over.
  EXPECT_FALSE(fs::exists(data / "crash-reports" / "crash-1.json"));
  EXPECT_EQ(program.terminate(), 0);
}

// The report is well-formed JSON whose only trouble is its depth of 100,000 arrays. The start must
// survive it, pass nothing on and delete the file, so that the next start does not meet it again.
TEST_F(Program, ACrashReportNestedTooDeepIsDroppedAtStart) {
  fs::create_directories(data / "crash-reports");
  const fs::path report = data / "crash-reports" / "crash-1.json";
  std::ofstream(report) << R"({"kind":"crash","context":)" << std::string(100'000, '[') << std::string(100'000, ']')
                        << "}";

  HeadlessProcess program;
  start(program);
  auto taken = program.call("telemetry_take", R"({"limit":10})");
  EXPECT_EQ(taken.status, 200);
  EXPECT_EQ(taken.body, "[]");
  EXPECT_FALSE(fs::exists(report));
  EXPECT_EQ(program.terminate(), 0);
}

// In WAL mode a commit goes first to a separate -wal file and reaches the main file at a
// checkpoint. A stop therefore has to bring everything into the main file, whichever of the two
// signals asked for it.
TEST_F(Program, CleanEndLeavesEverySaveInTheDatabaseFileAlone) {
  for (const int signal : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(strsignal(signal));
    // A new folder for each signal; otherwise the name saved in the first round would still be
    // there and hide a loss in the second.
    TempDir run_data;
    HeadlessProcess program;
    auto started = program.start(HeadlessProcess::binary_from_env(), run_data.path(), {{"HOME", home.path().string()}});
    ASSERT_TRUE(started) << started.error();
    auto saved = program.call("save_settings", R"({"settings":{"restaurant_name":"Hotel Surya"}})");
    ASSERT_EQ(saved.status, 200) << saved.body;

    ASSERT_EQ(::kill(program.pid(), signal), 0);
    EXPECT_EQ(program.wait(std::chrono::seconds(10)), 0);
    EXPECT_FALSE(fs::exists(run_data / "running"));

    // What an owner who copies "the database" takes away: the one file.
    TempDir copy_dir;
    // Only the main file is copied. A save still waiting in the -wal file would be missing from
    // the copy, and the name read below would not be the one saved.
    fs::copy_file(run_data / "lumvaro.db", copy_dir / "lumvaro.db");
    auto copy = db::Connection::open(copy_dir / "lumvaro.db");
    ASSERT_TRUE(copy) << copy.error();
    EXPECT_EQ(core::get_setting(*copy, "restaurant_name"), "Hotel Surya");
    // SQLite answers "ok" when it finds nothing wrong. The fallback text turns a query that fails
    // into a plain mismatch.
    EXPECT_EQ(db::query_text(*copy, "PRAGMA quick_check").value_or("unreadable"), "ok");
  }
}

TEST_F(Program, AStopEndsTheProgramWithinTwoSecondsWhileALongCommandRuns) {
  {
    // A day of 400,000 bills of four lines: its sales report takes a while.
    auto db = db::Connection::open(data / "lumvaro.db");
    ASSERT_TRUE(db) << db.error();
    // Synchronous writes are off only to fill the tables faster; the setting belongs to this
    // connection and ends with it.
    ASSERT_TRUE(db->exec("PRAGMA journal_mode = WAL; PRAGMA synchronous = OFF;"));
    ASSERT_TRUE(core::migrate_db(*db));
    // The recursive query counts from 1 to 400,000, one order for each number. Joining the orders
    // with four rows gives 1,600,000 lines. The amounts agree: four lines of 2500 make 10000, and
    // 5 percent tax brings the total to 10500.
    ASSERT_TRUE(
        db->exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 400000) "
                 "INSERT INTO orders (order_type, status, subtotal, total, created_at) "
                 "SELECT 'takeaway', 'paid', 10000, 10500, '2025-06-15 12:00:00' FROM n;"
                 "INSERT INTO order_items (order_id, item_id, name, price, tax_rate, qty) "
                 "SELECT o.id, k.k, 'Dish ' || k.k, 2500, 5.0, 1 FROM orders o, "
                 "(SELECT 1 AS k UNION ALL SELECT 2 UNION ALL SELECT 3 UNION ALL SELECT 4) k;"));
    // The connection must be closed, with the WAL emptied into the main file, before the program
    // opens the same database.
    ASSERT_TRUE(db->checkpoint_and_close());
  }
  HeadlessProcess program;
  start(program);
  // The stop may cut the connection, and the call then throws. Both ways out return a plain
  // number, and the status itself is not checked, since either outcome is allowed.
  auto report = std::async(std::launch::async, [&] {
    try {
      return program.call("sales_report", R"({"from":"2025-06-15","to":"2025-06-15"})").status;
    } catch (const std::exception&) {
      return 0;  // the program ended under the request
    }
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  // A wait of zero only asks whether the report is done. If it were, the stop would meet an idle
  // program and the time limit below would prove nothing.
  ASSERT_EQ(report.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout)
      << "the report ended before the stop; it no longer tests a long command";
  const auto stopping = std::chrono::steady_clock::now();
  ASSERT_EQ(::kill(program.pid(), SIGTERM), 0);
  // The wait is longer than the two seconds allowed, so a slow stop is still measured and reported
  // with its real duration.
  const auto status = program.wait(std::chrono::seconds(10));
  const auto took = std::chrono::steady_clock::now() - stopping;
  EXPECT_EQ(status, 0);
  EXPECT_LT(took, std::chrono::seconds(2)) << std::chrono::duration<double>(took).count() << " s";
  EXPECT_FALSE(fs::exists(data / "running"));
  report.wait();
}

// A database of the release before the column rules, holding two customers
// whose phone texts share their first 50 characters and a note longer than
// the rule: the till opens, the file as it was ends up beside the backups, the
// customers stay two and each value changed is in the audit log. The next
// start has nothing to rewrite and keeps no copy.
TEST_F(Program, AnUpgradeThatMustCutValuesOpensAndKeepsTheFileAsItWas) {
  // The shared beginning "98200 11111 (home), 98200 22222 (shop), call after" is exactly 50
  // characters: twice 20, then 10. Cut there, the two phones would be the same.
  const std::string mr = "98200 11111 (home), 98200 22222 (shop), call after 8 pm - Mr A";
  const std::string mrs = "98200 11111 (home), 98200 22222 (shop), call after 8 pm - Mrs A";
  {
    auto db = testing_support::open_migrated_db(data / "lumvaro.db", testing_support::Journal::Wal);
    // Takes the new database back to the state before the column rules, so the over-long values
    // below are accepted. The kept copy is later expected to show schema version 5.
    testing_support::as_release_before_rules(db);
    ASSERT_TRUE(db::execute(db, "INSERT INTO customers (phone, name) VALUES (?1, 'Mr A'), (?2, 'Mrs A')", mr, mrs));
    // In SQLite's printf a precision on %c repeats the character, so the note is 820 times the
    // letter n.
    ASSERT_TRUE(db.exec("INSERT INTO orders (order_type, note) VALUES ('delivery', printf('%.*c', 820, 'n'))"));
    ASSERT_TRUE(db.checkpoint_and_close());
  }
  // The upgrade keeps its copy in the data folder; the backup thread then
  // moves it beside the backups.
  const auto copies = [&] {
    std::vector<fs::path> found;
    for (const fs::path& folder : {data.path(), data / "backups"}) {
      // With an error code, a folder that does not exist yet gives an empty listing where the
      // other overload would throw. The backups folder may well be absent at first.
      std::error_code ec;
      for (const auto& entry : fs::directory_iterator(folder, ec)) {
        if (entry.path().filename().string().starts_with("lumvaro-before-upgrade-")) found.push_back(entry.path());
      }
    }
    return found;
  };

  {
    HeadlessProcess program;
    start(program);
    EXPECT_EQ(program.call("get_settings").status, 200);
    // The move happens in the background after the program already answers, so the test polls for
    // it. At the deadline it goes on, and the checks after the stop report what is wrong.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!(copies().size() == 1 && copies()[0].parent_path() == data / "backups") &&
           std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_EQ(program.terminate(), 0);
  }

  // Listed again after the program has ended, when nothing can move the copy any more.
  const auto kept = copies();
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept[0].parent_path(), data / "backups");
  EXPECT_TRUE(std::regex_match(kept[0].filename().string(), std::regex(R"(lumvaro-before-upgrade-\d{8}-\d{6}\.db)")));
  {
    auto copy = db::Connection::open_read_only(kept[0]);
    ASSERT_TRUE(copy) << copy.error();
    // The copy has both phones in full, the note at 820 characters and the old schema version, so
    // it was taken before the upgrade changed anything.
    EXPECT_EQ(db::query_text(*copy, "SELECT group_concat(phone, '|') FROM (SELECT phone FROM customers ORDER BY id)")
                  .value_or("?"),
              mr + "|" + mrs);
    EXPECT_EQ(db::query_int64(*copy, "SELECT length(note) FROM orders").value_or(0), 820);
    EXPECT_EQ(db::query_int64(*copy, "PRAGMA user_version").value_or(0), 5);
  }
  {
    auto live = db::Connection::open_read_only(data / "lumvaro.db");
    ASSERT_TRUE(live) << live.error();
    // The first phone is cut to its 50 characters. The second would then be a duplicate, so it is
    // cut to 46 and given " (2)", which is 50 again.
    EXPECT_EQ(db::query_text(*live, "SELECT group_concat(phone, '|') FROM (SELECT phone FROM customers ORDER BY id)")
                  .value_or("?"),
              "98200 11111 (home), 98200 22222 (shop), call after|98200 11111 (home), 98200 22222 (shop), call a (2)");
    // Three entries: two phones and one note. Each must end with the name of the kept copy, so
    // that a reader of the log can find the old value.
    EXPECT_EQ(db::query_int64(*live,
                              "SELECT COUNT(*) FROM audit_log WHERE action = 'value_changed_to_fit' AND "
                              "detail LIKE '%; the value before is in ' || ?1",
                              kept[0].filename().string())
                  .value_or(0),
              3);
  }

  // The values already fit, so this start must not make another copy. The count covers the data
  // folder as well as the backups folder.
  HeadlessProcess again;
  start(again);
  EXPECT_EQ(again.terminate(), 0);
  EXPECT_EQ(copies().size(), 1u);
}

TEST_F(Program, DamagedDatabaseStopsStartUpNamingTheNewestBackupAndIsKept) {
  struct Case {
    const char* name;
    // A plain function pointer; the lambda used in the second case converts to it because it
    // captures nothing.
    void (*make)(const fs::path&);
    // The newest is the one ending in -2, a second backup within the same second. It is neither
    // last by name, as '-' sorts before '.', nor last to be written, so a simple sort or the file
    // times would not pick it.
    std::vector<std::string> backups;
    std::string damage;
    std::string where_to_go;  // {} stands for the backup folder
  } cases[] = {
      {"malformed, with backups",
       testing_support::make_damaged_db_with_journal,
       {"lumvaro-20250101-235959.db", "lumvaro-20250102-090000-2.db", "lumvaro-20250102-090000.db"},
       "database disk image is malformed",
       "Your newest backup is lumvaro-20250102-090000-2.db in {}."},
      {"not a database, without backups",
       [](const fs::path& f) {
         std::ofstream(f) << "this is not a database, just text that is long enough to be read";
       },
       {},
       "file is not a database",
       "No backup was found in {}."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir run_data;
    const fs::path file = run_data / "lumvaro.db";
    // An ASSERT that fails inside the maker only leaves the maker. This wrapper stops the test as
    // well, so the checks do not run on a file that was never made.
    ASSERT_NO_FATAL_FAILURE(c.make(file));
    for (const auto& backup : c.backups) {
      fs::create_directories(run_data / "backups");
      // The content is not a database: the backup to be named is found without reading one that
      // works.
      std::ofstream(run_data / "backups" / backup) << "backup";
    }
    const std::string before = testing_support::file_bytes(file);

    HeadlessProcess program;
    auto started = program.start(HeadlessProcess::binary_from_env(), run_data.path(), {{"HOME", home.path().string()}});
    ASSERT_FALSE(started);
    EXPECT_EQ(program.exit_status(), 1);
    // The inner format puts the backup folder into the case's own sentence. fmt::runtime is needed
    // because that text is not known at compile time.
    const std::string sentence = fmt::format(
        "The database file {} is damaged ({}), so Lumvaro cannot start. The file has been left as it is. {}",
        file.string(), c.damage, fmt::format(fmt::runtime(c.where_to_go), (run_data / "backups").string()));
    EXPECT_NE(program.stderr_text().find(sentence + "\n"), std::string::npos) << program.stderr_text();
    // Compared inside EXPECT_TRUE so that a failure prints the short message and not two whole
    // files of raw bytes.
    EXPECT_TRUE(testing_support::file_bytes(file) == before) << "the damaged file was written to";
    EXPECT_FALSE(fs::exists(run_data / "running"));
    // The crash hook is in place before the database opens.
    ASSERT_TRUE(fs::is_directory(run_data / "crash-reports"));
    EXPECT_FALSE(fs::is_empty(run_data / "crash-reports"));
  }
}

// A file a newer release upgraded: a run without a window says on standard
// error to install that version again and ends, leaving the file exactly as
// it was; no backup is made of it, no start marker is left, and no crash
// report: the start stopped as it should.
TEST_F(Program, ANewerReleasesFileStopsStartUpAndIsKept) {
  const fs::path file = data / "lumvaro.db";
  {
    // A normal run first makes a complete database at this release's schema version, so the
    // version number is what marks the file as newer.
    HeadlessProcess first;
    start(first);
    EXPECT_EQ(first.terminate(), 0);
  }
  {
    auto conn = db::Connection::open(file);
    ASSERT_TRUE(conn) << conn.error();
    // One above the current version is the smallest number that counts as newer.
    ASSERT_TRUE(conn->exec(fmt::format("PRAGMA user_version = {};", core::kSchemaVersion + 1)));
    ASSERT_TRUE(core::put_setting(*conn, "restaurant_name", "Hotel Surya"));
    // Brings both changes into the main file, so comparing the bytes of that one file covers
    // everything stored.
    ASSERT_TRUE(conn->checkpoint_and_close());
  }
  // The first run may have made the day's backup. With the folder removed, finding it again at the
  // end would mean that the refused start had made it.
  fs::remove_all(data / "backups");
  const std::string before = testing_support::file_bytes(file);

  HeadlessProcess program;
  auto started = program.start(HeadlessProcess::binary_from_env(), data.path(), {{"HOME", home.path().string()}});
  ASSERT_FALSE(started);
  EXPECT_EQ(program.exit_status(), 1);
  EXPECT_NE(program.stderr_text().find(fmt::format(
                "The database file {} was made by a newer version of Lumvaro, so this version cannot start. The file "
                "has been left as it is. Install the newer version of Lumvaro again, then start it.\n",
                file.string())),
            std::string::npos)
      << program.stderr_text();
  EXPECT_TRUE(testing_support::file_bytes(file) == before) << "the newer release's file was written to";
  EXPECT_FALSE(fs::exists(data / "running"));
  EXPECT_FALSE(fs::exists(data / "backups"));
  // The folder itself may exist, as long as no report is in it.
  EXPECT_TRUE(!fs::exists(data / "crash-reports") || fs::is_empty(data / "crash-reports"));
}

// The parent of the wanted folder is an ordinary file, so the system refuses to create anything
// below it. The message must carry both the full path and the system's own reason.
TEST_F(Program, UnusableDataDirectoryStopsStartUpWithoutAReport) {
  std::ofstream(data / "file") << "x";
  HeadlessProcess program;
  auto started =
      program.start(HeadlessProcess::binary_from_env(), data / "file" / "sub", {{"HOME", home.path().string()}});
  ASSERT_FALSE(started);
  EXPECT_NE(program.stderr_text().find(fmt::format("Lumvaro cannot make its data folder {}: Not a directory.\n",
                                                   (data / "file" / "sub").string())),
            std::string::npos)
      << program.stderr_text();
}

// A command argument nested far past any record's shape is refused at the
// door, and the program keeps serving; within the limit the argument reaches
// its reader and gets the reader's answer.
TEST_F(Program, DeeplyNestedArgumentsAreRefusedWithTheProgramStillUp) {
  HeadlessProcess program;
  start(program);
  // arrays(3) gives [[[]]]: as many levels as asked for, in twice as many characters.
  auto arrays = [](std::size_t levels) { return std::string(levels, '[') + std::string(levels, ']'); };
  const std::string deep = arrays(20'000);  // a 40 KB body
  // Left open after "addons": each case adds the nested value and then closes the line, the item
  // list, the input and the body.
  const std::string line = R"({"name":"Masala Tea","price":2500,"taxRate":5,"qty":1,"addons":)";
  // The quotes belong to the text, because it is compared with the raw body, which is a JSON
  // string.
  const std::string too_deep = R"("The request body nests deeper than 128 levels.")";
  struct Case {
    std::string command;
    std::string body;
    // Only the beginning is compared, so the reader's own explanation after the argument and
    // command names may be worded freely.
    std::string answer_begins;
  };
  // The limit counts every level from the outside in. For an order line these are the body, the
  // input, the item list and the line, 4 in all, so 124 arrays reach 128. For payments and split
  // lines only the body lies outside, so 127 arrays do.
  const std::vector<Case> cases = {
      {"save_order", R"({"input":)" + deep + "}", too_deep},
      {"save_order", R"({"input":{"orderType":"takeaway","items":)" + deep + "}}", too_deep},
      {"save_order", R"({"input":{"orderType":"takeaway","items":[)" + line + deep + "}]}}", too_deep},
      {"settle_order", R"({"orderId":1,"payments":)" + deep + "}", too_deep},
      {"split_order", R"({"orderId":1,"lines":)" + deep + "}", too_deep},
      // 128 levels in all: the body, then the arguments' own nesting.
      {"save_order", R"({"input":{"orderType":"takeaway","items":[)" + line + arrays(124) + "}]}}",
       "\"invalid args `input` for command `save_order`: "},
      {"settle_order", R"({"orderId":1,"payments":)" + arrays(127) + "}",
       "\"invalid args `payments` for command `settle_order`: "},
      {"split_order", R"({"orderId":1,"lines":)" + arrays(127) + "}",
       "\"invalid args `lines` for command `split_order`: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command + " " + std::to_string(c.body.size()) + " bytes");
    const auto res = program.call(c.command, c.body);
    EXPECT_EQ(res.status, 400);
    EXPECT_TRUE(res.body.starts_with(c.answer_begins)) << res.body;
    // A wait of zero comes back empty while the program runs and holds an exit status once it has
    // ended. Asserting after each case ties a crash to the request that caused it.
    ASSERT_FALSE(program.wait(std::chrono::milliseconds(0))) << program.stderr_text();
  }
  EXPECT_EQ(program.call("get_settings").status, 200);
  EXPECT_EQ(program.terminate(), 0);
}

}  // namespace
