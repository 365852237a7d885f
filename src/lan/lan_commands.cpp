#include "lan/lan_commands.h"

#include <cstdint>
#include <optional>
#include <string>

#include "core/audit_log.h"
#include "core/pin.h"
#include "base/json_write.h"
#include "core/dispatcher.h"
#include "lan/pin_counts.h"
#include "lan/server.h"
#include "lan/status.h"

namespace lan {

std::vector<core::Command> lan_commands(Network& network, std::shared_ptr<FirewallBackend> firewall, UdpProbe probe) {
  using OptInt = std::optional<std::int64_t>;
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
      // The way out of a lock-out by wrong PINs: a trusted person standing at
      // the counter lets them in (the admission codes, every device without
      // a key, or a staff member's keys, by the row's key in pin_bounds.h),
      // approved as a cashier's discount is: by the PIN of someone who may
      // approve others, typed in the window that asks, checked here. Nobody
      // signed in earlier, in this window or another, stands in for them.
      // The writer's lock holds while the counts are written, so a restart
      // keeps them let in.
      {"let_in_devices", core::Runs::Main, core::Takes::Writer,
       core::command<std::string, OptInt, core::Approval>(
           {"holder", "staffId", "approval"},
           [&network](core::Call& c, std::string holder, OptInt staff, core::Approval approval) -> base::Status {
             if (!approval.approver_pin) {
               return base::fail("Type the PIN of someone who may approve others to let them in.");
             }
             const core::User approver = TRY(core::verify_approver(c.db(), *approval.approver_pin));
             const auto row = holder_named(holder);
             if (!row) return base::input_error("No such holder of wrong PINs: " + holder);
             if ((*row == Holder::MemberKeys) != staff.has_value()) {
               return base::input_error("A staff member is named with their keys, and with nothing else.");
             }
             LetIn whom(*row, staff, approval.user_id.value_or(*approver.id));
             whom.approved_by = approver.id;
             return network.let_in(c.db(), whom);
           })},
  };
}

void start_lan(const host::AppHandle& app, Network& network, std::uint16_t port) { serve_lan(app, network, port); }

}  // namespace lan
