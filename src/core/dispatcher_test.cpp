#include "core/dispatcher.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "core/settings_commands.h"
#include "core/settings.h"

namespace core {
namespace {

using nlohmann::json;

// Invokes `name` on `d` and waits for its one answer.
std::optional<host::Answer> call(const Dispatcher& d, const host::AppHandle& app, std::string name,
                                 host::Payload payload) {
  // Shared with the reply closure, because invoke() moves the invocation into a job when the
  // command runs off the main thread, and the promise has to live as long as that job needs it.
  auto promise = std::make_shared<std::promise<host::Answer>>();
  auto answer = promise->get_future();
  host::Invocation inv{std::move(name), std::move(payload), {}, host::Reply([promise](host::Answer a) {
                         promise->set_value(std::move(a));
                       })};
  // An unknown name sends no reply, and the promise is still held here, so going on to wait for
  // the future would block for good.
  if (!d.invoke(app, inv)) return std::nullopt;
  return answer.get();
}

class DispatcherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app = host::make_app("com.lumvaro.test");
    auto conn = *db::Connection::open(":memory:");
    // The table has to exist before the connection is moved into AppState; the settings commands
    // and the lock test read and write it.
    ASSERT_TRUE(conn.exec("CREATE TABLE settings (key TEXT PRIMARY KEY, value TEXT NOT NULL)"));
    state = std::make_shared<AppState>(std::move(conn));
    d.add(settings_commands());
    // Stand-in bodies under real command names, to exercise the argument reader.
    d.add({
        {"get_order", Runs::Main, Takes::State,
         command<std::int64_t>({"id"}, [](Call&, std::int64_t id) -> base::Result<json> { return id; })},
        {"list_orders", Runs::Main, Takes::State,
         command<std::string, std::string, std::optional<std::string>>(
             {"from", "to", "status"},
             [](Call&, std::string, std::string, std::optional<std::string> status) -> base::Result<json> {
               // The marker keeps an absent status apart from an empty one, which comes back as an
               // empty text.
               return status ? json(*status) : json("<none>");
             })},
        {"printer_ping", Runs::Blocking, Takes::Nothing,
         command<json_read::Port>({"port"},
                                  [](Call& c, json_read::Port p) -> base::Result<json> {
                                    // The body reports what it sees from inside the job. The JSON
                                    // object sorts its keys, which is why the expected text starts
                                    // with `mainThread`.
                                    return json{{"port", p.value},
                                                {"mainThread", std::this_thread::get_id() == main_thread},
                                                {"state", c.state != nullptr}};
                                  })},
        {"save_settings", Runs::Main, Takes::Writer,
         command<json_read::TextMap>(
             {"settings"}, [](Call& c, json_read::TextMap settings) { return save_settings(c.db(), settings); })},
        {"list_areas", Runs::Main, Takes::State,
         command<>({}, [](Call&) -> base::Result<json> { return json::array(); })},
        {"clear_menu", Runs::Main, Takes::State,
         command<>({}, [](Call&) -> base::Status { throw std::runtime_error("boom"); })},
    });
  }
  void manage() { ASSERT_TRUE(app.manage(state)); }
  // For registered names only: the optional from call() is dereferenced unchecked, and it is empty
  // when no command matches.
  host::Answer run(std::string name, host::Payload payload) { return *call(d, app, std::move(name), payload); }

  // Set during static initialisation, on the thread that goes on to run the tests, so a body can
  // compare its own thread with it.
  static inline std::thread::id main_thread = std::this_thread::get_id();
  host::AppHandle app;
  std::shared_ptr<AppState> state;
  Dispatcher d;
};

