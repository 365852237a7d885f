#pragma once
// The `Host` a request names, judged the same way by the page's bridge and
// the restaurant-network service. Listening on an address does not keep other
// web sites out: a page from anywhere may make a browser send requests to this
// machine through a name of its own that resolves here. Such a request still
// names that other site in its `Host`, so each server answers only the names
// it is reached by.

#include <boost/beast/http/fields.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace host {

// A `Host` value split into its name (lower-case; an IPv6 address without its
// brackets) and its port when one is written.
struct HostName {
  std::string name;
  std::optional<std::uint16_t> port;
};

// Nothing for a value that names no host: empty, a user part, a path, a port
// that is no port, an IPv6 address without brackets.
std::optional<HostName> read_host(std::string_view value);

// Which hosts a server answers to.
struct ServedHosts {
  std::vector<std::string> names;     // lower-case
  bool any_address = false;           // any IP address besides the names
  std::optional<std::uint16_t> port;  // only this port, written out
};

// Whether a request's header names a host the server answers to: one `Host`
// field, whose name is served.
bool serves_host(const boost::beast::http::fields& header, const ServedHosts& served);

// The names this machine answers to besides its addresses: `localhost`, its
// own host name, and that name under `.local`, as the local network's name
// service gives it.
std::vector<std::string> own_host_names();

}  // namespace host
