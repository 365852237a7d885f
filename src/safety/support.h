#pragma once
// The short plain-text summary of how this counter PC is set up, which the
// cashier pastes into a chat with the vendor's support. No bills, no
// customer data, no secret. Never fails: what cannot be read reads as its
// fallback.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "core/db.h"
#include "lan/status.h"

namespace safety {

// The waiter-app line's state from the network service's status: "off"
// when it does not run, "running at http://{ip}:{port}" (with a remark
// only when the firewall is known to block the port), or "not running
// ({reason})". The program's start-up hands in what reads the network
// service, this PC's address and its firewall.
struct NetworkProbe {
  std::function<std::optional<std::string>()> local_ip;
  std::function<std::optional<bool>(std::uint16_t port)> firewall_allows;
  // The network service's status; off when nothing reads it.
  std::function<lan::LanStatus()> status;
};
std::string network_state_text(const lan::LanStatus& status, const NetworkProbe& probe);

// "linux {kernel release} {architecture}".
std::string platform_text();

// The nine lines. The caller holds the database lock, and asks the network
// service for `network_state` only then: the one lock order.
std::string support_summary(db::Connection& conn, const std::string& network_state);

}  // namespace safety
