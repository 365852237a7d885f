#include "lan/pin_auth.h"

#include <algorithm>

#include "core/settings.h"

namespace lan {

PinLockout::PinLockout(Clock clock) : clock_(std::move(clock)) {}

std::chrono::steady_clock::duration PinLockout::since(std::chrono::steady_clock::time_point then) const {
  // A reading earlier than the stored one counts as no time passed.
  return std::max(clock_() - then, std::chrono::steady_clock::duration::zero());
}

bool PinLockout::locked_out(const std::string& key) {
  std::lock_guard lock(mutex_);
  auto it = entries_.find(key);
  return it != entries_.end() && it->second.failures >= kLockoutThreshold &&
         since(it->second.first_failure) < kLockoutWindow;
}

void PinLockout::record_failure(const std::string& key) {
  std::lock_guard lock(mutex_);
  auto [it, added] = entries_.try_emplace(key, Entry{0, clock_()});
  Entry& entry = it->second;
  if (since(entry.first_failure) >= kLockoutWindow) {
    entry = Entry{1, clock_()};
  } else if (entry.failures < UINT32_MAX) {
    ++entry.failures;
  }
}

void PinLockout::clear(const std::string& key) {
  std::lock_guard lock(mutex_);
  entries_.erase(key);
}

PinLockout& process_pin_lockout() {
  static PinLockout lockout;
  return lockout;
}

std::optional<std::string> readable_header(const Request& request, std::string_view name) {
  auto it = request.find(bsv(name));
  if (it == request.end()) return std::nullopt;
  const auto value = it->value();
  const bool readable = std::all_of(value.begin(), value.end(), [](char c) {
    return c == '\t' || (c >= 0x20 && c <= 0x7e);
  });
  if (!readable) return std::nullopt;
  return std::string(value);
}

std::expected<core::User, Refusal> authorize_pin(core::AppState& state, PinLockout& lockout,
                                                 const Request& request) {
  const std::string pin = readable_header(request, "x-pin").value_or("");
  const std::string key = readable_header(request, "x-client-ip").value_or("?");

  // While locked out no PIN is looked at, not even a right one.
  if (lockout.locked_out(key)) {
    return std::unexpected(Refusal{http::status::too_many_requests, std::string(kLockedOutText)});
  }

  // The lock-out map is only ever taken inside the database lock, never the
  // other way round.
  auto db = state.lock();
  auto user = core::user_by_pin(*db, pin);
  if (!user) {
    lockout.record_failure(key);
    return std::unexpected(Refusal{http::status::unauthorized, std::string(kWrongPinText)});
  }
  lockout.clear(key);
  if (user->role == "captain" && core::get_setting(*db, "captain_enabled") == "0") {
    return std::unexpected(Refusal{http::status::forbidden, std::string(kCaptainOffForRoleText)});
  }
  return std::move(*user);
}

LanFlags lan_flags(core::AppState& state) {
  auto db = state.lock();
  LanFlags flags;
  flags.kot_on = core::get_setting(*db, "kot_enabled") != "0";
  flags.captain_on = core::get_setting(*db, "captain_enabled") != "0";
  return flags;
}

}  // namespace lan
