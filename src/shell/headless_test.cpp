/*
 * Runs the headless bridge end to end over real loopback HTTP and checks statuses, headers,
 * bodies, event frames, run events and exit codes. A fixture runs the loop on a second thread,
 * learns the port and token from `on_listening`, and then lets the test thread send requests. What
 * the loop and workers go on writing after that sits behind one mutex. The failed-setup test calls
 * `run_headless` directly, since a run that never listens would leave the fixture waiting.
 */
#include "shell/headless.h"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "headless_app.h"

namespace shell {
namespace {

using namespace std::chrono_literals;
using testing_support::command_headers;
using testing_support::EventReader;
using testing_support::http_request;
using testing_support::HttpConnection;
using testing_support::HttpHeaders;

// run_headless on a thread of its own, with a handful of commands shaped like
// the program's: main-thread ones answering inline, a run-time one answering
// later from a worker, one that emits an event, one that takes raw bytes.
class TestBridge {
 public:
  // Returns only once the bridge listens, so a test can send its first request at once.
  explicit TestBridge(SetupHook setup = nullptr) : app_(host::make_app("lumvaro-headless-test")) {
    HeadlessOptions options;
    // Only "/" exists here; the 404 check relies on any other path giving nullopt.
    options.files = [](std::string_view path) -> std::optional<StaticFile> {
      if (path != "/") return std::nullopt;
      return StaticFile{"text/html; charset=utf-8",
                        "<!doctype html><title>Lumvaro</title>",
                        {{"content-security-policy", "default-src 'self'"}}};
    };
    std::promise<void> listening;
    auto listening_done = listening.get_future();
    // Both values are written before `set_value`, and the constructor goes on only after the
    // future is ready, so the test thread reads them without a lock.
    options.on_listening = [this, &listening](std::uint16_t port, const std::string& token) {
      port_ = port;
      token_ = token;
      listening.set_value();
    };
    auto invoke = [this](const host::AppHandle& app, host::Invocation& invocation) {
      return this->invoke(app, invocation);
    };
    // Run events arrive on the loop thread while a test may be reading the list, hence the lock.
    auto on_event = [this](const host::AppHandle&, RunEvent event) {
      std::lock_guard lock(mutex_);
      events_.push_back(event);
    };
    // Setup comes before `on_listening` on the same thread, so the loop's thread id is also in
    // place when the constructor returns. Without a hook from the test, an empty Status stands for
    // success.
    auto setup_hook = [this, setup](const host::AppHandle& app) -> base::Status {
      loop_thread_ = std::this_thread::get_id();
      return setup ? setup(app) : base::Status{};
    };
    // The options and handlers are captured by copy because the constructor's locals are gone
    // while the run still goes on.
    exit_code_ = std::async(std::launch::async, [this, options, invoke, setup_hook, on_event] {
      return run_headless(app_, options, invoke, setup_hook, on_event);
    });
    if (listening_done.wait_for(10s) != std::future_status::ready)
      throw std::runtime_error("the bridge never listened");
  }

  // Asks for an exit only if the run is still going, then waits, so the loop has finished before
  // the members it uses go away. `valid()` is false once `wait_exit` has taken the code, and such
  // a future must not be waited on.
  ~TestBridge() {
    if (exit_code_.valid() && exit_code_.wait_for(0s) != std::future_status::ready) app_.exit(0);
    if (exit_code_.valid()) exit_code_.wait();
  }

  // On a timeout the future stays valid and the destructor still ends the run. On success `get()`
  // uses the future up, so do not call this again after it has given a code.
  std::optional<int> wait_exit(std::chrono::seconds timeout) {
    if (exit_code_.wait_for(timeout) != std::future_status::ready) return std::nullopt;
    return exit_code_.get();
  }

  std::vector<RunEvent> events() {
    std::lock_guard lock(mutex_);
    return events_;
  }

  const host::AppHandle& app() const { return app_; }
  std::uint16_t port() const { return port_; }
  const std::string& token() const { return token_; }
  std::thread::id loop_thread() const { return loop_thread_; }
  // The id of no thread until a "later" worker has stored its own. The worker does so before it
  // replies, so a caller holding the answer sees the id.
  std::thread::id worker_thread() {
    std::lock_guard lock(mutex_);
    return worker_thread_;
  }
  std::thread::id command_thread() {
    std::lock_guard lock(mutex_);
    return command_thread_;
  }

