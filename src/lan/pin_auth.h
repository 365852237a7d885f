#pragma once
// Staff on the restaurant network identify themselves by PIN on every API
// request. Guessing is throttled per client address: five wrong PINs within
// five minutes lock that address out until five minutes after the first, and
// a right PIN in between does not wipe them. Checking a PIN and counting it are
// one step, so requests sent all at once get no more than five checks either.
// A laptop can take many addresses on the network, so once many wrong PINs
// have come from all addresses together, the checks of every address that has
// not signed in lately wait their turn in one queue, one check a second; the
// phones of the waiters at work have signed in and are not slowed. An address
// keeps one check in that queue at most, one locked out never joins it, and a
// turn is never more than a few seconds away, so no address can push
// everyone else's turn back and no request waits long holding its connection.
// A request that carries no PIN guesses nothing: it counts towards its
// address's lock-out, but it neither waits for a turn nor counts among the
// wrong PINs of all addresses.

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
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "core/app_state.h"
#include "core/pin.h"
#include "lan/http.h"

namespace lan {

inline constexpr std::uint32_t kLockoutThreshold = 5;
inline constexpr std::chrono::seconds kLockoutWindow{300};
// Once this many wrong PINs from all addresses together fall within one
// window, the checks of addresses that have not signed in lately are queued,
// kQueuedCheckGap apart.
inline constexpr std::size_t kSlowdownThreshold = 20;
inline constexpr std::chrono::seconds kQueuedCheckGap{1};
// A turn further away than this is refused instead: the request would hold
// its connection all that time.
inline constexpr std::chrono::seconds kLongestTurnWait{3};
// An address that signed in with a right PIN this recently is not queued.
inline constexpr std::chrono::hours kSignedInMemory{12};

inline constexpr std::string_view kLockedOutText = "Too many wrong PINs. Try again in 5 minutes.";
inline constexpr std::string_view kCheckWaitingText =
    "A PIN from this phone is already waiting to be checked. Try again in a moment.";
inline constexpr std::string_view kChecksQueuedText = "The counter PC is checking other PINs. Try again in a moment.";
inline constexpr std::string_view kWrongPinText = "Wrong PIN";
inline constexpr std::string_view kCaptainOffForRoleText = "Captain access is turned off on the counter PC.";
inline constexpr std::string_view kFirstOwnerPinText =
    "Change the first owner PIN at the counter before phones can sign in.";

// The audit log's action for the start of a spell of many wrong PINs.
inline constexpr std::string_view kGuessingAuditAction = "pin_guessing";

// The start of a spell of many wrong PINs, as the audit log records it.
struct GuessingBegan {
  std::size_t wrong_pins = 0;  // within the window that reached the threshold
  std::size_t addresses = 0;   // the addresses they came from
};

// Wrong PINs per client key and the addresses that signed in, in memory only.
// The clock is monotonic so that a change of the PC's date cannot shorten a
// lock-out; tests inject their own.
class PinLockout {
  struct Entry {
    std::uint32_t failures = 0;  // wrong PINs in the window that began at first_failure
    std::chrono::steady_clock::time_point first_failure;
    std::uint32_t in_flight = 0;  // checks begun and not yet finished
    std::uint32_t waiting = 0;    // calls of begin_attempt that wait without the mutex
  };
  using Entries = std::map<std::string, Entry, std::less<>>;

 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  explicit PinLockout(Clock clock = [] { return std::chrono::steady_clock::now(); });

  // A request's place before its PIN check. It says how long the request waits
  // for its turn in the queue, or that it is refused without joining it; the
  // caller waits without holding a thread of the request pool, and keeps the
  // place until the request has been answered or its client has gone.
  class Turn {
   public:
    // The turn of a request that checks no PIN: at once, holding no place.
    static Turn at_once() { return Turn(nullptr, Place::None, std::chrono::steady_clock::duration::zero()); }
    Turn(Turn&& other) noexcept;
    Turn& operator=(Turn&&) = delete;
    ~Turn();
    std::chrono::steady_clock::duration wait() const { return wait_; }
    // The text of the 429 that answers the request at once, when it may not
    // wait for a check: its address is locked out or already has a check
    // waiting in the queue, or the queue reaches kLongestTurnWait ahead.
    std::optional<std::string_view> refused() const { return refused_; }

   private:
    friend class PinLockout;
    enum class Place {
      None,
      Unqueued,  // one of the checks that go ahead without a turn
      Queued,    // the address's one check waiting in the queue
    };
    Turn(PinLockout* owner, Place place, std::chrono::steady_clock::duration wait)
        : owner_(owner), place_(place), wait_(wait) {}
    static Turn refusing(std::string_view text) {
      Turn turn(nullptr, Place::None, std::chrono::steady_clock::duration::zero());
      turn.refused_ = text;
      return turn;
    }
    PinLockout* owner_;  // set while this holds a place
    Place place_;
    std::chrono::steady_clock::duration wait_;
    std::string key_;                            // of a queued check
    std::chrono::steady_clock::time_point due_;  // when a queued check runs
    std::optional<std::string_view> refused_;
  };

