#pragma once
// Staff on the restaurant network identify themselves by PIN on every API
// request. Guessing is throttled per client address: five wrong PINs within
// five minutes lock that address out until five minutes after the first, and
// a right PIN in between does not wipe them. Checking a PIN and counting it are
// one step, so requests sent all at once get no more than five checks either.
// A laptop can take many addresses on the network, so once many wrong PINs
// have come from all addresses together, every check is slowed to one a
// second per address; it is slowed rather than refused, so the waiters at work
// keep working while someone guesses.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <expected>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "core/app_state.h"
#include "core/pin.h"
#include "lan/http.h"

namespace lan {

inline constexpr std::uint32_t kLockoutThreshold = 5;
inline constexpr std::chrono::seconds kLockoutWindow{300};
// Once this many wrong PINs from all addresses together fall within one
// window, checks from each address are kept at least kSlowedGap apart.
inline constexpr std::size_t kSlowdownThreshold = 50;
inline constexpr std::chrono::seconds kSlowedGap{1};
// How many slowed checks may wait at once. A waiting check holds one of the
// few threads that do the network's route work, and most of them must stay
// free for the phones and the kitchen display.
inline constexpr std::size_t kSlowedWaitingPlaces = 2;

inline constexpr std::string_view kLockedOutText = "Too many wrong PINs. Try again in 5 minutes.";
inline constexpr std::string_view kWrongPinText = "Wrong PIN";
inline constexpr std::string_view kCaptainOffForRoleText = "Captain access is turned off on the counter PC.";

// Wrong PINs per client key, in memory only. The clock is monotonic so that a
// change of the PC's date cannot shorten a lock-out; tests inject their own
// clock and their own way of waiting.
class PinLockout {
  struct Entry {
    std::uint32_t failures = 0;  // wrong PINs in the window that began at first_failure
    std::chrono::steady_clock::time_point first_failure;
    std::uint32_t in_flight = 0;  // checks begun and not yet finished
    std::uint32_t waiting = 0;    // calls of begin_attempt that wait without the mutex
    std::chrono::steady_clock::time_point next_check;  // while slowed: the earliest next check
  };
  using Entries = std::map<std::string, Entry, std::less<>>;

 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  using Sleep = std::function<void(std::chrono::steady_clock::duration)>;
  explicit PinLockout(
      Clock clock = [] { return std::chrono::steady_clock::now(); },
      Sleep sleep = [](std::chrono::steady_clock::duration d) { std::this_thread::sleep_for(d); });

  // One PIN check of a client, holding one of the places its lock-out has
  // left. Left unfinished, it is given back without counting.
  class Attempt {
   public:
    Attempt(Attempt&& other) noexcept;
    Attempt& operator=(Attempt&&) = delete;
    ~Attempt();
    // The PIN was wrong: it counts towards the client's lock-out and towards
    // the wrong PINs of all addresses.
    void wrong();

   private:
    friend class PinLockout;
    Attempt(PinLockout& owner, Entries::iterator entry) : owner_(&owner), entry_(entry) {}
    PinLockout* owner_;
    Entries::iterator entry_;
  };

  // Nothing while the key is locked out: then no PIN may be checked at all.
  // Otherwise the place for one check, taken once the checks already under way
  // for the key can no longer use up its five, and, while checks are slowed,
  // once the key's turn has come.
  std::optional<Attempt> begin_attempt(const std::string& key);

  // How many client keys are remembered; a key goes once its window is over
  // and nothing of it is under way.
  std::size_t tracked_clients();

 private:
  std::chrono::steady_clock::duration since(std::chrono::steady_clock::time_point then) const;
  void end_window_if_over(Entry& entry) const;
  bool slowed() const;
  std::chrono::steady_clock::duration take_turn(Entry& entry);
  void finish(Entries::iterator entry, bool wrong);
  void forget_if_idle(Entries::iterator entry);
  void sweep_if_due();

  Clock clock_;
  Sleep sleep_;
  std::mutex mutex_;
  std::condition_variable finished_;
  Entries entries_;
  // The times of the newest wrong PINs from all addresses, at most
  // kSlowdownThreshold of them: enough to tell whether that many fell within
  // one window.
  std::deque<std::chrono::steady_clock::time_point> recent_wrong_;
  std::size_t waiting_slowed_ = 0;
  std::size_t sweep_at_size_ = 0;
  std::optional<std::chrono::steady_clock::time_point> last_sweep_;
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
// is on unless its setting is exactly "0". A database failure is the error.
struct LanFlags {
  bool kot_on = true;
  bool captain_on = true;
};
core::Result<LanFlags> lan_flags(core::AppState& state);

// The first value of a header when every byte is visible ASCII or a tab.
std::optional<std::string> readable_header(const Request& request, std::string_view name);

}  // namespace lan
