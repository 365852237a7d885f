#pragma once
// Whether the restaurant-network service runs: one process-wide text that the
// service writes once it has bound its port (or failed to), and that the
// cashier's network panel and the support summary read.

#include <optional>
#include <string>

namespace lan {

// Absent until the service writes it; then "running:{port}" or "error:{text}".
std::optional<std::string> lan_status();
// Replaces the whole value. Only the service itself writes it.
void set_lan_status(std::string status);

}  // namespace lan
