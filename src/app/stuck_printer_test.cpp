// A printer that never answers keeps printer jobs waiting; neither the phones
// nor the counter's other commands on the run time wait with them.

#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <thread>
#include <vector>

#include "app/services.h"
#include "lan/lan_test_support.h"
#include "printer/fake_printer_test_support.h"
#include "printer/network.h"
#include "temp_dir.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using lan::testing::kOwnerPin;

class StuckPrinter : public lan::testing::LanServer {
 protected:
  // Invokes a command of the real table as the page does, without waiting.
  std::future<host::Answer> invoke(std::string name, host::Payload payload) {
    auto promise = std::make_shared<std::promise<host::Answer>>();
    auto answer = promise->get_future();
    host::Invocation invocation{std::move(name), std::move(payload), {}, host::Reply([promise](host::Answer a) {
                                  promise->set_value(std::move(a));
                                })};
    EXPECT_TRUE(services_.dispatcher.invoke(app_, invocation));
    return answer;
  }

  // Outlives the run time, which the fixture's tear-down stops.
  app::Services services_;
};

TEST_F(StuckPrinter, DelaysNeitherPhonesNorTheCountersOtherCommands) {
  testing_support::TempDir home;
  testing_support::ScopedEnv home_env("HOME", home.path().c_str());
  testing_support::ScopedEnv config_env("XDG_CONFIG_HOME", (home / "config").c_str());
  // Each ping waits out the probe's whole time-out. More pings than the run
  // time has threads of any kind, so a shared thread would be taken.
  printer::test_support::SilentPort printer;
  const int pings = std::max(32, 4 * static_cast<int>(std::thread::hardware_concurrency()));
  std::vector<std::future<host::Answer>> pinged;
  for (int i = 0; i < pings; ++i) {
    pinged.push_back(invoke("printer_ping", nlohmann::json{{"host", "127.0.0.1"}, {"port", printer.port()}}));
  }

  // Well inside one probe's time-out, however loaded the machine.
  const auto limit = printer::kProbeTimeout / 2;
  for (const char* target : {"/api/me", "/api/tables", "/manifest.webmanifest"}) {
    const auto sent = Clock::now();
    EXPECT_EQ(get(target, kOwnerPin).status, 200) << target;
    EXPECT_LT(Clock::now() - sent, limit) << target;
  }

  const auto asked = Clock::now();
  auto saved = invoke("save_bill_image", host::Bytes{'P', 'N', 'G'});
  ASSERT_EQ(saved.wait_for(limit), std::future_status::ready) << "a run-time command waited for the printer";
  EXPECT_EQ(saved.get().kind, host::Answer::Kind::Json);
  EXPECT_LT(Clock::now() - asked, limit);

  // The pings themselves still answer, each with its own result.
  ASSERT_EQ(pinged.front().wait_for(printer::kProbeTimeout * 3), std::future_status::ready);
  EXPECT_EQ(pinged.front().get().text, "false");
}

}  // namespace
