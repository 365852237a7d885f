#pragma once
// What the cashier's network panel shows: whether the service runs, at which
// address of this PC the phones find it, why it failed, and whether the
// firewall lets them in.

#include <boost/asio/ip/address_v4.hpp>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "lan/firewall.h"
#include "lan/status.h"

namespace lan {

struct LanInfo {
  bool running = false;
  std::optional<std::string> ip;
  std::optional<std::uint16_t> port;
  std::optional<std::string> error;
  std::optional<bool> firewall;
  // The port another program holds, when that is why the service does not run.
  std::optional<std::uint16_t> port_in_use;
};

// Keys in the order running, ip, port, error, firewall, portInUse.
std::string lan_info_json(const LanInfo& info);

// The local address the system would use to reach `target`: a UDP socket is
// connected (which sends nothing) and its own address read. Nothing on failure.
using UdpProbe = std::function<std::optional<boost::asio::ip::address_v4>(const boost::asio::ip::address_v4& target,
                                                                          std::uint16_t port)>;
std::optional<boost::asio::ip::address_v4> system_udp_probe(const boost::asio::ip::address_v4& target,
                                                            std::uint16_t port);

// This PC's address on the local network: the first of three route probes
// (the internet, then the two private ranges) whose local address is neither
// 0.0.0.0 nor loopback. Probes again on every call.
std::optional<std::string> local_ip(const UdpProbe& probe = system_udp_probe);

// The panel's state from the service's status.
LanInfo lan_info(const LanStatus& status, const UdpProbe& probe, FirewallBackend& firewall);

// The port the service runs on, nothing when it does not run.
std::optional<std::uint16_t> running_port(const LanStatus& status);

}  // namespace lan
