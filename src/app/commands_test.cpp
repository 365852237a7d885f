// The command table against the bodies the subsystems give it, and the work
// that follows a saved change of settings.

#include "app/commands.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include <future>
#include <memory>
#include <string>

#include "headless_app.h"
#include "lan/status.h"
#include "migrated_db.h"
#include "temp_dir.h"

namespace app {
namespace {

namespace asio = boost::asio;

TEST(CommandTable, EveryRowHasABody) {
  for (const auto& row : core::command_rows()) EXPECT_TRUE(dispatcher().has(row.name)) << row.name << " has no body";
}

// A port nobody listens on at the moment of asking.
std::uint16_t free_port() {
  asio::io_context local;
  asio::ip::tcp::acceptor probe(local, {asio::ip::address_v4::any(), 0});
  return probe.local_endpoint().port();
}

// Saving the waiter app's port moves the restaurant-network service at once:
// a port another program holds is told in words, a free one is served, and
// switching the service off stops it. The service's status is process-wide,
// so one test owns it.
TEST(WaiterAppSettings, ASavedPortIsServedWithoutARestart) {
  testing_support::TempDir dir;
  auto app = shell::make_app("com.lumvaro.waiter-app-settings-test");
  app.manage(std::make_shared<core::AppState>(testing_support::open_migrated_db(dir / "lumvaro.db")));
  auto save = [&](nlohmann::json settings) {
    auto promise = std::make_shared<std::promise<shell::Answer>>();
    auto future = promise->get_future();
    shell::Invocation invocation{"save_settings", nlohmann::json{{"settings", std::move(settings)}}, {},
                                 shell::Reply([promise](shell::Answer a) { promise->set_value(std::move(a)); })};
    EXPECT_TRUE(dispatcher().invoke(app, invocation));
    return future.get().text;
  };

  asio::io_context local;
  asio::ip::tcp::acceptor other(local, {asio::ip::address_v4::any(), 0});
  const std::uint16_t taken = other.local_endpoint().port();
  EXPECT_EQ(save({{"lan_enabled", "1"}, {"lan_port", std::to_string(taken)}}), "null");
  EXPECT_EQ(lan::lan_status(),
            fmt::format("error:Port {} is used by another program. Choose another port in Settings → Waiter app.", taken));

  const std::uint16_t chosen = free_port();
  EXPECT_EQ(save({{"lan_port", std::to_string(chosen)}}), "null");
  EXPECT_EQ(lan::lan_status(), fmt::format("running:{}", chosen));
  EXPECT_EQ(testing_support::http_request(chosen, "GET", "/manifest.webmanifest").status, 200);

  EXPECT_EQ(save({{"restaurant_name", "Hotel Surya"}}), "null");  // other settings leave it be
  EXPECT_EQ(lan::lan_status(), fmt::format("running:{}", chosen));

  EXPECT_EQ(save({{"lan_enabled", "0"}}), "null");
  EXPECT_EQ(lan::lan_status(), std::nullopt);
  app.runtime().stop();
}

}  // namespace
}  // namespace app