// 9223372036854775807 is the largest signed 64-bit value; one more still parses as an unsigned
// integer, so it is refused for its value and not as a floating point number. 7.0 and 7e0 parse to
// the same double, hence the same sentence. A null is found under its key and fails on type, while
// `[7]` is no object, so the lookup is skipped and the key counts as missing.
TEST_F(DispatcherTest, IntegersMustBeWrittenAsIntegers) {
  manage();
  struct Case {
    const char* args;
    const char* want;  // answer text: JSON result or error sentence
  } cases[] = {
      {R"({"id":7})", "7"},
      {R"({"id":-7})", "-7"},
      {R"({"id":9223372036854775807})", "9223372036854775807"},
      {R"({"id":7.0})", "invalid args `id` for command `get_order`: invalid type: floating point `7.0`, expected i64"},
      {R"({"id":7e0})", "invalid args `id` for command `get_order`: invalid type: floating point `7.0`, expected i64"},
      {R"({"id":"7"})", "invalid args `id` for command `get_order`: invalid type: string \"7\", expected i64"},
      {R"({"id":9223372036854775808})",
       "invalid args `id` for command `get_order`: invalid value: integer `9223372036854775808`, expected i64"},
      {R"({"id":null})", "invalid args `id` for command `get_order`: invalid type: null, expected i64"},
      {R"({})", "invalid args `id` for command `get_order`: command get_order missing required key id"},
      {R"([7])", "invalid args `id` for command `get_order`: command get_order missing required key id"},
  };
  for (const auto& c : cases) EXPECT_EQ(run("get_order", json::parse(c.args)).text, c.want) << c.args;
}

// Leaves out manage() on purpose: the row takes Nothing, so the command is answered without
// AppState and its body sees a null state. 65536 is one past the largest port and is refused
// before the body runs.
TEST_F(DispatcherTest, PortsAreIntegersUpTo65535AndRunOffTheMainThread) {
  struct Case {
    const char* args;
    const char* want;
  } cases[] = {
      {R"({"port":9100})", R"({"mainThread":false,"port":9100,"state":false})"},
      {R"({"port":65536})",
       "invalid args `port` for command `printer_ping`: invalid value: integer `65536`, expected u16"},
      {R"({"port":-1})", "invalid args `port` for command `printer_ping`: invalid value: integer `-1`, expected u16"},
  };
  for (const auto& c : cases) EXPECT_EQ(run("printer_ping", json::parse(c.args)).text, c.want) << c.args;
}

// read_arg refuses bytes before it looks for JSON, so the sentence names the first key asked for.
// With no keys there is nothing to read, and the body runs whatever the payload is.
TEST_F(DispatcherTest, BytesPayloadFailsOnTheFirstKey) {
  manage();
  auto answer = run("get_order", host::Bytes{1, 2, 3});
  EXPECT_EQ(answer.kind, host::Answer::Kind::Error);
  EXPECT_EQ(answer.text,
            "invalid args `id` for command `get_order`: command get_order expected a value for key id but the IPC "
            "call used a bytes payload");
  // A command without arguments does not care.
  EXPECT_EQ(run("list_areas", host::Bytes{1}).text, "[]");
}

TEST_F(DispatcherTest, OnlyTheExactNameMatches) {
  manage();
  for (const char* name : {"Get_Settings", "get_settings ", " get_settings", "getSettings", "get_order_", "nope"}) {
    EXPECT_FALSE(call(d, app, name, json::object())) << name;
  }
  // Shows that the near misses above failed on spelling, not because the command was absent.
  EXPECT_TRUE(call(d, app, "get_settings", json::object()));
}

