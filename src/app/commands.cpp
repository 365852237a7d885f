#include "app/commands.h"

#include "app/setup.h"
#include "backoffice/commands.h"
#include "core/dispatcher.h"
#include "core/settings_commands.h"
#include "lan/commands.h"
#include "lan/firewall.h"
#include "lan/lan_info.h"
#include "lan/server.h"
#include "lan/status.h"
#include "menu/floor_commands.h"
#include "menu/menu_commands.h"
#include "orders/commands.h"
#include "printer/commands.h"
#include "safety/backup_commands.h"
#include "safety/diagnostics_commands.h"

namespace app {

namespace {

// A saved change of the waiter-app switch or port moves the restaurant-network
// service at once, as start-up would have started it.
void follow_lan_settings(const host::AppHandle& app, lan::Network& network, core::AppState& state,
                         const core::json_read::TextMap& saved) {
  if (!saved.contains("lan_enabled") && !saved.contains("lan_port")) return;
  const auto port = [&] {
    auto db = state.lock();
    return lan_port_to_start(*db);
  }();
  // Settings that cannot be read back leave the service as it runs.
  if (!port) return;
  lan::serve_lan(app, network, *port);
}

// What the support summary reads of the network service, this PC's address and
// its firewall.
safety::NetworkProbe network_probe(const lan::Network& network) {
  return {[] { return lan::local_ip(); },
          [](std::uint16_t port) {
            lan::UfwFirewall firewall;
            return firewall.rule_exists(port);
          },
          [&network] { return network.status(); }};
}

}  // namespace

core::Dispatcher make_dispatcher(lan::Network& network) {
  core::Dispatcher d;
  d.add(core::settings_commands());
  d.add(safety::backup_commands());
  d.add(safety::diagnostics_commands(network_probe(network)));
  d.add(menu::floor_commands());
  d.add(menu::menu_commands());
  printer::register_commands(d);
  backoffice::register_commands(
      d, [&network](const host::AppHandle& app, core::AppState& state, const core::json_read::TextMap& saved) {
        follow_lan_settings(app, network, state, saved);
      });
  orders::register_commands(d);
  lan::register_commands(d, network);
  return d;
}

}  // namespace app
