/*
 * Checks the report queue at three levels: the plain text and time functions, the queue functions
 * on a migrated database, and the page's commands sent through a dispatcher. Both fixtures open
 * their database in a temporary folder, and GoogleTest builds a new fixture object for each test,
 * so no test sees another's rows. Tests of stored data either record reports the normal way or
 * insert raw payloads, which lets them hold text that payload_text would not write.
 */
#include "safety/telemetry.h"

#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <string>
#include <vector>

#include "core/app_state.h"
#include "core/dispatcher.h"
#include "core/settings.h"
#include "safety/backup_commands.h"
#include "safety/diagnostics_commands.h"
#include "host/app.h"
#include "migrated_db.h"
#include "temp_dir.h"

namespace safety {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing_support::TempDir;

// Counts units, not bytes: 700 times a two-byte character is 1400 bytes but 700 characters, which
// is what the cutting limits count.
std::string repeat(std::string_view unit, std::size_t times) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i) out += unit;
  return out;
}

class TelemetryTest : public ::testing::Test {
 protected:
  struct Row {
    std::int64_t id;
    std::string payload;
  };
  // Reads the table directly rather than through telemetry_take, so the tests see the stored text
  // before any clamping or parsing. Results are unwrapped unchecked, so the table must still
  // exist.
  std::vector<Row> rows() {
    std::vector<Row> out;
    auto stmt = *conn_.prepare("SELECT id, payload FROM telemetry_queue ORDER BY id");
    while (*stmt.step()) out.push_back({*stmt.get_int64(0), *stmt.get_text(1)});
    return out;
  }
  // Past the rule of the column, as a queue a file changed elsewhere holds.
  std::int64_t insert_raw(const std::string& payload) {
    testing_support::PastTheRules past(conn_);
    EXPECT_TRUE(db::execute(conn_, "INSERT INTO telemetry_queue (payload) VALUES (?1)", payload));
    return conn_.last_insert_rowid();
  }

  // Must stay above conn_: members are built in this order and destroyed in reverse, so the folder
  // is there before the database opens and the connection closes before the folder object goes.
  TempDir dir_;
  db::Connection conn_ = testing_support::open_migrated_db(dir_ / "lumvaro.db");
};

TEST(PayloadText, CompactSortedAndUtf8AsIs) {
  // The keys are out of order on purpose, in the nested object too, so that the expected text
  // shows the sorting.
  const json context = {{"screen", "billing"}, {"n", 2}, {"nested", {{"b", 1}, {"a", "मराठी"}}}};

  const std::string text = payload_text("error", "Bill \"7\" failed\n", "at x", context, "1760630400");

  // In the raw string \n is a backslash and a letter, the JSON escape of the line break, while the
  // Marathi text stays unescaped. The version is written out here, so this text has to change
  // together with kAppVersion.
  EXPECT_EQ(text, R"({"appVersion":"1.3.6","context":{"n":2,"nested":{"a":"मराठी","b":1},"screen":"billing"},)"
                  R"("kind":"error","message":"Bill \"7\" failed\n","occurredAt":"1760630400","stack":"at x"})");
}

TEST(UnixTime, WholeSecondsAndZeroBefore1970) {
  using std::chrono::system_clock;
  EXPECT_EQ(unix_time_string(system_clock::time_point(std::chrono::seconds(1760630400))), "1760630400");
  // Part seconds are dropped, not rounded: 1999 ms gives 1.
  EXPECT_EQ(unix_time_string(system_clock::time_point(std::chrono::milliseconds(1999))), "1");
  EXPECT_EQ(unix_time_string(system_clock::time_point()), "0");
  // A day before the epoch is -86400 seconds, which is written as 0 rather than with a minus sign.
  EXPECT_EQ(unix_time_string(system_clock::time_point(std::chrono::hours(-24))), "0");
}

TEST_F(TelemetryTest, RecordStoresThePayloadWithTheCurrentTime) {
  const json context = {{"previousStart", "1760000000"}};
  // The clock is read before and after the call, so the stored time can be checked as a range
  // without a fake clock.
  const auto before = std::stoll(unix_now_string());

  record_telemetry(conn_, "unclean_exit", "Lumvaro did not close normally last time", "", context);

  const auto after = std::stoll(unix_now_string());
  const auto stored = rows();
  ASSERT_EQ(stored.size(), 1u);
  const std::string occurred_at = json::parse(stored[0].payload).at("occurredAt");
  EXPECT_GE(std::stoll(occurred_at), before);
  EXPECT_LE(std::stoll(occurred_at), after);
  // Rebuilding the payload with the time just read back lets the whole text be compared. The kind
  // stays "unclean_exit" because record_telemetry, unlike telemetry_record, does not normalize it.
  EXPECT_EQ(stored[0].payload,
            payload_text("unclean_exit", "Lumvaro did not close normally last time", "", context, occurred_at));
}