  // One PIN check of a client, holding one of the places its lock-out has
  // left. Left unfinished, it is given back without counting.
  class Attempt {
   public:
    Attempt(Attempt&& other) noexcept;
    Attempt& operator=(Attempt&&) = delete;
    ~Attempt();
    // The PIN was wrong: it counts towards the client's lock-out and towards
    // the wrong PINs of all addresses. Answers the start of a spell of many
    // wrong PINs when this one began it.
    std::optional<GuessingBegan> wrong();
    // The PIN was right: the address is known for kSignedInMemory.
    void right();
    // No PIN came: it counts towards the client's lock-out like a wrong one,
    // but not among the wrong PINs of all addresses, since nothing was guessed.
    void missing();

   private:
    friend class PinLockout;
    Attempt(PinLockout& owner, Entries::iterator entry) : owner_(&owner), entry_(entry) {}
    PinLockout* owner_;
    Entries::iterator entry_;
  };

  // The turn of a request from `key` that will check a PIN. An address locked
  // out is refused at once. It waits nothing when the address signed in
  // within kSignedInMemory, nor while the wrong PINs of all addresses and the
  // unqueued checks under way stay below kSlowdownThreshold. Otherwise its
  // turn is kQueuedCheckGap after the previous check of an address not signed
  // in, in the one queue of all such addresses; an address that already has
  // a check waiting there, or whose turn would be more than kLongestTurnWait
  // away, is refused at once.
  Turn take_turn(const std::string& key);

  // Nothing while the key is locked out: then no PIN may be checked at all.
  // Otherwise the place for one check, taken once the checks already under way
  // for the key can no longer use up its five.
  std::optional<Attempt> begin_attempt(const std::string& key);

  // Whether kSlowdownThreshold wrong PINs fall within the last window: while
  // they do, checks are queued and the counter shows an alert.
  bool guessing();

  // How many client keys are remembered; a key goes once its window is over
  // and nothing of it is under way.
  std::size_t tracked_clients();

 private:
  using TimePoint = std::chrono::steady_clock::time_point;
  std::chrono::steady_clock::duration since(TimePoint then) const;
  void end_window_if_over(Entry& entry) const;
  std::size_t recent_wrong_count() const;
  bool signed_in_lately(std::string_view key) const;
  enum class Outcome { Unfinished, Wrong, Missing, Right };
  void finish(Entries::iterator entry, Outcome outcome, std::optional<GuessingBegan>* began);
  void give_back(Turn& turn);
  void forget_if_idle(Entries::iterator entry);
  void sweep_if_due();

  Clock clock_;
  std::mutex mutex_;
  std::condition_variable finished_;
  Entries entries_;
  // The newest wrong PINs from all addresses with their keys, at most
  // kSlowdownThreshold of them: enough to tell whether that many fell within
  // one window, and from how many addresses.
  std::deque<std::pair<TimePoint, std::string>> recent_wrong_;
  // The last right PIN of each address, for kSignedInMemory.
  std::map<std::string, TimePoint, std::less<>> signed_in_;
  // Checks of addresses not signed in that go ahead without a turn, from
  // take_turn until they are done.
  std::size_t unqueued_ = 0;
  // When the latest check of an address not signed in was let run, or will be.
  std::optional<TimePoint> last_check_;
  // The addresses with a check waiting in the queue.
  std::set<std::string, std::less<>> queued_;
  std::size_t sweep_at_size_ = 0;
  std::optional<TimePoint> last_sweep_;
};

// An authorisation refusal: the status and the plain-text body.
struct Refusal {
  http::status status;
  std::string text;
};

// An authorisation refusal as the answer.
Response refusal_response(const Refusal& refusal);

// The `User` whose PIN the request carries in `x-pin`, or the refusal. Takes
// and releases the database lock itself; the caller must not hold it. The
// wrong PIN that begins a spell of many is recorded in the audit log. The
// first owner PIN of a new installation is refused (403, kFirstOwnerPinText)
// while a staff member still has it, without counting as a wrong PIN. A
// request without a PIN (none, unreadable or blank) is refused as a wrong PIN
// without looking in the database.
std::expected<core::User, Refusal> authorize_pin(core::AppState& state, PinLockout& lockout, const Request& request);

// The two switches of the network service, read fresh on every request: each
// is on unless its setting is exactly "0". A database failure is the error.
struct LanFlags {
  bool kot_on = true;
  bool captain_on = true;
};
base::Result<LanFlags> lan_flags(core::AppState& state);

// The first value of a header when every byte is visible ASCII or a tab.
std::optional<std::string> readable_header(const Request& request, std::string_view name);

// Whether the request carries a PIN to check: a readable `x-pin` that is not
// blank.
bool carries_pin(const Request& request);

}  // namespace lan
