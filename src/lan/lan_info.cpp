/*
 * Builds the state of the network panel from the service's status. lan_info looks for an address
 * whatever the status is, then takes the port and the firewall's answer from a running service, or
 * the reason and the blocked port from a failed one; lan_info_json writes the result. The route
 * probe and the firewall come in as arguments, and nothing is kept between calls.
 */
#include "lan/lan_info.h"
#include "base/json_write.h"
#include "core/number.h"
#include "lan/status.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/udp.hpp>
#include <nlohmann/json.hpp>

#include <array>
#include <string_view>

namespace lan {

namespace {

namespace asio = boost::asio;

}  // namespace

std::string lan_info_json(const LanInfo& info) {
  // ordered_json keeps the order of insertion, where plain nlohmann::json would sort the keys. An
  // empty optional is written as null, so every key is present in every state.
  nlohmann::ordered_json out;
  out["running"] = info.running;
  out["ip"] = info.ip ? nlohmann::ordered_json(*info.ip) : nullptr;
  out["port"] = info.port ? nlohmann::ordered_json(*info.port) : nullptr;
  out["error"] = info.error ? nlohmann::ordered_json(*info.error) : nullptr;
  out["firewall"] = info.firewall ? nlohmann::ordered_json(*info.firewall) : nullptr;
  out["portInUse"] = info.port_in_use ? nlohmann::ordered_json(*info.port_in_use) : nullptr;
  return base::write_json(out);
}

std::optional<asio::ip::address_v4> system_udp_probe(const asio::ip::address_v4& target, std::uint16_t port) {
  asio::io_context ioc;
  asio::ip::udp::socket socket(ioc);
  boost::system::error_code ec;
  socket.open(asio::ip::udp::v4(), ec);
  // Port 0 lets the system pick a free port, so the probe does not compete for the service's own.
  if (!ec) socket.bind(asio::ip::udp::endpoint(asio::ip::address_v4::any(), 0), ec);
  // Connecting a UDP socket only picks the route; no packet leaves.
  if (!ec) socket.connect(asio::ip::udp::endpoint(target, port), ec);
  if (ec) return std::nullopt;
  const auto local = socket.local_endpoint(ec);
  if (ec || !local.address().is_v4()) return std::nullopt;
  return local.address().to_v4();
}

std::optional<std::string> local_ip(const UdpProbe& probe) {
  struct Target {
    asio::ip::address_v4 address;
    std::uint16_t port;
  };
  // Any internet address reached through the default route serves first.
  const std::array<Target, 3> targets{{
      {asio::ip::make_address_v4("1.1.1.1"), 80},
      {asio::ip::make_address_v4("192.168.255.255"), 9},
      {asio::ip::make_address_v4("10.255.255.255"), 9},
  }};
  for (const auto& target : targets) {
    auto address = probe(target.address, target.port);
    if (address && !address->is_unspecified() && !address->is_loopback()) return address->to_string();
  }
  return std::nullopt;
}

std::optional<std::uint16_t> running_port(const LanStatus& status) {
  if (const auto* running = std::get_if<LanRunning>(&status)) return running->port;
  return std::nullopt;
}

LanInfo lan_info(const LanStatus& status, const UdpProbe& probe, FirewallBackend& firewall) {
  LanInfo info;
  info.ip = local_ip(probe);
  // LanOff matches neither branch: running stays false and only ip can be set.
  if (const auto* running = std::get_if<LanRunning>(&status)) {
    info.running = true;
    info.port = running->port;
    info.firewall = firewall.rule_exists(running->port);
  } else if (const auto* failed = std::get_if<LanFailed>(&status)) {
    info.error = failed->reason;
    info.port_in_use = failed->port_in_use;
  }
  return info;
}

}  // namespace lan
