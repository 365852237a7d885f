#include "lan/pin_auth.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "core/settings.h"

namespace lan {

namespace {

using Duration = std::chrono::steady_clock::duration;

// Keys whose window is over are swept out once a window, and sooner when the
// map has doubled since the last sweep: many addresses guessing at once leave
// at most about twice the entries that still count.
constexpr std::size_t kMinSweepSize = 64;

}  // namespace

PinLockout::PinLockout(Clock clock, Sleep sleep)
    : clock_(std::move(clock)), sleep_(std::move(sleep)), sweep_at_size_(kMinSweepSize) {}

Duration PinLockout::since(std::chrono::steady_clock::time_point then) const {
  // A reading earlier than the stored one counts as no time passed.
  return std::max(clock_() - then, Duration::zero());
}

// Wrong PINs leave only with their window, never with a right PIN.
void PinLockout::end_window_if_over(Entry& entry) const {
  if (entry.failures > 0 && since(entry.first_failure) >= kLockoutWindow) entry.failures = 0;
}

bool PinLockout::slowed() const {
  return recent_wrong_.size() >= kSlowdownThreshold && since(recent_wrong_.front()) < kLockoutWindow;
}

// While checks are slowed, a key's turn comes one gap after its previous one;
// the answer is how long to wait for it.
Duration PinLockout::take_turn(Entry& entry) {
  if (!slowed()) return Duration::zero();
  const auto now = clock_();
  const auto turn = std::max(now, entry.next_check);
  const Duration wait = turn - now;
  // The wait is spent on one of the few threads that do the network's route
  // work, and requests never wait longer than one gap, so that waiting can
  // never take all the threads and the waiters' requests with them. A check
  // that finds no place to wait (its key already has one waiting, or every
  // place is taken) goes ahead at once: it still holds one of its key's five
  // places, so the lock-out stops it all the same.
  if (wait > kSlowedGap || (wait > Duration::zero() && waiting_slowed_ >= kSlowedWaitingPlaces)) {
    return Duration::zero();
  }
  entry.next_check = turn + kSlowedGap;
  return wait;
}

std::optional<PinLockout::Attempt> PinLockout::begin_attempt(const std::string& key) {
  std::unique_lock lock(mutex_);
  sweep_if_due();
  const auto it = entries_.try_emplace(key).first;
  Entry& entry = it->second;
  ++entry.waiting;  // keeps the entry while this call waits without the mutex
  end_window_if_over(entry);
  if (entry.failures < kLockoutThreshold) {
    if (const Duration wait = take_turn(entry); wait > Duration::zero()) {
      ++waiting_slowed_;
      lock.unlock();
      sleep_(wait);
      lock.lock();
      --waiting_slowed_;
    }
    // Checks already under way could still use up the key's places: their
    // outcome decides whether this one may run. Each holds the database for
    // one lookup only, so the wait is short.
    finished_.wait(lock, [&] {
      end_window_if_over(entry);
      return entry.failures >= kLockoutThreshold || entry.failures + entry.in_flight < kLockoutThreshold;
    });
  }
  --entry.waiting;
  if (entry.failures >= kLockoutThreshold) return std::nullopt;
  ++entry.in_flight;
  return Attempt(*this, it);
}

void PinLockout::finish(Entries::iterator it, bool wrong) {
  {
    std::lock_guard lock(mutex_);
    Entry& entry = it->second;
    --entry.in_flight;
    if (wrong) {
      end_window_if_over(entry);
      const auto now = clock_();
      if (entry.failures == 0) entry.first_failure = now;
      ++entry.failures;
      recent_wrong_.push_back(now);
      if (recent_wrong_.size() > kSlowdownThreshold) recent_wrong_.pop_front();
    }
    forget_if_idle(it);
  }
  finished_.notify_all();
}

void PinLockout::forget_if_idle(Entries::iterator it) {
  Entry& entry = it->second;
  end_window_if_over(entry);
  if (entry.failures == 0 && entry.in_flight == 0 && entry.waiting == 0 && clock_() >= entry.next_check) {
    entries_.erase(it);
  }
}

void PinLockout::sweep_if_due() {
  const bool window_passed = !last_sweep_ || since(*last_sweep_) >= kLockoutWindow;
  if (!window_passed && entries_.size() < sweep_at_size_) return;
  for (auto it = entries_.begin(); it != entries_.end();) {
    const auto next = std::next(it);
    forget_if_idle(it);
    it = next;
  }
  last_sweep_ = clock_();
  sweep_at_size_ = std::max(kMinSweepSize, 2 * entries_.size());
}

std::size_t PinLockout::tracked_clients() {
  std::lock_guard lock(mutex_);
  return entries_.size();
}

PinLockout::Attempt::Attempt(Attempt&& other) noexcept
    : owner_(std::exchange(other.owner_, nullptr)), entry_(other.entry_) {}

PinLockout::Attempt::~Attempt() {
  if (owner_) owner_->finish(entry_, false);
}

void PinLockout::Attempt::wrong() {
  if (auto* owner = std::exchange(owner_, nullptr)) owner->finish(entry_, true);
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
  auto attempt = lockout.begin_attempt(key);
  if (!attempt) {
    return std::unexpected(Refusal{http::status::too_many_requests, std::string(kLockedOutText)});
  }

  // The lock-out's mutex is only ever taken inside the database lock, never
  // the other way round.
  auto db = state.lock();
  // A database that fails is not a wrong PIN: it is not counted, and the
  // phone shows what failed.
  auto found = core::user_by_pin(*db, pin);
  if (!found) return std::unexpected(Refusal{http::status::internal_server_error, found.error()});
  auto& user = *found;
  if (!user) {
    attempt->wrong();
    return std::unexpected(Refusal{http::status::unauthorized, std::string(kWrongPinText)});
  }
  if (user->role == "captain") {
    auto captain_off = core::setting_is(*db, "captain_enabled", "0");
    if (!captain_off) return std::unexpected(Refusal{http::status::internal_server_error, captain_off.error()});
    if (*captain_off) return std::unexpected(Refusal{http::status::forbidden, std::string(kCaptainOffForRoleText)});
  }
  return std::move(*user);
}

core::Result<LanFlags> lan_flags(core::AppState& state) {
  auto db = state.lock();
  LanFlags flags;
  flags.kot_on = !TRY(core::setting_is(*db, "kot_enabled", "0"));
  flags.captain_on = !TRY(core::setting_is(*db, "captain_enabled", "0"));
  return flags;
}

}  // namespace lan