// An absent key gives an empty optional in read_arg itself, while a present null goes through the
// JSON reader and ends the same way. A present value of the wrong type is still refused, never
// taken as absent.
TEST_F(DispatcherTest, OptionalArgumentAbsentOrNullIsNoneButEmptyTextIsText) {
  manage();
  struct Case {
    const char* args;
    const char* want;
  } cases[] = {
      {R"({"from":"a","to":"b"})", R"("<none>")"},
      {R"({"from":"a","to":"b","status":null})", R"("<none>")"},
      {R"({"from":"a","to":"b","status":""})", R"("")"},
      {R"({"from":"a","to":"b","status":"paid"})", R"("paid")"},
      {R"({"to":"b"})", "invalid args `from` for command `list_orders`: command list_orders missing required key from"},
      {R"({"from":"a","to":"b","status":1})",
       "invalid args `status` for command `list_orders`: invalid type: integer `1`, expected a string"},
  };
  for (const auto& c : cases) EXPECT_EQ(run("list_orders", json::parse(c.args)).text, c.want) << c.args;
}

// The whole map is read before the body is called, so one bad value keeps the good `a` and `z`
// from being written too. The later save of `a` alone shows that the empty result came from the
// refusal.
TEST_F(DispatcherTest, SaveSettingsRefusesANonTextValueAndStoresNothing) {
  manage();
  auto answer = run("save_settings", json::parse(R"({"settings":{"a":"1","lan_port":9000,"z":"2"}})"));
  EXPECT_EQ(answer.text,
            "invalid args `settings` for command `save_settings`: invalid type: integer `9000`, expected a string");
  EXPECT_EQ(run("get_settings", json::object()).text, "{}");
  EXPECT_EQ(run("save_settings", json::parse(R"({"settings":{"a":"1"}})")).text, "null");
  EXPECT_EQ(run("get_settings", json::object()).text, R"({"a":"1"})");
}

// run() looks up the state before it calls the handler, and the handler is what reads arguments,
// so of the two faults only the first is answered.
TEST_F(DispatcherTest, StateLookupComesBeforeArguments) {
  auto answer = run("get_order", json::object());  // state not managed yet, args missing too
  EXPECT_EQ(answer.kind, host::Answer::Kind::Error);
  EXPECT_TRUE(answer.text.starts_with("state not managed for field `state` on command `get_order`. ")) << answer.text;
}

TEST_F(DispatcherTest, ExceptionInABodyIsReportedAndAnswered) {
  manage();
  // Static, so that the lambda below can write to it without a capture.
  static std::string reported;
  base::set_fatal_reporter([](std::string_view message, std::string_view location) {
    reported = std::string(message) + " @ " + std::string(location);
  });
  auto answer = run("clear_menu", json::object());
  // The reporter is set for the whole program, so it is cleared before another test can reach this
  // one.
  base::set_fatal_reporter(nullptr);
  EXPECT_EQ(answer.kind, host::Answer::Kind::Error);
  EXPECT_EQ(answer.text, "Something went wrong: boom");
  EXPECT_EQ(reported, "boom @ command clear_menu");
}

// The page tells failures apart by their kind: whatever form a body answers
// in, and for a refused argument, the kind reaches the answer beside the
// sentence.
TEST_F(DispatcherTest, AFailureKeepsItsKindOnTheWayToThePage) {
  manage();
  // The three bodies fail as a Status, a JSON result and a bytes result, so each goes through its
  // own to_answer overload. They take Nothing; manage() is there for the `save_settings` case,
  // which needs the writer.
  d.add({
      {"delete_area", Runs::Main, Takes::Nothing,
       command<std::int64_t>({"id"},
                             [](Call&, std::int64_t id) -> base::Status { return base::not_found("Area", id); })},
      {"save_order", Runs::Main, Takes::Nothing,
       command<>({}, [](Call&) -> base::Result<json> { return base::conflict("Changed elsewhere."); })},
      {"cloud_backup_file", Runs::Main, Takes::Nothing,
       command<>({}, [](Call&) -> base::Result<host::Bytes> { return base::database_error("disk I/O error"); })},
  });
  struct Case {
    const char* command;
    const char* args;
    base::ErrorKind want;
  } cases[] = {
      {"delete_area", R"({"id":7})", base::ErrorKind::NotFound},
      {"delete_area", R"({"id":"7"})", base::ErrorKind::Input},
      {"save_order", "{}", base::ErrorKind::Conflict},
      {"cloud_backup_file", "{}", base::ErrorKind::Database},
      {"save_settings", R"({"settings":{"a":1}})", base::ErrorKind::Input},
  };
  for (const auto& c : cases) {
    const auto answer = run(c.command, json::parse(c.args));
    EXPECT_EQ(answer.kind, host::Answer::Kind::Error) << c.command << " " << c.args;
    // Compares the names of the kinds so that a failure prints words.
    EXPECT_EQ(base::error_kind_name(answer.error_kind), base::error_kind_name(c.want)) << c.command << " " << c.args;
  }
}