TEST_F(TelemetryTest, AReportThatCannotBeQueuedIsToldOnStandardError) {
  // The trigger fails the insert with its own message, which becomes the text after the colon. It
  // does not touch deletes, so the trim still succeeds and adds no second line to the expected
  // output.
  ASSERT_TRUE(
      conn_.exec("CREATE TRIGGER refuse BEFORE INSERT ON telemetry_queue "
                 "BEGIN SELECT RAISE(ABORT, 'disk full'); END"));
  ::testing::internal::CaptureStderr();
  record_telemetry(conn_, "unclean_exit", "Lumvaro did not close normally last time", "", json::object());
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "A unclean_exit report could not be queued: disk full\n");
  EXPECT_TRUE(rows().empty());
}

TEST_F(TelemetryTest, RecordCutsMessageAndStackByCharacters) {
  struct Case {
    std::string label;
    std::string message, stack;
    std::string want_message, want_stack;
  };
  // The limits count characters. In the emoji case 599 letters and two emoji make 601 characters,
  // so one whole emoji stays, 603 bytes in all. In the last case the stray byte and the unfinished
  // sequence each become one U+FFFD.
  const Case cases[] = {
      {"two-byte characters", repeat("é", 700), "", repeat("é", 600), ""},
      {"exactly at the limit", repeat("a", 600), repeat("b", 8000), repeat("a", 600), repeat("b", 8000)},
      {"four-byte character at the edge", repeat("a", 599) + "😀😀", "", repeat("a", 599) + "😀", ""},
      {"three-byte stack", "m", repeat("ह", 8100), "m", repeat("ह", 8000)},
      {"bytes that are not UTF-8 are repaired", "ok\xffok", "at \xc3", "ok\uFFFDok", "at \uFFFD"},
  };
  for (const auto& c : cases) {
    // Emptied for each case, so that the single row found below is the one this case wrote.
    ASSERT_TRUE(conn_.exec("DELETE FROM telemetry_queue"));
    record_telemetry(conn_, "error", c.message, c.stack, json::object());
    const auto stored = rows();
    ASSERT_EQ(stored.size(), 1u) << c.label;
    const json payload = json::parse(stored[0].payload);
    EXPECT_EQ(payload.at("message"), c.want_message) << c.label;
    EXPECT_EQ(payload.at("stack"), c.want_stack) << c.label;
  }
}

TEST_F(TelemetryTest, QueueKeepsThe500Newest) {
  // Messages run from 0 to 500, which is 501 reports. The last call brings the queue one over its
  // limit and its trim deletes the lowest id, message 0.
  for (int i = 0; i < 501; ++i) record_telemetry(conn_, "error", std::to_string(i), "", json::object());

  const auto stored = rows();
  ASSERT_EQ(stored.size(), 500u);
  EXPECT_EQ(json::parse(stored.front().payload).at("message"), "1");
  EXPECT_EQ(json::parse(stored.back().payload).at("message"), "500");
}

TEST_F(TelemetryTest, RecordCommandFilesUnknownKindsAsError) {
  struct Case {
    std::string kind, want;
  };
  // The match is exact, so a capital letter or a trailing space is enough to become "error". So is
  // "unclean_exit", which the program itself may record but the page may not.
  const Case cases[] = {{"error", "error"}, {"crash", "crash"},        {"problem", "problem"}, {"Crash", "error"},
                        {"", "error"},      {"unclean_exit", "error"}, {"problem ", "error"},  {"usage", "error"}};
  for (const auto& c : cases) {
    ASSERT_TRUE(conn_.exec("DELETE FROM telemetry_queue"));
    telemetry_record(conn_, c.kind, "m", "s", json::object());
    const auto stored = rows();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(json::parse(stored[0].payload).at("kind"), c.want) << '"' << c.kind << '"';
  }
}