  // The command goes into the path as given, so a name with special characters must already be
  // percent-encoded.
  testing_support::HttpResponse call(std::string_view command, std::string_view body = "{}") const {
    return http_request(port_, "POST", fmt::format("/ipc/{}", command), command_headers(token_), body);
  }

 private:
  // False means the name is unknown and nothing was sent; the bridge then answers with its own
  // "not found" refusal. True means the reply was sent here or will be sent by a worker.
  bool invoke(const host::AppHandle& app, host::Invocation& invocation) {
    {
      // The lock ends with this block so that no command runs while holding it; the mutex is not
      // recursive and the run event handler takes it too.
      std::lock_guard lock(mutex_);
      command_thread_ = std::this_thread::get_id();
    }
    const std::string& name = invocation.command;
    if (name == "hello") {
      // Raw bytes give a null pointer here, and then "args" is JSON null. The JSON object sorts
      // its keys, which is why the expected bodies have "args" before "greeting".
      const auto* args = std::get_if<nlohmann::json>(&invocation.payload);
      invocation.reply.send(host::Answer::json({{"greeting", "hi"}, {"args", args ? *args : nullptr}}));
    } else if (name == "announce") {
      // `std::get` throws on a raw-bytes payload, so this command must be sent as JSON.
      app.emit("data-changed", std::get<nlohmann::json>(invocation.payload));
      invocation.reply.send(host::Answer::null());
    } else if (name == "later") {
      // The worker holds its own copies of the reply and the future, so it can answer after this
      // call has returned and the invocation is gone. The bounded wait lets the worker finish even
      // if "release" never comes.
      app.runtime().spawn([this, reply = invocation.reply, released = released_] {
        released.wait_for(10s);
        {
          std::lock_guard lock(mutex_);
          worker_thread_ = std::this_thread::get_id();
        }
        reply.send(host::Answer::json_text("\"late\""));
      });
    } else if (name == "release") {
      // A promise can be set only once, so send "release" at most once per bridge.
      release_.set_value();
      invocation.reply.send(host::Answer::null());
    } else if (name == "fail") {
      invocation.reply.send(host::Answer::error("The printer is out of paper."));
    } else if (name == "stale") {
      // An error with a kind: Conflict reaches the client as the kind header "conflict", while the
      // bare sentence of "fail" arrives as "refused".
      invocation.reply.send(host::Answer::error(base::Error{base::ErrorKind::Conflict, "Changed elsewhere."}));
    } else if (name == "echo_bytes") {
      // Joining the header's value to the body lets one response prove that both arrived.
      host::Bytes bytes = std::get<host::Bytes>(invocation.payload);
      const std::string tail = "|" + invocation.headers["x-file-name"];
      bytes.insert(bytes.end(), tail.begin(), tail.end());
      invocation.reply.send(host::Answer::raw(std::move(bytes)));
    } else if (name == "exit") {
      // 7 differs from the 0 of a signal and the 1 of a failed setup, so the test can tell that
      // this very code was kept.
      app.exit(7);
      invocation.reply.send(host::Answer::null());
    } else {
      return false;
    }
    return true;
  }

