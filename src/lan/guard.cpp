/*
 * Decides who is served: lan_guard turns away a peer outside the local ranges before the route
 * runs, and otherwise stamps the request on the way in and the answer on the way out.
 * names_this_machine is a separate check that lan_guard does not call itself.
 */
#include "lan/guard.h"

#include <array>
#include <utility>

#include "host/served_host.h"

namespace lan {

namespace {

bool is_lan_v4(const boost::asio::ip::address_v4& address) {
  const auto b = address.to_bytes();
  return b[0] == 10 || b[0] == 127 || (b[0] == 172 && (b[1] & 0xf0) == 16) || (b[0] == 192 && b[1] == 168) ||
         (b[0] == 169 && b[1] == 254) || (b[0] == 100 && (b[1] & 0xc0) == 64);
}

// Set in this order on every admitted answer, replacing what a route set.
constexpr std::array<std::pair<std::string_view, std::string_view>, 4> kSecurityHeaders{{
    {"x-content-type-options", "nosniff"},
    {"x-frame-options", "DENY"},
    {"referrer-policy", "no-referrer"},
    {"content-security-policy", "frame-ancestors 'none'; base-uri 'none'; object-src 'none'; form-action 'self'"},
}};

}  // namespace

bool is_lan_ip(const boost::asio::ip::address& address) {
  if (address.is_v4()) return is_lan_v4(address.to_v4());
  const auto v6 = address.to_v6();
  // Must precede the byte tests: a mapped address starts with zero bytes and would fail them all.
  if (v6.is_v4_mapped()) return is_lan_v4(boost::asio::ip::make_address_v4(boost::asio::ip::v4_mapped, v6));
  const auto b = v6.to_bytes();
  if (b[0] == 0xfc || b[0] == 0xfd) return true;
  if (v6.is_loopback()) return true;
  return b[0] == 0xfe && (b[1] & 0xc0) == 0x80;
}

std::string client_ip_text(const boost::asio::ip::address& address) { return address.to_string(); }

bool names_this_machine(const Request& request) {
  return host::serves_host(
      request, host::ServedHosts{.names = host::own_host_names(), .any_address = true, .port = std::nullopt});
}

Response lan_guard(const boost::asio::ip::address& peer, Request& request,
                   const std::function<Response(Request&)>& next) {
  if (!is_lan_ip(peer)) return text_response(http::status::forbidden, kOutsideNetworkText);
  request.erase("x-client-ip");
  request.set("x-client-ip", client_ip_text(peer));
  Response res = next(request);
  for (const auto& [name, value] : kSecurityHeaders) {
    // Erasing drops every value the route set; inserting then appends, which keeps the table's
    // order.
    res.erase(bsv(name));
    res.insert(bsv(name), bsv(value));
  }
  return res;
}

}  // namespace lan
