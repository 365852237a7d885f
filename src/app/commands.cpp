#include "app/commands.h"

#include "app/setup.h"
#include "backoffice/attendance_commands.h"
#include "backoffice/audit_commands.h"
#include "backoffice/day_close_commands.h"
#include "backoffice/purchase_commands.h"
#include "backoffice/recipe_commands.h"
#include "backoffice/report_commands.h"
#include "backoffice/search_commands.h"
#include "backoffice/staff_commands.h"
#include "backoffice/stock_commands.h"
#include "backoffice/table_editor_commands.h"
#include "core/device_keys.h"
#include "core/dispatcher.h"
#include "core/settings_commands.h"
#include "lan/lan_commands.h"
#include "lan/firewall.h"
#include "lan/lan_info.h"
#include "lan/pin_counts.h"
#include "lan/server.h"
#include "lan/status.h"
#include "menu/floor_commands.h"
#include "menu/menu_commands.h"
#include "orders/customer_commands.h"
#include "orders/kot_commands.h"
#include "orders/order_commands.h"
#include "orders/order_list_commands.h"
#include "orders/phone_kot_commands.h"
#include "orders/unprinted_commands.h"
#include "printer/cups_backend.h"
#include "printer/printer_commands.h"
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
  // A change that gives device keys up reaches the network's memory in the
  // same step, under the database's lock.
  const core::DeviceKeysChanged keys_changed = [&network](db::Connection& conn) { network.keys_changed(conn); };
  d.add(safety::backup_commands(keys_changed));
  d.add(safety::diagnostics_commands(network_probe(network)));
  d.add(menu::floor_commands());
  d.add(menu::menu_commands());
  d.add(printer::printer_commands(std::make_shared<printer::CupsBackend>()));
  // The member signed in at this counter, whose word the commands that act
  // on it take.
  const auto signed_in = std::make_shared<backoffice::SignedIn>();
  // A changed PIN lets the member's devices in with the new one, as the
  // counter's let-in does: what it ended is written with the counts, or by
  // the keeper's next write when the database fails now.
  const backoffice::PinChanged pin_changed = [&network](db::Connection& conn, std::int64_t staff,
                                                        std::optional<std::int64_t> by) {
    network.pin_changed(conn, staff, by);
  };
  d.add(backoffice::staff_commands(
      signed_in,
      [&network](const host::AppHandle& app, core::AppState& state, const core::json_read::TextMap& saved) {
        follow_lan_settings(app, network, state, saved);
      },
      keys_changed, pin_changed));
  d.add(backoffice::audit_commands());
  d.add(backoffice::attendance_commands());
  d.add(backoffice::table_editor_commands());
  d.add(backoffice::stock_commands());
  d.add(backoffice::recipe_commands());
  d.add(backoffice::day_close_commands());
  d.add(backoffice::purchase_commands());
  d.add(backoffice::search_commands([&network] { return network.lockout().alert(); }));
  d.add(backoffice::report_commands());
  d.add(orders::order_commands());
  d.add(orders::kot_commands());
  d.add(orders::unprinted_commands());
  d.add(orders::phone_kot_commands());
  d.add(orders::order_list_commands());
  d.add(orders::customer_commands());
  d.add(lan::lan_commands(network, std::make_shared<lan::UfwFirewall>(), lan::system_udp_probe));
  return d;
}

}  // namespace app
