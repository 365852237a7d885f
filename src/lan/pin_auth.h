#pragma once
// Staff on the restaurant network identify themselves by PIN on every API
// request. Guessing is throttled per client address: five wrong PINs within
// five minutes lock that address out until five minutes after the first.

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

#include "core/app_state.h"
#include "core/pin.h"
#include "lan/http.h"

namespace lan {

inline constexpr std::uint32_t kLockoutThreshold = 5;
inline constexpr std::chrono::seconds kLockoutWindow{300};

inline constexpr std::string_view kLockedOutText = "Too many wrong PINs. Try again in 5 minutes.";
inline constexpr std::string_view kWrongPinText = "Wrong PIN";
inline constexpr std::string_view kCaptainOffForRoleText = "Captain access is turned off on the counter PC.";

// Wrong PINs per client key, in memory only. The clock is monotonic so that a
// change of the PC's date cannot shorten a lock-out; tests inject their own.
class PinLockout {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  explicit PinLockout(Clock clock = [] { return std::chrono::steady_clock::now(); });

  // True while the key has 5 or more failures and its window is still open.
  bool locked_out(const std::string& key);
  // Counts one wrong PIN; a window that is over starts again at 1.
  void record_failure(const std::string& key);
  // A right PIN forgets the key.
  void clear(const std::string& key);

 private:
  struct Entry {
    std::uint32_t failures = 0;
    std::chrono::steady_clock::time_point first_failure;
  };
  std::chrono::steady_clock::duration since(std::chrono::steady_clock::time_point then) const;

  Clock clock_;
  std::mutex mutex_;
  std::map<std::string, Entry, std::less<>> entries_;
};

// The process-wide lock-out of the running service.
PinLockout& process_pin_lockout();

// An authorisation refusal: the status and the plain-text body.
struct Refusal {
  http::status status;
  std::string text;
};

// The `User` whose PIN the request carries in `x-pin`, or the refusal. Takes
// and releases the database lock itself; the caller must not hold it.
std::expected<core::User, Refusal> authorize_pin(core::AppState& state, PinLockout& lockout,
                                                 const Request& request);

// The two switches of the network service, read fresh on every request: each
// is on unless its setting is exactly "0".
struct LanFlags {
  bool kot_on = true;
  bool captain_on = true;
};
LanFlags lan_flags(core::AppState& state);

// The first value of a header when every byte is visible ASCII or a tab.
std::optional<std::string> readable_header(const Request& request, std::string_view name);

}  // namespace lan