  std::uint16_t port_ = 0;
  std::string token_;
  std::future<int> exit_code_;
  std::promise<void> release_;
  // Must stay below `release_`, whose future it takes on construction. It is shared so that each
  // "later" worker can wait on a copy.
  std::shared_future<void> released_ = release_.get_future().share();
  // Guards `events_`, `worker_thread_` and `command_thread_`. The port, token and loop thread id
  // need no lock, as they are set before the constructor returns.
  std::mutex mutex_;
  std::vector<RunEvent> events_;
  std::thread::id loop_thread_;
  std::thread::id worker_thread_;
  std::thread::id command_thread_;
  // Last, so it goes first: its run time joins the workers that use the members above.
  host::AppHandle app_;
};

// The Host header must be a loopback name with the exact bound port. The command requests carry
// the right token, so a 403 there comes from the host alone.
TEST(HeadlessBridge, OnlyTheLoopbackHostMayDriveTheTill) {
  TestBridge bridge;
  const std::string port = std::to_string(bridge.port());
  // A port that is surely not the bound one: 50000 gives 50001, and 65535, which has no successor,
  // gives 1.
  const std::string other_port = std::to_string(bridge.port() == 65535 ? 1 : bridge.port() + 1);
  struct Case {
    std::string host;  // empty: no Host header at all
    int want;
  };
  const std::vector<Case> cases = {
      {"127.0.0.1:" + port, 200},
      {"localhost:" + port, 200},
      {"evil.com:" + port, 403},
      {"127.0.0.1:" + other_port, 403},
      {"localhost", 403},
      {"127.0.0.1", 403},
      {"", 403},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("host '" + c.host + "'");
    HttpHeaders headers = command_headers(bridge.token());
    headers.emplace_back("host", c.host);
    EXPECT_EQ(http_request(bridge.port(), "POST", "/ipc/hello", headers, "{}").status, c.want);
    EXPECT_EQ(http_request(bridge.port(), "GET", "/", {{"host", c.host}}).status, c.want);
  }
}

TEST(HeadlessBridge, CommandsAndEventsNeedTheRunToken) {
  TestBridge bridge;
  std::string wrong = bridge.token();
  // Changes only the last character, so the token keeps its length and differs in one place: an
  // ending of "a" becomes "0", and "0" becomes "1".
  wrong.back() = wrong.back() == '0' ? '1' : '0';
  struct Case {
    std::optional<std::string> token;
    int want;
  };
  const std::vector<Case> cases = {
      {std::nullopt, 401}, {"", 401}, {wrong, 401}, {bridge.token() + "0", 401}, {bridge.token(), 200}};
  for (const auto& c : cases) {
    SCOPED_TRACE("token '" + c.token.value_or("(none)") + "'");
    // Built by hand because the "no token" case must leave the header out altogether.
    HttpHeaders headers = {{"content-type", "application/json"}};
    if (c.token) headers.emplace_back("x-lumvaro-token", *c.token);
    EXPECT_EQ(http_request(bridge.port(), "POST", "/ipc/hello", headers, "{}").status, c.want);
    if (c.token) {
      EXPECT_EQ(EventReader(bridge.port(), *c.token).status(), c.want);
    }
  }
  // The stream without any token, which the loop skips because EventReader is always given one.
  EXPECT_EQ(http_request(bridge.port(), "GET", "/events").status, 401);
}

// All cases share one connection, so a refused request must also leave it fit for the next one.
TEST(HeadlessBridge, CommandAnswersOnOneKeptAliveConnection) {
  TestBridge bridge;
  // arrays(2) gives "[[1]]".
  auto arrays = [](std::size_t levels) { return std::string(levels, '[') + "1" + std::string(levels, ']'); };
  struct Case {
    std::string target;
    std::string content_type;
    std::string body;
    int want_status;
    std::string want_body;
    std::string want_kind = "";  // the kind header of a refusal; empty for none
  };
  // An empty body counts as {}, but a single space is not valid JSON. Names are decoded before
  // lookup: %6f turns "hell%6f" into "hello", %20 leaves the second space in "Command hello  not
  // found", and %zz cannot be decoded. 128 levels of nesting pass and 129 are refused.
  const std::vector<Case> cases = {
      {"/ipc/hello", "application/json", R"({"tableId":4})", 200, R"({"args":{"tableId":4},"greeting":"hi"})"},
      {"/ipc/hello", "application/json", "", 200, R"({"args":{},"greeting":"hi"})"},
      {"/ipc/hello", "Application/JSON; charset=utf-8", "[1,2]", 200, R"({"args":[1,2],"greeting":"hi"})"},
      {"/ipc/fail", "application/json", "{}", 400, R"("The printer is out of paper.")", "refused"},
      {"/ipc/stale", "application/json", "{}", 400, R"("Changed elsewhere.")", "conflict"},
      {"/ipc/nope", "application/json", "{}", 400, R"("Command nope not found")", "not_found"},
      {"/ipc/hello%20", "application/json", "{}", 400, R"("Command hello  not found")", "not_found"},
      {"/ipc/hell%6f", "application/json", "{}", 200, R"({"args":{},"greeting":"hi"})"},
      {"/ipc/hello", "application/json", "{\"tableId\":", 400, R"("The request body is not valid JSON.")", "input"},
      {"/ipc/hello", "application/json", " ", 400, R"("The request body is not valid JSON.")", "input"},
      {"/ipc/hello", "application/json", arrays(128), 200, R"({"args":)" + arrays(128) + R"(,"greeting":"hi"})"},
      {"/ipc/hello", "application/json", arrays(129), 400, R"("The request body nests deeper than 128 levels.")",
       "input"},
      {"/ipc/hello", "application/json", arrays(20'000), 400, R"("The request body nests deeper than 128 levels.")",
       "input"},
      {"/ipc/hell%zz", "application/json", "{}", 400, R"("The command name is not valid.")", "input"},
      {"/ipc/hello", "text/plain", "{}", 415, ""},
  };
  HttpConnection connection(bridge.port());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target + " " + c.content_type + " " + c.body.substr(0, 40));
    const auto res = connection.request("POST", c.target, command_headers(bridge.token(), c.content_type), c.body);
    EXPECT_EQ(res.status, c.want_status);
    // An empty `want_body` means the body is not compared, as in the 415 case.
    if (!c.want_body.empty()) {
      EXPECT_EQ(res.body, c.want_body);
    }
    EXPECT_EQ(res.header("x-lumvaro-error-kind"), c.want_kind);
    EXPECT_EQ(res.header("content-type"), "application/json");
    EXPECT_EQ(res.header("cache-control"), "no-store");
    EXPECT_EQ(res.header("x-content-type-options"), "nosniff");
  }
  // Main-thread commands run on the loop, like the window's commands.
  EXPECT_EQ(bridge.command_thread(), bridge.loop_thread());
  // The token is right here, so only the method can be the reason for the refusal.
  EXPECT_EQ(connection.request("GET", "/ipc/hello", {{"x-lumvaro-token", bridge.token()}}).status, 405);
}

TEST(HeadlessBridge, BytesReachTheCommandWithTheirHeaders) {
  TestBridge bridge;
  // The length is given because the text holds NUL bytes; without it the string would stop after 8
  // of its 16 bytes.
  const std::string png("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
  HttpHeaders headers = command_headers(bridge.token(), "application/octet-stream");
  headers.emplace_back("X-File-Name", "Table 4-Bill-17.png");
  const auto res = http_request(bridge.port(), "POST", "/ipc/echo_bytes", headers, png);
  EXPECT_EQ(res.status, 200);
  EXPECT_EQ(res.header("content-type"), "application/octet-stream");
  EXPECT_EQ(res.body, png + "|Table 4-Bill-17.png");
}

TEST(HeadlessBridge, RunTimeCommandAnswersLaterWhileTheLoopServesOthers) {
  TestBridge bridge;
  // `call` blocks until the answer comes, so it needs its own thread. Either request may arrive
  // first: after an early "release" the worker finds the future ready and does not wait.
  auto later = std::async(std::launch::async, [&] { return bridge.call("later"); });
  // "later" waits for "release": the loop must be free to run it meanwhile.
  EXPECT_EQ(bridge.call("release").status, 200);
  ASSERT_EQ(later.wait_for(10s), std::future_status::ready);
  const auto res = later.get();
  EXPECT_EQ(res.status, 200);
  EXPECT_EQ(res.body, "\"late\"");
  EXPECT_NE(bridge.worker_thread(), bridge.loop_thread());
}

TEST(HeadlessBridge, EmittedEventReachesEveryStreamWithExactFraming) {
  TestBridge bridge;
  // Both streams are opened before the event is emitted, so each of them must receive it.
  EventReader first(bridge.port(), bridge.token());
  EventReader second(bridge.port(), bridge.token());
  ASSERT_EQ(first.status(), 200);
  EXPECT_EQ(first.header("content-type"), "text/event-stream");
  EXPECT_EQ(first.header("cache-control"), "no-cache");

  EXPECT_EQ(bridge.call("announce", R"({"orderId":5,"tableName":"T 4"})").status, 200);
  for (EventReader* reader : {&first, &second}) {
    const auto event = reader->next(5s);
    ASSERT_TRUE(event);
    // Compares the whole frame, including the blank line that ends it.
    EXPECT_EQ(event->raw, "event: data-changed\ndata: {\"orderId\":5,\"tableName\":\"T 4\"}\n\n");
  }
}

TEST(HeadlessBridge, PageFilesNeedNoToken) {
  TestBridge bridge;
  // The query plays no part in finding the file, and its made-up token is not checked.
  const auto page = http_request(bridge.port(), "GET", "/?token=abc");
  EXPECT_EQ(page.status, 200);
  EXPECT_EQ(page.body, "<!doctype html><title>Lumvaro</title>");
  EXPECT_EQ(page.header("content-type"), "text/html; charset=utf-8");
  EXPECT_EQ(page.header("content-security-policy"), "default-src 'self'");

  // HEAD reports the length that GET would send, but sends no body.
  const auto head = http_request(bridge.port(), "HEAD", "/");
  EXPECT_EQ(head.status, 200);
  EXPECT_EQ(head.header("content-length"), std::to_string(page.body.size()));
  EXPECT_EQ(head.body, "");

  EXPECT_EQ(http_request(bridge.port(), "GET", "/assets/missing.js").status, 404);
  // The path exists, so the 405 is about the method.
  EXPECT_EQ(http_request(bridge.port(), "DELETE", "/").status, 405);
}

TEST(HeadlessBridge, ExitRunsTheExitEventAndEndsTheLoop) {
  struct Case {
    std::string name;
    std::function<void(TestBridge&)> trigger;
    int want_code;
  };
  // The signals go to the whole test process, so the run must be handling them by then; their
  // default action would end the test program.
  const std::vector<Case> cases = {
      // The loop may end before the command's own answer is written.
      {"app.exit from a main-thread command",
       [](TestBridge& b) {
         try {
           b.call("exit");
         } catch (const std::runtime_error&) {
         }
       },
       7},
      {"app.exit from another thread", [](TestBridge& b) { b.app().exit(3); }, 3},
      {"SIGTERM", [](TestBridge&) { ::kill(::getpid(), SIGTERM); }, 0},
      {"SIGINT", [](TestBridge&) { ::kill(::getpid(), SIGINT); }, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A run ends only once, so each case gets a new bridge.
    TestBridge bridge;
    c.trigger(bridge);
    const auto code = bridge.wait_exit(10s);
    ASSERT_TRUE(code);
    EXPECT_EQ(*code, c.want_code);
    // Comparing the full list also proves that each event came exactly once.
    EXPECT_EQ(bridge.events(), (std::vector{RunEvent::Ready, RunEvent::ExitRequested, RunEvent::Exit}));
    // Once the run is over, nothing answers on its port any more.
    EXPECT_THROW(http_request(bridge.port(), "GET", "/"), std::runtime_error);
  }
}

TEST(HeadlessBridge, FailedSetupEndsWithCodeOneAndNoAddress) {
  auto app = host::make_app("lumvaro-headless-test");
  std::vector<RunEvent> events;
  bool listened = false;
  HeadlessOptions options;
  options.on_listening = [&](std::uint16_t, const std::string&) { listened = true; };
  // Capturing starts before the run so that an address line, if one were written, would show up in
  // `out`.
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  const int code = run_headless(
      app, options, [](const host::AppHandle&, host::Invocation&) { return false; },
      [](const host::AppHandle&) -> base::Status { return base::fail("unable to open database file"); },
      [&](const host::AppHandle&, RunEvent event) { events.push_back(event); });
  const std::string err = testing::internal::GetCapturedStderr();
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(code, 1);
  // The hook's sentence is the owner's, told alone.
  EXPECT_EQ(err, "unable to open database file\n");
  EXPECT_EQ(out, "");
  // Not even the exit events may run when setup fails.
  EXPECT_TRUE(events.empty());
  EXPECT_FALSE(listened);
}

}  // namespace
}  // namespace shell
