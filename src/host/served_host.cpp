/*
 * Splits a `Host` value into a lower-case name and an optional port, then checks the result
 * against the names, addresses and port a server is set to answer. Parsing is strict: whatever
 * read_host cannot take whole yields nothing, and serves_host turns that into a refusal.
 * own_host_names supplies names in the same lower-case form, since the comparison is exact.
 */
#include "host/served_host.h"

#include <boost/asio/ip/address.hpp>

#include <unistd.h>

#include <algorithm>
#include <charconv>

#include "base/beast_text.h"
#include "base/text.h"

namespace host {

namespace {

bool is_name_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_';
}

bool is_address(const std::string& name) {
  boost::system::error_code ec;
  (void)boost::asio::ip::make_address(name, ec);
  return !ec;
}

}  // namespace

std::optional<HostName> read_host(std::string_view value) {
  std::string_view name = value;
  std::optional<std::string_view> port;
  if (value.starts_with('[')) {
    const auto close = value.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    name = value.substr(1, close - 1);
    const std::string_view rest = value.substr(close + 1);
    if (!rest.empty()) {
      if (rest.front() != ':') return std::nullopt;
      port = rest.substr(1);
    }
    if (!is_address(std::string(name)) || name.find(':') == std::string_view::npos) return std::nullopt;
  } else {
    const auto colon = value.find(':');
    if (colon != std::string_view::npos) {
      name = value.substr(0, colon);
      port = value.substr(colon + 1);
    }
    // An IPv6 address without brackets fails here or at its port: "::1" leaves an empty name,
    // "fe80::1" the port ":1".
    if (name.empty() || !std::ranges::all_of(name, is_name_char)) return std::nullopt;
  }
  HostName host{base::ascii_lower(name), std::nullopt};
  // "host:" with nothing after the colon names no port.
  if (port && !port->empty()) {
    unsigned number = 0;
    const auto [end, ec] = std::from_chars(port->data(), port->data() + port->size(), number);
    // The number must use up the whole text: "80a" stops early and is refused, as are "65536" and
    // the six digits of "000080".
    if (ec != std::errc() || end != port->data() + port->size() || port->size() > 5 || number > 65535) {
      return std::nullopt;
    }
    host.port = static_cast<std::uint16_t>(number);
  }
  return host;
}

bool serves_host(const boost::beast::http::fields& header, const ServedHosts& served) {
  if (header.count(boost::beast::http::field::host) != 1) return false;
  const auto host = read_host(base::ssv(header[boost::beast::http::field::host]));
  if (!host) return false;
  // A `Host` without a port differs from a set one, so it is refused too.
  if (served.port && host->port != served.port) return false;
  if (served.any_address && is_address(host->name)) return true;
  return std::ranges::find(served.names, host->name) != served.names.end();
}

std::vector<std::string> own_host_names() {
  std::vector<std::string> names{"localhost"};
  char own[256] = {};
  if (::gethostname(own, sizeof own - 1) == 0 && own[0] != '\0') {
    const std::string name = base::ascii_lower(own);
    names.push_back(name);
    // Only the first label is kept: "till.shop.lan" gives "till.local"; without a dot, find
    // returns npos and the whole name stays.
    names.push_back(name.substr(0, name.find('.')) + ".local");
  }
  return names;
}

}  // namespace host
