#pragma once
// The one guard in front of every route: only phones and screens on the
// restaurant's own network are served. The client's address is stamped on the
// request (the key of the PIN lock-out), and every admitted answer carries the
// browser security headers.

#include <boost/asio/ip/address.hpp>

#include <functional>
#include <string>
#include <string_view>

#include "lan/http.h"

namespace lan {

inline constexpr std::string_view kOutsideNetworkText =
    "Lumvaro waiter app is only available on the restaurant network.";
inline constexpr std::string_view kForeignHostText = "Open the waiter app by the counter PC's address.";

// Private, loopback, link-local and carrier-grade shared ranges (IPv6: unique
// local, ::1, fe80::/10; an IPv4-mapped address is judged as IPv4).
bool is_lan_ip(const boost::asio::ip::address& address);

// The address as the lock-out keys it: dotted IPv4, compressed lower-case IPv6.
std::string client_ip_text(const boost::asio::ip::address& address);

// Whether the request names this machine in its `Host`: an IP address,
// `localhost`, or this machine's own name (also under `.local`). A web page
// opened in a browser on the restaurant network could otherwise reach the
// service through a name of its own that resolves to the counter PC, and try
// PINs from inside the network. Phones come by the counter's address.
bool names_this_machine(const Request& request);

// Refuses clients outside the restaurant network with a bare 403; otherwise
// replaces any `x-client-ip` the client sent, runs `next` and sets the
// security headers on its answer.
Response lan_guard(const boost::asio::ip::address& peer, Request& request,
                   const std::function<Response(Request&)>& next);

}  // namespace lan
