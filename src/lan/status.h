#pragma once
// Whether the restaurant-network service runs: one process-wide text that the
// service writes once it has bound its port (or failed to), and that the
// cashier's network panel and the support summary read.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lan {

// Absent until the service writes it, and again once it stops; then
// "running:{port}" or "error:{sentence}".
std::optional<std::string> lan_status();
// Replaces the whole value. Only the service itself writes it.
void set_lan_status(std::string status);
// The service stopped: absent again.
void clear_lan_status();

// The status of a port that another program holds, in words the cashier
// reads, and the port back from such a status (nothing for any other).
std::string port_in_use_status(std::uint16_t port);
std::optional<std::uint16_t> port_in_use(const std::optional<std::string>& status);

// A port as these statuses write it: ASCII digits alone, at most 65535.
// Nothing for any other text.
std::optional<std::uint16_t> port_number(std::string_view digits);

}  // namespace lan
