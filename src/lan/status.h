#pragma once
// Whether the restaurant-network service runs: a value that the service
// writes once it has bound its port (or failed to), and that the cashier's
// network panel and the support summary read.

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <variant>

namespace lan {

// The service is not asked to run, or has stopped.
struct LanOff {
  friend bool operator==(const LanOff&, const LanOff&) = default;
};
// It serves on `port`.
struct LanRunning {
  std::uint16_t port = 0;
  friend bool operator==(const LanRunning&, const LanRunning&) = default;
};
// It could not start: `reason` in words the cashier reads, and the port when
// another program holds it.
struct LanFailed {
  std::string reason;
  std::optional<std::uint16_t> port_in_use;
  friend bool operator==(const LanFailed&, const LanFailed&) = default;
};
using LanStatus = std::variant<LanOff, LanRunning, LanFailed>;

// The status of one service, safe to read and replace from any thread.
class LanStatusCell {
 public:
  // Off until the service writes it, and again once it stops.
  LanStatus get() const;
  // Replaces the whole value. Only the service itself writes it.
  void set(LanStatus status);

 private:
  // Held only to copy or replace the value, never together with another lock.
  mutable std::mutex mutex_;
  LanStatus value_;
};

// The failure of a port that another program holds.
LanFailed port_in_use_status(std::uint16_t port);

}  // namespace lan