TEST_F(TelemetryTest, ContextIsStoredAsGiven) {
  // The context need not be an object: text, a number, null and an array must come back unchanged
  // too.
  for (const json& context : {json("text"), json(42), json(nullptr), json::array({1, "b"}), json{{"z", 1}}}) {
    ASSERT_TRUE(conn_.exec("DELETE FROM telemetry_queue"));
    telemetry_record(conn_, "error", "m", "", context);
    EXPECT_EQ(json::parse(rows().at(0).payload).at("context"), context) << context.dump();
  }
}

TEST_F(TelemetryTest, TakeClampsTheLimitAndGivesOldestFirst) {
  struct Case {
    std::int64_t limit;
    std::size_t want;
  };
  // Limits below 1 become 1 and those above 100 become 100. The 150 rows inserted below are more
  // than the upper bound, so 1000 giving 100 shows the clamp and not the end of the queue.
  const Case cases[] = {{0, 1}, {-5, 1}, {1, 1}, {2, 2}, {100, 100}, {1000, 100}};
  EXPECT_EQ(*telemetry_take(conn_, 10), json::array());
  std::vector<std::int64_t> ids;
  for (int i = 0; i < 150; ++i) ids.push_back(insert_raw(json{{"n", i}}.dump()));

  for (const auto& c : cases) {
    auto taken = telemetry_take(conn_, c.limit);
    ASSERT_TRUE(taken) << taken.error();
    ASSERT_EQ(taken->size(), c.want) << "limit " << c.limit;
    for (std::size_t i = 0; i < c.want; ++i) {
      // The same index picks the expected id and the expected n, so this checks the order as well
      // as the content.
      EXPECT_EQ((*taken)[i], (json{{"id", ids[i]}, {"report", {{"n", i}}}})) << "limit " << c.limit;
    }
  }
  EXPECT_EQ(rows().size(), 150u);  // taking changes nothing
}

TEST_F(TelemetryTest, StoredTextIsHandedOutAsItIs) {
  // The message of 900 characters is over the limit of 600, yet it must come back whole: cutting
  // happens in record_telemetry, not when a report is taken.
  const std::string long_crash = json{{"kind", "crash"}, {"message", repeat("x", 900)}}.dump();
  const std::int64_t broken = insert_raw("{\"kind\":\"crash\",\"mess");
  const std::int64_t crash = insert_raw(long_crash);

  auto taken = telemetry_take(conn_, 10);

  ASSERT_TRUE(taken);
  // The extra parentheses keep the commas inside the braces from splitting the macro's arguments.
  EXPECT_EQ(*taken,
            (json{{{"id", broken}, {"report", nullptr}}, {{"id", crash}, {"report", json::parse(long_crash)}}}));
  // A report that cannot be read must still leave the queue.
  EXPECT_TRUE(telemetry_ack(conn_, {broken}));
  ASSERT_EQ(rows().size(), 1u);
  EXPECT_EQ(rows()[0].id, crash);
}

