/*
 * Checks the panel's state, the ufw firewall, the program runner and the two commands that the
 * page calls. FakeRoutes and FakeFirewall replace the route probe and the firewall, and record
 * what they were asked, so a test can check the calls as well as the answers. The ufw test passes
 * in its own runner and starts nothing, while the RunProgram test starts real processes and needs
 * /bin/sh and /bin/true.
 */
#include "lan/lan_info.h"

#include <gtest/gtest.h>

#include <future>

#include "core/dispatcher.h"
#include "backoffice/staff.h"
#include "lan/lan_commands.h"
#include "lan/firewall.h"
#include "lan/server.h"
#include "lan/status.h"

namespace lan {
namespace {

using boost::asio::ip::address_v4;
using boost::asio::ip::make_address_v4;

// Answers each probe target from a table and remembers what was asked; never
// opens a socket.
struct FakeRoutes {
  std::map<std::string, std::string> local_for;  // target -> local address
  std::vector<std::string> asked;
  // The returned function holds a pointer to this object, so the object must stay in place for as
  // long as the probe is used.
  UdpProbe probe() {
    return [this](const address_v4& target, std::uint16_t port) -> std::optional<address_v4> {
      asked.push_back(target.to_string() + ":" + std::to_string(port));
      auto it = local_for.find(target.to_string());
      // A target missing from the table acts as a probe that failed, so an empty table is a
      // computer without any route.
      if (it == local_for.end()) return std::nullopt;
      return make_address_v4(it->second);
    };
  }
};

struct FakeFirewall : FirewallBackend {
  std::optional<bool> answer;
  base::Status allow_result;
  std::vector<std::uint16_t> allowed;
  std::optional<bool> rule_exists(std::uint16_t) override { return answer; }
  base::Status allow(std::uint16_t port) override {
    // Recorded before the result is returned, so refused attempts are counted too.
    allowed.push_back(port);
    return allow_result;
  }
};

TEST(LocalIp, TakesTheFirstProbeWithAUsableAddress) {
  FakeRoutes routes;
  routes.local_for = {{"1.1.1.1", "0.0.0.0"}, {"192.168.255.255", "127.0.0.1"}, {"10.255.255.255", "10.0.0.7"}};
  EXPECT_EQ(local_ip(routes.probe()), "10.0.0.7");
  EXPECT_EQ(routes.asked, (std::vector<std::string>{"1.1.1.1:80", "192.168.255.255:9", "10.255.255.255:9"}));

  FakeRoutes first;
  first.local_for = {{"1.1.1.1", "192.168.1.5"}};
  EXPECT_EQ(local_ip(first.probe()), "192.168.1.5");
  // One question only: a usable address ends the search.
  EXPECT_EQ(first.asked.size(), 1u);

  FakeRoutes none;
  EXPECT_EQ(local_ip(none.probe()), std::nullopt);
}

TEST(LanInfo, DescribesEachStateOfTheService) {
  FakeRoutes routes;
  routes.local_for = {{"1.1.1.1", "192.168.1.5"}};
  FakeFirewall firewall;
  // The fake answers true for every port, so a null firewall in the cases below shows that it is
  // not asked while the service is off or failed.
  firewall.answer = true;
  struct Case {
    LanStatus status;
    const char* json;
  };
  const Case cases[] = {
      {LanOff{}, R"j({"running":false,"ip":"192.168.1.5","port":null,"error":null,"firewall":null,"portInUse":null})j"},
      {LanRunning{8787},
       R"j({"running":true,"ip":"192.168.1.5","port":8787,"error":null,"firewall":true,"portInUse":null})j"},
      {LanRunning{80},
       R"j({"running":true,"ip":"192.168.1.5","port":80,"error":null,"firewall":true,"portInUse":null})j"},
      {port_in_use_status(8787),
       R"j({"running":false,"ip":"192.168.1.5","port":null,"error":"Port 8787 is used by another program. Choose another port in Settings → Waiter app.","firewall":null,"portInUse":8787})j"},
      {LanFailed{"The waiter app could not start on port 80: Permission denied.", {}},
       R"j({"running":false,"ip":"192.168.1.5","port":null,"error":"The waiter app could not start on port 80: Permission denied.","firewall":null,"portInUse":null})j"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(lan_info_json(lan_info(c.status, routes.probe(), firewall)), c.json) << c.json;
  }
  // Without a route and without an answer from the firewall, a running service still reports its
  // port. The unknown firewall is null, not false, which would say that the rule is missing.
  FakeRoutes offline;
  firewall.answer = std::nullopt;
  EXPECT_EQ(lan_info_json(lan_info(LanRunning{8787}, offline.probe(), firewall)),
            R"j({"running":true,"ip":null,"port":8787,"error":null,"firewall":null,"portInUse":null})j");
}

TEST(UfwFirewall, AsksThroughTheAdministratorPromptWithAnArgumentList) {
  std::vector<std::vector<std::string>> runs;
  std::optional<int> exit_code = 0;
  // The runner reads exit_code by reference, so each later assignment sets the outcome of the next
  // run.
  auto runner = [&](const std::vector<std::string>& argv) {
    runs.push_back(argv);
    return exit_code;
  };
  UfwFirewall firewall(UfwFirewall::Tools{"/usr/sbin/ufw", "/usr/bin/pkexec"}, runner);
  EXPECT_TRUE(firewall.allow(8787));
  ASSERT_EQ(runs.size(), 1u);
  // Each argument is an element of its own and the prompt program comes first, with ufw as what it
  // is to run.
  EXPECT_EQ(runs[0], (std::vector<std::string>{"/usr/bin/pkexec", "/usr/sbin/ufw", "allow", "8787/tcp"}));
  EXPECT_EQ(firewall.rule_exists(8787), std::nullopt);  // ufw's rules are root's to read

  // Two non-zero codes and no code at all end in the same refusal text.
  for (std::optional<int> failed : {std::optional<int>(126), std::optional<int>(1), std::optional<int>()}) {
    exit_code = failed;
    auto refused = firewall.allow(8787);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().text, firewall_refused_text());
  }

  // Cleared so that the check at the end proves that neither firewall below, each lacking one
  // tool, ran a program.
  runs.clear();
  UfwFirewall without_ufw(UfwFirewall::Tools{std::nullopt, "/usr/bin/pkexec"}, runner);
  EXPECT_EQ(without_ufw.allow(9000).error().text,
            "No firewall tool was found on this computer. If phones cannot connect, allow TCP port 9000 in its "
            "firewall settings.");
  UfwFirewall without_prompt(UfwFirewall::Tools{"/usr/sbin/ufw", std::nullopt}, runner);
  EXPECT_EQ(without_prompt.allow(9000).error().text,
            "Ask the administrator of this computer to allow TCP port 9000 in the firewall (ufw).");
  EXPECT_TRUE(runs.empty());
}

TEST(RunProgram, ReportsTheExitCodeOrNothing) {
  EXPECT_EQ(run_program({"/bin/sh", "-c", "exit 3"}), 3);
  EXPECT_EQ(run_program({"/bin/true"}), 0);
  // A program that cannot be started gives nothing, not an exit code that could be mistaken for
  // its own.
  EXPECT_EQ(run_program({"/nonexistent/program"}), std::nullopt);
  // The shell kills itself here ($$ is its own process id); a process ended by a signal has no
  // exit code to report.
  EXPECT_EQ(run_program({"/bin/sh", "-c", "kill -9 $$"}), std::nullopt);
}

// The two commands as the page calls them, reading the status of the network
// they were given.
TEST(LanCommands, AnswerThroughTheCommandTable) {
  // Shared with the commands, which keep their own pointer, so the test can change the result and
  // read the recorded ports between calls.
  auto firewall = std::make_shared<FakeFirewall>();
  FakeRoutes routes;
  Network network;
  core::Dispatcher dispatcher;
  dispatcher.add(lan_commands(network, firewall, routes.probe()));
  auto app = host::make_app("com.lumvaro.lan-commands-test");
  auto call = [&](const char* name) {
    // Both commands are marked Runs::Blocking, so the reply may come from another thread. The
    // reply shares ownership of the promise, and future.get() waits for it.
    auto promise = std::make_shared<std::promise<host::Answer>>();
    auto future = promise->get_future();
    host::Invocation invocation{name, nlohmann::json::object(), {}, host::Reply([promise](host::Answer a) {
                                  promise->set_value(std::move(a));
                                })};
    EXPECT_TRUE(dispatcher.invoke(app, invocation));
    auto answer = future.get();
    // The prefix keeps an error apart from a normal answer with the same text.
    return (answer.kind == host::Answer::Kind::Error ? "error: " : "") + answer.text;
  };

  network.set_status(LanFailed{"The waiter app could not start on port 80: Permission denied.", {}});
  EXPECT_EQ(
      call("lan_info"),
      R"j({"running":false,"ip":null,"port":null,"error":"The waiter app could not start on port 80: Permission denied.","firewall":null,"portInUse":null})j");
  EXPECT_EQ(call("allow_firewall"), "error: " + std::string(kServiceNotRunningText));
  // The command looks for the running port first, so without one the firewall is never reached.
  EXPECT_TRUE(firewall->allowed.empty());

  network.set_status(LanRunning{8787});
  // A command that succeeds without a value answers with JSON null.
  EXPECT_EQ(call("allow_firewall"), "null");
  firewall->allow_result = base::fail(firewall_refused_text());
  EXPECT_EQ(call("allow_firewall"), "error: " + firewall_refused_text());
  // Two entries: the accepted call and the refused one both reached the firewall with the running
  // port.
  EXPECT_EQ(firewall->allowed, (std::vector<std::uint16_t>{8787, 8787}));
  // Stopped while the network and the fakes still exist, because the commands refer to them.
  app.runtime().stop();
}

}  // namespace
}  // namespace lan
