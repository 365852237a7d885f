#pragma once
// The page's commands for the restaurant-network service, and the starter that
// start-up calls when the service is switched on.

#include <cstdint>
#include <memory>
#include <vector>

#include "host/app.h"
#include "lan/firewall.h"
#include "lan/lan_info.h"

namespace core {
struct Command;
}  // namespace core

namespace lan {

class Network;

// `lan_info` and `allow_firewall` reading the status of `network`, which
// outlives the dispatcher, with the firewall and the route probe given: this
// computer's in the program, stand-ins in tests; `lan_admission`, the
// code that the addresses the counter shows carry while a new device joins;
// and `let_in_devices`, which lets a holder of wrong PINs in on the PIN of
// someone who may approve others, typed when it was asked.
std::vector<core::Command> lan_commands(Network& network, std::shared_ptr<FirewallBackend> firewall, UdpProbe probe);

// For start-up: serves on `port` (see serve_lan).
void start_lan(const host::AppHandle& app, Network& network, std::uint16_t port);

// Text of `allow_firewall` while the service is not running.
inline constexpr std::string_view kServiceNotRunningText =
    "The waiter app service is not running. Turn it on in Settings and restart Lumvaro.";

}  // namespace lan