TEST_F(TelemetryTest, AReportNestedTooDeepIsHandedOutAsUnreadable) {
  // Writing the answer recurses once per level: such a row must never reach it.
  const std::string deep = std::string(20'000, '[') + std::string(20'000, ']');
  // The brackets balance, so the text is well-formed JSON and only its depth can make the parser
  // refuse it.
  const std::int64_t id = insert_raw(R"({"kind":"crash","context":)" + deep + "}");

  auto taken = telemetry_take(conn_, 10);

  ASSERT_TRUE(taken);
  ASSERT_EQ(taken->size(), 1u);
  EXPECT_EQ((*taken)[0]["id"], id);
  EXPECT_TRUE((*taken)[0]["report"].is_null());
}

TEST_F(TelemetryTest, AckDeletesExactlyTheGivenRows) {
  const std::int64_t first = insert_raw("{}"), second = insert_raw("{}"), third = insert_raw("{}");

  EXPECT_TRUE(telemetry_ack(conn_, {}));
  // An id with no row is no error, since a DELETE that matches nothing succeeds.
  EXPECT_TRUE(telemetry_ack(conn_, {third + 100, -1}));
  EXPECT_EQ(rows().size(), 3u);

  // The repeated id finds its row already gone the second time, and the call still succeeds.
  EXPECT_TRUE(telemetry_ack(conn_, {third, first, first}));
  ASSERT_EQ(rows().size(), 1u);
  EXPECT_EQ(rows()[0].id, second);
}

TEST_F(TelemetryTest, DatabaseErrorsFailTakeAndAckButNotRecord) {
  ASSERT_TRUE(conn_.exec("DROP TABLE telemetry_queue"));

  // Both the insert and the trim fail here. The calls return nothing, so the test asks only that
  // they come back normally.
  record_telemetry(conn_, "error", "m", "", json::object());
  telemetry_record(conn_, "error", "m", "", json::object());

  auto taken = telemetry_take(conn_, 5);
  ASSERT_FALSE(taken);
  EXPECT_EQ(taken.error().text, "no such table: telemetry_queue");
  auto acked = telemetry_ack(conn_, {1});
  ASSERT_FALSE(acked);
  EXPECT_EQ(acked.error().text, "no such table: telemetry_queue");
}

// The page's commands: argument names, answers, and the lock around each body.
class SafetyCommandsTest : public ::testing::Test {
 protected:
  // The backup folder is set inside the temporary folder, so the backup command writes there. The
  // lock taken for this lasts to the end of SetUp and is free again when a test sends its first
  // command.
  void SetUp() override {
    dispatcher_.add(diagnostics_commands(NetworkProbe{}));
    dispatcher_.add(backup_commands());
    ASSERT_TRUE(app_.manage(state_));
    auto locked = state_->lock();
    ASSERT_TRUE(core::put_setting(locked.db(), "backup_dir", (dir_ / "backups").string()));
  }

  // Waits for the answer: a command that reaches a folder runs off the main thread.
  host::Answer invoke(const std::string& command, json args) {
    // Shared with the reply callback, which may run on another thread.
    auto promise = std::make_shared<std::promise<host::Answer>>();
    auto answer = promise->get_future();
    host::Invocation invocation{
        command, std::move(args), {}, host::Reply([promise](host::Answer a) { promise->set_value(std::move(a)); })};
    // An unknown command would never fulfil the promise, and waiting on the future would then
    // block forever, so this returns before the wait.
    if (!dispatcher_.invoke(app_, invocation)) return host::Answer::error("no such command: " + command);
    return answer.get();
  }

  // Declared before state_ for the same reason as in TelemetryTest: the database opens inside this
  // folder.
  TempDir dir_;
  std::shared_ptr<core::AppState> state_ =
      std::make_shared<core::AppState>(testing_support::open_migrated_db(dir_ / "lumvaro.db"));
  host::AppHandle app_ = host::make_app("com.lumvaro.test");
  core::Dispatcher dispatcher_;
};

TEST_F(SafetyCommandsTest, RecordTakeAckRoundTrip) {
  // The capital in "Crash" shows that the command goes through normalize_kind, and the bare 7 that
  // a context of any JSON type gets through.
  auto recorded = invoke("telemetry_record", {{"kind", "Crash"}, {"message", "m"}, {"stack", "s"}, {"context", 7}});
  EXPECT_EQ(recorded.kind, host::Answer::Kind::Json);
  EXPECT_EQ(recorded.text, "null");

  // A limit of 0 is raised to 1, so the one queued report is still handed out.
  auto taken = invoke("telemetry_take", {{"limit", 0}});
  ASSERT_EQ(taken.kind, host::Answer::Kind::Json) << taken.text;
  const json rows = json::parse(taken.text);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0]["report"]["kind"], "error");
  EXPECT_EQ(rows[0]["report"]["context"], 7);

  // Sends back the id from the answer, as the page does once a report is sent; the queue must then
  // be empty.
  auto acked = invoke("telemetry_ack", {{"ids", json::array({rows[0]["id"]})}});
  EXPECT_EQ(acked.text, "null");
  EXPECT_EQ(json::parse(invoke("telemetry_take", {{"limit", 5}}).text), json::array());
}

TEST_F(SafetyCommandsTest, BackupAnswersThePathAsJsonText) {
  auto answer = invoke("backup_database", json::object());

  ASSERT_EQ(answer.kind, host::Answer::Kind::Json) << answer.text;
  // The answer is a quoted JSON string, so it is parsed to get the bare path.
  const std::string path = json::parse(answer.text);
  EXPECT_EQ(fs::path(path).parent_path(), dir_ / "backups");
  EXPECT_TRUE(fs::is_regular_file(path));
}

TEST_F(SafetyCommandsTest, WrongArgumentTypeNeverReachesTheBody) {
  // The text "5" is not converted to a number; the answer is an error that names the argument, the
  // command and the expected type.
  auto answer = invoke("telemetry_take", {{"limit", "5"}});

  EXPECT_EQ(answer.kind, host::Answer::Kind::Error);
  EXPECT_EQ(answer.text, "invalid args `limit` for command `telemetry_take`: invalid type: string \"5\", expected i64");
}

}  // namespace
}  // namespace safety
