/*
 * Tests the permission rules alone and then together with the commands they guard. The first tests
 * ask the check functions directly about operations, callers and addresses. The later ones pass
 * whole invocations to run_shell_command with a fake host, which records the calls that reach it
 * and answers null. Comparing the recorded calls with the answer shows that a refused command gets
 * an error and leaves the window alone. The final test walks the grant list itself, so a new grant
 * is covered without a new case.
 */
#include "shell/permissions.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "shell/plugins.h"

namespace {

using host::Answer;
using shell::Caller;

// The origin is written out here instead of taken from kPageOrigin, so a change to that constant
// makes these tests fail.
constexpr Caller kOurPage{"main", "lumvaro://localhost"};

TEST(ShellPermissions, OnlyTheGrantedOperationsRun) {
  const struct {
    std::string_view command;
    bool allowed;
  } cases[] = {
      {"plugin:process|restart", true},
      {"plugin:process|exit", false},
      {"plugin:window|maximize", true},
      {"plugin:window|destroy", true},
      {"plugin:window|close", false},
      {"plugin:window|minimize", false},
      {"plugin:window|set_title", false},
      {"plugin:window|set_size", false},
      {"plugin:window|set_position", false},
      {"plugin:window|set_fullscreen", false},
      {"plugin:window|unmaximize", false},
      {"plugin:opener|open_url", true},
      {"plugin:opener|reveal_item_in_dir", true},
      {"plugin:opener|open_path", false},
      {"plugin:updater|check", true},
      {"plugin:updater|download", true},
      {"plugin:updater|install", true},
      {"plugin:updater|download_and_install", true},
      {"plugin:fs|read_file", false},
      {"plugin:shell|execute", false},
      // Names are exact.
      {"plugin:window|Maximize", false},
      {"plugin:window|maximize ", false},
      {"plugin:window|maximize|destroy", false},
      {"plugin:process|restart\n", false},
  };
  for (const auto& c : cases) {
    // An empty status means allowed, which is why has_value is compared with the flag. The near
    // misses in the table, such as a trailing space or another letter case, hold because names are
    // compared whole.
    EXPECT_EQ(shell::check_shell_call(c.command, kOurPage).has_value(), c.allowed) << c.command;
  }
}

TEST(ShellPermissions, OnlyOurPageInTheMainWindowMayCall) {
  // Each caller is wrong in just one part, the window or the origin, so neither check can cover
  // for the other.
  const Caller refused[] = {
      {"other", "lumvaro://localhost"}, {"", "lumvaro://localhost"}, {"main", "http://127.0.0.1:8790"},
      {"main", "https://example.com"},  {"main", "lumvaro://evil"},  {"main", ""},
  };
  for (const auto& caller : refused) {
    EXPECT_FALSE(shell::check_shell_call("plugin:window|maximize", caller)) << caller.window << " " << caller.origin;
  }
  EXPECT_TRUE(shell::check_shell_call("plugin:window|maximize", kOurPage));
}

TEST(ShellPermissions, TheOpenerStaysInItsAddressScope) {
  const struct {
    std::string_view address;
    bool allowed;
  } cases[] = {
      {"ms-quick-assist:", true},
      {"ms-quick-assist:start", true},
      {"mailto:owner@example.com", true},
      {"tel:+919800000000", true},
      {"http://example.com", true},
      {"https://wa.me/919800000000?text=Bill", true},
      {"https://", true},
      {"file:///etc/passwd", false},
      {"file:///home/cashier/Documents/Lumvaro%20Bills/b.png", false},
      {"javascript:alert(1)", false},
      {"data:text/html,<p>hi</p>", false},
      {"lumvaro://localhost/index.html", false},
      {"ftp://example.com/x", false},
      {"smb://server/share", false},
      {"https:example.com", false},
      {"http:/example.com", false},
      {"xhttps://example.com", false},
      {" https://example.com", false},
      {"ms-quick-assist", false},
      {"", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(shell::opener_scope_allows(c.address), c.allowed) << c.address;
  }
}

TEST(ShellPermissions, ProgramCommandsAreNotShellOperations) {
  EXPECT_FALSE(shell::is_shell_command("get_settings"));
  EXPECT_FALSE(shell::is_shell_command("plugin"));
  // The prefix alone decides this, so an operation that is not granted is still a shell command
  // and goes to the permission check.
  EXPECT_TRUE(shell::is_shell_command("plugin:process|exit"));
}

// Records what reached the window.
class FakeHost : public shell::ShellHost {
 public:
  // Update is not overridden in this class, so the updater commands get the answer of ShellHost
  // itself, which the cases below expect to be an error.
  std::vector<std::string> calls;
  void maximize(host::Reply reply) override { done("maximize", reply); }
  void destroy(host::Reply reply) override { done("destroy", reply); }
  void open_url(std::string address, host::Reply reply) override { done("open " + address, reply); }
  void reveal(std::vector<std::string> paths, host::Reply reply) override {
    std::string call = "reveal";
    for (const auto& path : paths) call += " " + path;
    done(call, reply);
  }
  void restart(host::Reply reply) override { done("restart", reply); }

 private:
  // Records the call and then answers null, so a finished operation leaves both a call and an
  // answer to compare.
  void done(std::string call, const host::Reply& reply) {
    calls.push_back(std::move(call));
    reply.send(host::Answer::null());
  }
};

// The answer stays empty when nothing was sent, which sets a missing reply apart from an error.
struct Outcome {
  std::vector<std::string> calls;
  std::optional<host::Answer> answer;
};

// Runs one command against a fresh host, so no calls carry over from one case to the next.
Outcome run(std::string command, nlohmann::json args, Caller caller = kOurPage) {
  FakeHost host;
  std::optional<host::Answer> answer;
  host::Invocation invocation;
  invocation.command = std::move(command);
  invocation.payload = std::move(args);
  // The reply writes into a local variable by reference, so the answer must come before this
  // function returns. The fake host answers at once, within the call.
  invocation.reply = host::Reply([&](host::Answer a) { answer = std::move(a); });
  shell::run_shell_command(host, caller, invocation);
  return {host.calls, answer};
}

TEST(ShellCommands, AreCheckedBeforeTheyRun) {
  // Each case fills either the expected call or the expected error, not both. Together they cover
  // the grant, the caller, and the arguments that the operations read.
  const struct {
    std::string command;
    nlohmann::json args;
    Caller caller;
    std::string call;   // what reached the window; empty: nothing
    std::string error;  // part of the refusal; empty: answered null
  } cases[] = {
      {"plugin:window|maximize", nlohmann::json::object(), kOurPage, "maximize", ""},
      {"plugin:window|destroy", nlohmann::json::object(), kOurPage, "destroy", ""},
      {"plugin:process|restart", nlohmann::json::object(), kOurPage, "restart", ""},
      {"plugin:window|maximize", nlohmann::json::object(), {"main", "https://example.com"}, "", "not allowed"},
      {"plugin:process|exit", {{"code", 0}}, kOurPage, "", "plugin:process|exit not allowed"},
      {"plugin:window|close", nlohmann::json::object(), kOurPage, "", "plugin:window|close not allowed"},
      {"plugin:window|set_title", {{"value", "x"}}, kOurPage, "", "not allowed"},
      {"plugin:opener|open_url", {{"url", "https://wa.me/91"}}, kOurPage, "open https://wa.me/91", ""},
      {"plugin:opener|open_url",
       {{"url", "https://wa.me/91"}, {"with", nullptr}},
       kOurPage,
       "open https://wa.me/91",
       ""},
      {"plugin:opener|open_url", {{"url", "ms-quick-assist:"}}, kOurPage, "open ms-quick-assist:", ""},
      {"plugin:opener|open_url", {{"url", "file:///etc/passwd"}}, kOurPage, "", "Not allowed to open"},
      {"plugin:opener|open_url", {{"url", "javascript:alert(1)"}}, kOurPage, "", "Not allowed to open"},
      {"plugin:opener|open_url", {{"url", "https://x"}, {"with", "/bin/sh"}}, kOurPage, "", "chosen program"},
      {"plugin:opener|open_url", nlohmann::json::object(), kOurPage, "", "invalid args `url`"},
      {"plugin:opener|open_url", {{"url", 5}}, kOurPage, "", "invalid args `url`"},
      {"plugin:opener|reveal_item_in_dir",
       {{"paths", {"/home/c/Documents/b.png"}}},
       kOurPage,
       "reveal /home/c/Documents/b.png",
       ""},
      {"plugin:opener|reveal_item_in_dir", {{"paths", {"/a", "/b"}}}, kOurPage, "reveal /a /b", ""},
      {"plugin:opener|reveal_item_in_dir", {{"paths", {"b.png"}}}, kOurPage, "", "invalid args `paths`"},
      {"plugin:opener|reveal_item_in_dir", {{"paths", {"/a", 3}}}, kOurPage, "", "invalid args `paths`"},
      {"plugin:opener|reveal_item_in_dir", {{"paths", nlohmann::json::array()}}, kOurPage, "", "invalid args `paths`"},
      {"plugin:opener|reveal_item_in_dir", {{"path", "/a"}}, kOurPage, "", "invalid args `paths`"},
      {"plugin:updater|check", nlohmann::json::object(), kOurPage, "", "no update endpoint"},
      {"plugin:updater|download_and_install", nlohmann::json::object(), kOurPage, "", "no update endpoint"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command + " " + c.args.dump());
    const auto outcome = run(c.command, c.args, c.caller);
    // A refusal has to be answered as well; a command that ends without a reply fails here.
    ASSERT_TRUE(outcome.answer);
    if (c.call.empty()) {
      EXPECT_TRUE(outcome.calls.empty());
    } else {
      // The whole list is compared, so an operation that reached the window twice would fail. Two
      // revealed paths still make one entry, "reveal /a /b".
      EXPECT_EQ(outcome.calls, std::vector<std::string>{c.call});
    }
    if (c.error.empty()) {
      EXPECT_EQ(outcome.answer->kind, host::Answer::Kind::Json);
      EXPECT_EQ(outcome.answer->text, "null");
    } else {
      EXPECT_EQ(outcome.answer->kind, host::Answer::Kind::Error);
      // Only a part of the message is compared, so one short text can stand for several refusals.
      EXPECT_NE(outcome.answer->text.find(c.error), std::string::npos) << outcome.answer->text;
    }
  }
}

TEST(ShellCommands, BytesArgumentsAreRefused) {
  FakeHost host;
  std::optional<host::Answer> answer;
  host::Invocation invocation;
  invocation.command = "plugin:opener|open_url";
  // A bytes payload holds no JSON, so plugin_argument finds no key and the command is refused as
  // if the url were missing, before the host is called.
  invocation.payload = host::Bytes{'h', 't', 't', 'p'};
  invocation.reply = host::Reply([&](host::Answer a) { answer = std::move(a); });
  shell::run_shell_command(host, kOurPage, invocation);
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->kind, host::Answer::Kind::Error);
  EXPECT_TRUE(host.calls.empty());
}

// Every granted operation has its body: none falls through to the refusal of
// an operation the shell does not carry.
TEST(ShellCommands, EveryGrantedOperationReachesTheWindow) {
  // The updater commands need a host that accepts them; with FakeHost alone they would end in an
  // error and look like operations without a body.
  class UpdatingHost : public FakeHost {
   public:
    void update(const host::Invocation& invocation) override {
      calls.push_back("update");
      invocation.reply.send(host::Answer::null());
    }
  };
  // One set of arguments serves all granted operations, because each body reads just the keys it
  // needs: url for the link opener, paths for revealing files.
  const nlohmann::json args = {{"url", "https://x"}, {"paths", {"/a"}}};
  for (const std::string_view command : shell::granted_operations()) {
    UpdatingHost host;
    std::optional<host::Answer> answer;
    host::Invocation invocation;
    invocation.command = std::string(command);
    invocation.payload = args;
    invocation.reply = host::Reply([&](host::Answer a) { answer = std::move(a); });
    shell::run_shell_command(host, kOurPage, invocation);
    // A granted name without a row in the operation table would be answered with an error and
    // leave this list empty.
    EXPECT_EQ(host.calls.size(), 1u) << command;
    ASSERT_TRUE(answer) << command;
    EXPECT_EQ(answer->text, "null") << command;
  }
}

}  // namespace
