#include "lan/lan_commands.h"

#include "base/json_write.h"
#include "core/dispatcher.h"
#include "lan/server.h"
#include "lan/status.h"

namespace lan {

std::vector<core::Command> lan_commands(Network& network, std::shared_ptr<FirewallBackend> firewall, UdpProbe probe) {
  return {
      {"lan_info", core::Runs::Blocking, core::Takes::Nothing,
       core::command<>({},
                       [&network, firewall, probe](core::Call&) -> base::Result<core::RawJson> {
                         return core::RawJson{lan_info_json(lan_info(network.status(), probe, *firewall))};
                       })},
      {"allow_firewall", core::Runs::Blocking, core::Takes::Nothing,
       core::command<>({},
                       [&network, firewall](core::Call&) -> base::Status {
                         auto port = running_port(network.status());
                         if (!port) return base::fail(std::string(kServiceNotRunningText));
                         // A job on the blocking pool (Runs::Blocking): the
                         // administrator prompt may wait for the person at the
                         // counter for minutes.
                         return TRY(core::run_job("firewall", [&] { return firewall->allow(*port); }));
                       })},
      // Only the counter's page reaches a command: the code is shown to the
      // staff at the counter, and to nobody on the network.
      {"lan_admission", core::Runs::Main, core::Takes::Nothing,
       core::command<>({},
                       [&network](core::Call&) -> base::Result<core::RawJson> {
                         const auto admitted = TRY(network.admit_devices());
                         return core::RawJson{base::write_json(
                             nlohmann::json{{"code", admitted.code}, {"seconds", admitted.life.count()}})};
                       })},
  };
}

void start_lan(const host::AppHandle& app, Network& network, std::uint16_t port) { serve_lan(app, network, port); }

}  // namespace lan
