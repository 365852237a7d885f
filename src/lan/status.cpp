#include "lan/status.h"

#include <fmt/format.h>

#include <mutex>

namespace lan {

namespace {
// Held only to copy or replace the value, never together with another lock.
std::mutex status_mutex;
LanStatus status_value;
}  // namespace

LanStatus lan_status() {
  std::lock_guard lock(status_mutex);
  return status_value;
}

void set_lan_status(LanStatus status) {
  std::lock_guard lock(status_mutex);
  status_value = std::move(status);
}

LanFailed port_in_use_status(std::uint16_t port) {
  return LanFailed{
      fmt::format("Port {} is used by another program. Choose another port in Settings → Waiter app.", port), port};
}

}  // namespace lan
