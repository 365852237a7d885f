/*
 * Tests the parts of the shell that stand between the core and a running event loop. The first
 * test drives a fake loop: what the core sends through its handle waits in a queue, and the test
 * compares what was recorded before and after it runs that queue. The other tests call the exit
 * sequence, the page file lookup and the building of an invocation directly, and compare the
 * returned value or status.
 */
#include "shell/loop.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace shell {
namespace {

// A loop that queues its work until the test runs it.
class FakeLoop final : public Loop {
 public:
  void post(std::function<void()> task) override { queue.push_back(std::move(task)); }
  void deliver_event(std::string_view event, const std::string& json) override {
    seen.push_back(std::string(event) + " " + json);
  }
  void exit(int code) override { seen.push_back("exit " + std::to_string(code)); }
  void run() {
    while (!queue.empty()) {
      // The task is taken out of the queue before it runs, so a task that posts another one does
      // not disturb it. Work posted meanwhile still runs in this same call.
      auto task = std::move(queue.front());
      queue.pop_front();
      task();
    }
  }

  std::deque<std::function<void()>> queue;
  std::vector<std::string> seen;
};

TEST(Loop, TheCoreReachesTheLoopOnlyWhileItsGateIsOpen) {
  FakeLoop loop;
  auto gate = std::make_shared<LoopGate>(loop);
  host::AppCore core;
  connect_core(core, gate);
  // The core lives on the stack, so the shared pointer gets a deleter that does nothing. The core
  // is declared before the handle and therefore outlives it.
  const host::AppHandle app(std::shared_ptr<host::AppCore>(&core, [](host::AppCore*) {}));

  app.emit("data-changed", nlohmann::json{{"table", 4}});
  app.exit(3);
  EXPECT_TRUE(loop.seen.empty()) << "nothing runs off the loop";
  loop.run();
  EXPECT_EQ(loop.seen, (std::vector<std::string>{R"(data-changed {"table":4})", "exit 3"}));

  // Work queued before the loop ended, and work handed over after, both stay undone.
  loop.seen.clear();
  app.emit("late", nullptr);
  // Closing between the emit and the run means the gate has to hold when a queued task runs, not
  // just when it is posted.
  gate->close();
  app.post_main([&loop] { loop.seen.push_back("main task"); });
  app.exit(1);
  loop.run();
  EXPECT_TRUE(loop.seen.empty());
}

TEST(Loop, TheExitSequenceRunsOnceAndNotAfterAQuietEnd) {
  std::vector<RunEvent> seen;
  const RunEventHandler record = [&seen](const host::AppHandle&, RunEvent event) { seen.push_back(event); };

  RunEvents events(host::AppHandle{}, record);
  events.ready();
  EXPECT_TRUE(events.end(5));
  // The first end settles the code: the second call returns false, leaves 5 in place and adds no
  // event.
  EXPECT_FALSE(events.end(0));
  EXPECT_EQ(events.exit_code(), 5);
  EXPECT_EQ(seen, (std::vector<RunEvent>{RunEvent::Ready, RunEvent::ExitRequested, RunEvent::Exit}));

  seen.clear();
  RunEvents failed(host::AppHandle{}, record);
  // A quiet end uses up the one end as well, but reports nothing to the handler.
  failed.end_quietly(1);
  EXPECT_FALSE(failed.end(0));
  EXPECT_EQ(failed.exit_code(), 1);
  EXPECT_TRUE(seen.empty());
}

TEST(Loop, PageFilesAreFoundByTheirDecodedPathAndRefusedAsBefore) {
  // The lookup knows the path with a real space, so "/a%20b.js" is found only if it is decoded
  // first.
  const PageFiles files = [](std::string_view path) -> std::optional<StaticFile> {
    if (path != "/a b.js") return std::nullopt;
    return StaticFile{"text/javascript", "x", {}};
  };
  struct Case {
    const char* method;
    const char* path;
    unsigned status;  // 200: found
  } cases[] = {
      {"GET", "/a%20b.js", 200}, {"HEAD", "/a%20b.js", 200}, {"POST", "/a%20b.js", 405},
      {"GET", "/a b.js", 200},   {"GET", "/a%2", 404},       {"GET", "/other.js", 404},
  };
  for (const auto& c : cases) {
    const auto file = find_page_file(files, c.method, c.path);
    // A found file has no status of its own, and 200 stands in for it here.
    EXPECT_EQ(file ? 200u : file.error().status, c.status) << c.method << " " << c.path;
  }
  EXPECT_EQ(find_page_file({}, "GET", "/").error().status, 404u);
}

TEST(Loop, ACommandBodyBecomesAnInvocationOrItsRefusal) {
  std::string answered;
  const host::Reply reply([&answered](host::Answer answer) { answered = answer.text; });
  auto made = make_invocation(CommandHead{"save_order", PayloadKind::Json}, host::Bytes{'{', '}'},
                              host::Headers{{"x-a", "1"}}, reply);
  ASSERT_TRUE(made);
  EXPECT_EQ(made->command, "save_order");
  EXPECT_EQ(std::get<nlohmann::json>(made->payload), nlohmann::json::object());
  EXPECT_EQ(made->headers.at("x-a"), "1");
  made->reply.send(host::Answer::error("sent"));
  EXPECT_EQ(answered, "sent");

  // A lone opening brace is incomplete JSON, so no invocation is made and the error carries the
  // status and a JSON string as body.
  const auto refused = make_invocation(CommandHead{"x", PayloadKind::Json}, host::Bytes{'{'}, {}, host::Reply{});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().status, 400u);
  EXPECT_EQ(refused.error().body(), R"("The request body is not valid JSON.")");
}

}  // namespace
}  // namespace shell
