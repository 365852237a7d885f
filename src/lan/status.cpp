/*
 * Keeps a service's status behind a mutex, so a reader copies one whole value while a writer
 * replaces it, and words the failure for a taken port.
 */
#include "lan/status.h"

#include <fmt/format.h>

namespace lan {

LanStatus LanStatusCell::get() const {
  std::lock_guard lock(mutex_);
  return value_;
}

void LanStatusCell::set(LanStatus status) {
  std::lock_guard lock(mutex_);
  value_ = std::move(status);
}

LanFailed port_in_use_status(std::uint16_t port) {
  return LanFailed{
      fmt::format("Port {} is used by another program. Choose another port in Settings → Waiter app.", port), port};
}

}  // namespace lan
