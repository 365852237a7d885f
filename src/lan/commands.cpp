/*
 * Registers the commands that report the network service's state and open the firewall for it, and
 * starts the service. Both commands read lan_status() anew at each call and share one firewall
 * backend, which their lambdas keep alive.
 */
#include "lan/commands.h"

#include <fmt/format.h>

#include <future>

#include "lan/server.h"
#include "lan/status.h"

namespace lan {

namespace {

// Runs the firewall request on the blocking pool and waits for it: the
// administrator prompt may wait for the person at the counter for minutes.
core::Status run_blocking_allow(const shell::AppHandle& app, std::shared_ptr<FirewallBackend> firewall,
                                std::uint16_t port) {
  // Shared because a std::promise cannot be copied: the job holds its own reference to it.
  auto promise = std::make_shared<std::promise<core::Status>>();
  auto result = promise->get_future();
  app.runtime().spawn_blocking([promise, firewall, port] {
    try {
      promise->set_value(firewall->allow(port));
    } catch (...) {
      // Carried over to the waiting thread, where get() throws it again and it becomes a failed
      // status.
      promise->set_exception(std::current_exception());
    }
  });
  try {
    return result.get();
  } catch (const std::exception& e) {
    return core::fail(fmt::format("The firewall job stopped unexpectedly: {}", e.what()));
  }
}

}  // namespace

void register_commands(core::Dispatcher& dispatcher) {
  register_commands(dispatcher, std::make_shared<UfwFirewall>(), system_udp_probe);
}

void register_commands(core::Dispatcher& dispatcher, std::shared_ptr<FirewallBackend> firewall, UdpProbe probe) {
  dispatcher.add("lan_info", core::command<>({}, [firewall, probe](core::Call&) -> core::Result<core::RawJson> {
                   return core::RawJson{lan_info_json(lan_info(lan_status(), probe, *firewall))};
                 }));
  dispatcher.add("allow_firewall", core::command<>({}, [firewall](core::Call& call) -> core::Status {
                   auto port = running_port(lan_status());
                   // Without a running service there is no port to allow, so the call fails before
                   // any job starts or the firewall is asked.
                   if (!port) return core::fail(std::string(kServiceNotRunningText));
                   return run_blocking_allow(call.app, firewall, *port);
                 }));
}

void start_lan(const shell::AppHandle& app, std::uint16_t port) { serve_lan(app, port); }

}  // namespace lan