// A writer's body holds the lock throughout: a second writer that starts
// meanwhile waits for it, so its read sees the first one's work.
TEST_F(DispatcherTest, AWriterHoldsTheLockForItsWholeBody) {
  manage();
  std::promise<void> entered;
  std::promise<void> release;
  // A shared future because the handler is kept in a std::function, which needs a copyable
  // closure, and a plain future cannot be copied.
  auto released = release.get_future().share();
  d.add({
      {"slow_write", Runs::Runtime, Takes::Writer,
       command<>({},
                 [&entered, released](Call& c) -> base::Status {
                   // Leaves '1' in place while the body pauses: a second command let in too early
                   // would read that, and one that waited reads '2'.
                   TRY(c.db().exec("INSERT INTO settings (key, value) VALUES ('first', '1')"));
                   entered.set_value();
                   released.wait();
                   return c.db().exec("UPDATE settings SET value = '2' WHERE key = 'first'");
                 })},
      {"read_first", Runs::Runtime, Takes::Writer,
       command<>({},
                 [](Call& c) -> base::Result<json> {
                   auto stmt = TRY(c.db().prepare("SELECT value FROM settings WHERE key = 'first'"));
                   TRY(stmt.step());
                   return json(TRY(stmt.get_text(0)));
                 })},
  });
  // run() blocks until its answer arrives, so each call gets its own thread to let the two
  // overlap.
  auto first = std::async(std::launch::async, [&] { return run("slow_write", json::object()); });
  // Without this wait the second command could take the lock first and find no row to read.
  entered.get_future().wait();
  auto second = std::async(std::launch::async, [&] { return run("read_first", json::object()); });
  EXPECT_EQ(second.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
  // Has to come before first.get(), since the first body does not finish until it is released.
  release.set_value();
  EXPECT_EQ(first.get().text, "null");
  EXPECT_EQ(second.get().text, R"("2")");
}

// Both bodies would answer 1, so the refusal also shows that neither ran: run() returns before it
// tries to lock a state that is not there.
TEST_F(DispatcherTest, AReaderAndAWriterAreRefusedWithoutState) {
  d.add({
      {"a_reader", Runs::Main, Takes::Reader, command<>({}, [](Call&) -> base::Result<json> { return json(1); })},
      {"a_writer", Runs::Main, Takes::Writer, command<>({}, [](Call&) -> base::Result<json> { return json(1); })},
  });
  for (const char* name : {"a_reader", "a_writer"}) {
    EXPECT_EQ(run(name, json::object()).text,
              fmt::format("state not managed for field `state` on command `{}`. Register AppState with the "
                          "application before this command is used.",
                          name));
  }
}

TEST(DispatcherDeathTest, ANameGivenTwiceAbortsAtStartUp) {
  Dispatcher d;
  // Builds a fresh row for each call, since add() takes its rows over.
  auto row = [] {
    return Command{"get_settings", Runs::Main, Takes::State, command<>({}, [](Call&) -> base::Status { return {}; })};
  };
  d.add({row()});
  // The second add() runs in a child process, which aborts there; the text is matched against what
  // that process writes to stderr.
  EXPECT_DEATH(d.add({row()}), "get_settings is registered twice");
}

}  // namespace
}  // namespace core
