#include "lan/pin_auth.h"

#include <fmt/format.h>

#include <algorithm>
#include <iterator>
#include <set>
#include <utility>

#include "base/fatal.h"
#include "base/text.h"
#include "build_config.h"
#include "core/audit_log.h"
#include "core/device_keys.h"
#include "core/settings.h"

namespace lan {

namespace {

using Duration = std::chrono::steady_clock::duration;

// Keys whose window is over are swept out once a window, and sooner when the
// map has doubled since the last sweep: many addresses guessing at once leave
// at most about twice the entries that still count.
constexpr std::size_t kMinSweepSize = 64;

// The gap stops growing at kLongestKeylessCheckGap: counting further wrong
// PINs would change nothing.
constexpr std::size_t kMostKeylessWrongCounted =
    kSlowdownThreshold * static_cast<std::size_t>(kLongestKeylessCheckGap / kKeylessCheckGap);

// The audit entries of what a wrong PIN began; the time of each is when it
// began.
base::Status record_began(db::Connection& conn, const WrongPinBegan& began) {
  const auto minutes = [](auto window) { return std::chrono::duration_cast<std::chrono::minutes>(window).count(); };
  if (const auto& alert = began.alert) {
    TRY(core::insert_audit_entry(
        conn, core::AuditInput{
                  .action = std::string(kGuessingAuditAction),
                  .detail = fmt::format("{} wrong PINs from {} addresses within {} minutes", alert->wrong_pins,
                                        alert->addresses, minutes(kLockoutWindow)),
              }));
  }
  if (const auto& slowdown = began.slowdown) {
    TRY(core::insert_audit_entry(
        conn,
        core::AuditInput{
            .action = std::string(kSlowdownAuditAction),
            .detail = fmt::format("{} wrong PINs from devices without a key, from {} addresses within {} minutes: "
                                  "their PINs are now checked one at a time, at most 6 a minute",
                                  slowdown->wrong_pins, slowdown->addresses, minutes(kSlowdownWindow)),
        }));
  }
  return {};
}

// The addresses that the newest of `wrong` within `window` came from.
std::size_t addresses_within(const auto& wrong, auto since, Duration window) {
  std::set<std::string_view> addresses;
  for (const auto& [at, address] : wrong) {
    if (since(at) < window) addresses.insert(address);
  }
  return addresses.size();
}

}  // namespace

std::chrono::seconds keyless_check_gap(std::size_t wrong_in_hour) {
  auto gap = kKeylessCheckGap;
  for (std::size_t reached = 2 * kSlowdownThreshold; reached <= wrong_in_hour && gap < kLongestKeylessCheckGap;
       reached *= 2) {
    gap *= 2;
  }
  return std::min(gap, kLongestKeylessCheckGap);
}

PinLockout::PinLockout(Clock clock) : clock_(std::move(clock)), sweep_at_size_(kMinSweepSize) {}

Duration PinLockout::since(TimePoint then) const {
  // A reading earlier than the stored one counts as no time passed.
  return std::max(clock_() - then, Duration::zero());
}

bool PinLockout::window_over(const Entry& entry) const { return since(entry.first_failure) >= kLockoutWindow; }

// Wrong PINs leave only with their window, never with a right PIN.
void PinLockout::end_window_if_over(Entry& entry) const {
  if (entry.failures > 0 && window_over(entry)) entry.failures = 0;
}

// A strike opens a new window when the last is over.
void PinLockout::add_strike(Entry& entry, TimePoint now) const {
  end_window_if_over(entry);
  if (entry.failures == 0) entry.first_failure = now;
  ++entry.failures;
}

std::size_t PinLockout::recent_wrong_count() const {
  return static_cast<std::size_t>(
      std::ranges::count_if(recent_wrong_, [&](const auto& wrong) { return since(wrong.first) < kLockoutWindow; }));
}

std::size_t PinLockout::keyless_wrong_count() const {
  return static_cast<std::size_t>(
      std::ranges::count_if(keyless_wrong_, [&](const auto& wrong) { return since(wrong.first) < kSlowdownWindow; }));
}

// The gap of the wrong PINs counted now: a burst of unqueued checks that
// brought the count to the threshold is not yet in it, and waits the gap of
// the threshold.
Duration PinLockout::gap() const { return keyless_check_gap(std::max(keyless_wrong_count(), kSlowdownThreshold)); }

// As many places as have their turn within kLongestTurnWait, one at least.
std::size_t PinLockout::places() const {
  const auto within = static_cast<std::size_t>(kLongestTurnWait / gap());
  return std::clamp<std::size_t>(within, 1, kQueuePlaces);
}

std::uint32_t PinLockout::strikes(std::string_view key) const {
  const auto it = entries_.find(key);
  if (it == entries_.end() || window_over(it->second)) return 0;
  return it->second.failures;
}

// A strike that guessed nothing: it counts towards the address's lock-out
// only.
void PinLockout::strike(const std::string& key) { add_strike(entries_.try_emplace(key).first->second, clock_()); }

PinLockout::Turn PinLockout::take_turn(const Asker& asker) {
  const std::string& key = asker.holder;
  std::lock_guard lock(mutex_);
  sweep_if_due();
  // No PIN is looked at while locked out, so there is nothing to wait for.
  if (const auto it = entries_.find(key); it != entries_.end()) {
    end_window_if_over(it->second);
    if (it->second.failures >= kLockoutThreshold) return Turn::refusing(kLockedOutText);
  }
  // A key or an admission code has a lock-out of its own, which no address
  // can widen: nothing to queue.
  if (asker.lane != Lane::Keyless) return Turn::at_once();
  const auto now = clock_();
  // Checks that go ahead together are counted with the wrong PINs, so that a
  // burst sent all at once is queued as soon as its wrong PINs could reach
  // the threshold, not only after they have.
  if (keyless_wrong_count() + unqueued_ < kSlowdownThreshold) {
    ++unqueued_;
    last_check_ = last_check_ ? std::max(*last_check_, now) : now;
    return Turn(this, Turn::Place::Unqueued, true);
  }
  // One place in the queue per address: each further request would push
  // every other address's turn back by another gap.
  if (queued_.contains(key)) return Turn::refusing(kCheckWaitingText);
  drop_overdue();
  if (waiting_.empty() && (!last_check_ || now - *last_check_ >= gap())) {
    last_check_ = now;
    queued_.insert(key);
    return Turn(this, Turn::Place::Queued, true, key);
  }
  if (waiting_.size() >= places()) {
    // The last in line: the most strikes, and among equals the latest come.
    auto last = waiting_.begin();
    for (auto it = waiting_.begin(); it != waiting_.end(); ++it) {
      if (strikes(it->key) >= strikes(last->key)) last = it;
    }
    if (strikes(key) >= strikes(last->key)) return Turn::refusing(kChecksQueuedText);
    // Its request is told to try again the next time it asks.
    waiting_.erase(last);
  }
  waiting_.push_back(Waiting{key, now});
  queued_.insert(key);
  return Turn(this, Turn::Place::Queued, false, key);
}

PinLockout::Turn::Next PinLockout::next(Turn& turn) {
  std::lock_guard lock(mutex_);
  drop_overdue();
  const auto mine = std::ranges::find(waiting_, turn.key_, &Waiting::key);
  if (mine == waiting_.end()) {
    // Its place was taken by an address with fewer strikes, or it waited
    // too long.
    turn.refused_ = kChecksQueuedText;
    return Turn::Next::Refuse;
  }
  const auto now = clock_();
  if (last_check_ && now - *last_check_ < gap()) return Turn::Next::Wait;
  // The first in line: the fewest strikes, and among equals the first come.
  auto first = waiting_.begin();
  for (auto it = waiting_.begin(); it != waiting_.end(); ++it) {
    if (strikes(it->key) < strikes(first->key)) first = it;
  }
  if (first != mine) return Turn::Next::Wait;
  waiting_.erase(mine);
  last_check_ = now;
  turn.checking_ = true;
  return Turn::Next::Check;
}

void PinLockout::drop_overdue() {
  std::erase_if(waiting_, [&](const Waiting& waiting) { return since(waiting.since) >= kLongestTurnWait; });
}

void PinLockout::give_back(Turn& turn) {
  {
    std::lock_guard lock(mutex_);
    if (turn.place_ == Turn::Place::Unqueued) {
      --unqueued_;
      return;
    }
    queued_.erase(turn.key_);
    if (turn.checking_ || turn.refused_) return;
    const auto mine = std::ranges::find(waiting_, turn.key_, &Waiting::key);
    // Pushed out of the queue, it gave up nothing.
    if (mine == waiting_.end()) return;
    // Its client went away before its turn: a turn it can take and give up
    // again and again without a check must cost what a check does, or an
    // address could keep everyone else's turn away for nothing.
    waiting_.erase(mine);
    strike(turn.key_);
  }
  // A strike may have used up the places that a waiting begin_attempt needs.
  finished_.notify_all();
}

std::optional<PinLockout::Attempt> PinLockout::begin_attempt(const Asker& asker) {
  std::unique_lock lock(mutex_);
  sweep_if_due();
  const auto it = entries_.try_emplace(asker.holder).first;
  Entry& entry = it->second;
  ++entry.waiting;  // keeps the entry while this call waits without the mutex
  end_window_if_over(entry);
  if (entry.failures < kLockoutThreshold) {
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
  return Attempt(*this, it, asker.lane, asker.address);
}

bool PinLockout::locked_out(std::string_view holder) {
  std::lock_guard lock(mutex_);
  const auto it = entries_.find(holder);
  if (it == entries_.end()) return false;
  end_window_if_over(it->second);
  return it->second.failures >= kLockoutThreshold;
}

bool PinLockout::guessing() {
  std::lock_guard lock(mutex_);
  return recent_wrong_count() >= kSlowdownThreshold;
}

void PinLockout::finish(Entries::iterator it, Lane lane, const std::string& address, Outcome outcome,
                        WrongPinBegan* began) {
  {
    std::lock_guard lock(mutex_);
    Entry& entry = it->second;
    --entry.in_flight;
    const auto now = clock_();
    if (outcome == Outcome::Wrong || outcome == Outcome::Missing) add_strike(entry, now);
    const auto since_then = [&](TimePoint at) { return since(at); };
    if (outcome == Outcome::Wrong && lane == Lane::Keyless) {
      const bool was_slowed = keyless_wrong_count() >= kSlowdownThreshold;
      keyless_wrong_.emplace_back(now, address);
      while (!keyless_wrong_.empty() && (since(keyless_wrong_.front().first) >= kSlowdownWindow ||
                                         keyless_wrong_.size() > kMostKeylessWrongCounted)) {
        keyless_wrong_.pop_front();
      }
      if (!was_slowed && began && keyless_wrong_count() >= kSlowdownThreshold) {
        began->slowdown =
            GuessingBegan{keyless_wrong_count(), addresses_within(keyless_wrong_, since_then, kSlowdownWindow)};
      }
    }
    if (outcome == Outcome::Wrong) {
      const bool was_guessing = recent_wrong_count() >= kSlowdownThreshold;
      recent_wrong_.emplace_back(now, address);
      if (recent_wrong_.size() > kSlowdownThreshold) recent_wrong_.pop_front();
      if (!was_guessing && began && recent_wrong_count() >= kSlowdownThreshold) {
        began->alert = GuessingBegan{recent_wrong_count(), addresses_within(recent_wrong_, since_then, kLockoutWindow)};
      }
    }
    forget_if_idle(it);
  }
  finished_.notify_all();
}

void PinLockout::forget_if_idle(Entries::iterator it) {
  Entry& entry = it->second;
  end_window_if_over(entry);
  if (entry.failures == 0 && entry.in_flight == 0 && entry.waiting == 0) entries_.erase(it);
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

PinLockout::Turn::Turn(Turn&& other) noexcept
    : owner_(std::exchange(other.owner_, nullptr)),
      place_(other.place_),
      checking_(other.checking_),
      key_(std::move(other.key_)),
      refused_(other.refused_) {}

PinLockout::Turn::~Turn() {
  if (owner_) owner_->give_back(*this);
}

PinLockout::Turn::Next PinLockout::Turn::next() {
  if (refused_) return Next::Refuse;
  if (checking_ || !owner_) return Next::Check;
  return owner_->next(*this);
}

PinLockout::Attempt::Attempt(Attempt&& other) noexcept
    : owner_(std::exchange(other.owner_, nullptr)),
      entry_(other.entry_),
      lane_(other.lane_),
      address_(std::move(other.address_)) {}

PinLockout::Attempt::~Attempt() {
  if (owner_) owner_->finish(entry_, lane_, address_, Outcome::Unfinished, nullptr);
}

WrongPinBegan PinLockout::Attempt::wrong() {
  WrongPinBegan began;
  if (auto* owner = std::exchange(owner_, nullptr)) owner->finish(entry_, lane_, address_, Outcome::Wrong, &began);
  return began;
}

void PinLockout::Attempt::right() {
  if (auto* owner = std::exchange(owner_, nullptr)) owner->finish(entry_, lane_, address_, Outcome::Right, nullptr);
}

void PinLockout::Attempt::missing() {
  if (auto* owner = std::exchange(owner_, nullptr)) owner->finish(entry_, lane_, address_, Outcome::Missing, nullptr);
}

Response refusal_response(const Refusal& refusal) { return text_response(refusal.status, refusal.text); }

std::optional<std::string> carried_pin(const Request& request) {
  auto pin = readable_header(request, "x-pin");
  if (!pin || base::trim(*pin).empty()) return std::nullopt;
  return pin;
}

namespace {

// The cookie that gives a device signed in as `staff` its key: a new key when
// it carries no valid key of this staff member, the same one when its last
// use is due to be written. A key the database cannot keep leaves the device
// a stranger, as it came: the staff member is let in all the same.
std::optional<std::string> device_cookie(db::Connection& conn, KnownDevices& devices, const Asker& asker,
                                         std::int64_t staff, const std::optional<std::string>& key,
                                         const std::optional<std::string>& hash,
                                         std::optional<std::int64_t> key_staff) {
  if (key && key_staff == staff) {
    if (!devices.touch_due(*hash) || !core::touch_device_key(conn, *hash)) return std::nullopt;
    return service_cookie(kDeviceCookie, *key, kDeviceCookieLife);
  }
  if (!devices.may_give_key(asker.address, staff)) return std::nullopt;
  const auto fresh = core::make_device_key();
  if (!fresh) return std::nullopt;
  const std::string fresh_hash = core::hash_device_key(*fresh);
  const auto given_up = core::keep_device_key(conn, staff, fresh_hash);
  if (!given_up) return std::nullopt;
  for (const std::string& old : *given_up) devices.forget(old);
  devices.learn(fresh_hash, staff, true);
  return service_cookie(kDeviceCookie, *fresh, kDeviceCookieLife);
}

}  // namespace

std::expected<Authorized, Refusal> authorize_pin(core::AppState& state, PinLockout& lockout, KnownDevices& devices,
                                                 const Request& request, const Asker& asker) {
  const auto pin = carried_pin(request);

  // While locked out no PIN is looked at, not even a right one.
  auto attempt = lockout.begin_attempt(asker);
  if (!attempt) {
    return std::unexpected(Refusal{http::status::too_many_requests, std::string(kLockedOutText)});
  }
  // No staff member has an empty PIN: there is nothing to look up.
  if (!pin) {
    attempt->missing();
    return std::unexpected(Refusal{http::status::unauthorized, std::string(kWrongPinText)});
  }

  // The lock-out's mutex is only ever taken inside the database lock, never
  // the other way round.
  auto db = state.lock();
  // The database judges the key the device carries, and memory follows it:
  // a key the counter's commands gave up left memory with the change, one
  // given up some other way is forgotten here, and one the memory lost (past
  // its cap) is learned again. Such a key has had this one check at once, no
  // more, and against its staff member's count.
  const auto key = cookie_value(request, kDeviceCookie);
  std::optional<std::string> key_hash;
  std::optional<std::int64_t> key_staff;
  if (key && !key->empty()) {
    key_hash = core::hash_device_key(*key);
    auto staff = core::device_key_staff(*db, *key_hash);
    if (!staff) return std::unexpected(Refusal{http::status::internal_server_error, staff.error().text});
    key_staff = *staff;
    if (key_staff) {
      devices.learn(*key_hash, *key_staff);
    } else {
      devices.forget(*key_hash);
    }
  }
  // A database that fails is not a wrong PIN: it is not counted, and the
  // phone shows what failed.
  auto found = core::user_by_pin(*db, *pin);
  if (!found) return std::unexpected(Refusal{http::status::internal_server_error, found.error().text});
  auto& user = *found;
  // The first owner PIN is printed in the README: anyone on the restaurant's
  // Wi-Fi knows it. It opens the counter only, never the network, and trying
  // it is not guessing, so it is not counted.
  if (user && base::trim(*pin) == build_config::kDefaultOwnerPin) {
    return std::unexpected(Refusal{http::status::forbidden, std::string(kFirstOwnerPinText)});
  }
  if (!user) {
    // The phone's answer does not wait on the record: a failure is kept as a crash report.
    if (auto recorded = record_began(*db, attempt->wrong()); !recorded) {
      base::report_fatal(recorded.error().text, "audit of many wrong PINs");
    }
    return std::unexpected(Refusal{http::status::unauthorized, std::string(kWrongPinText)});
  }
  if (user->role == "captain") {
    auto captain_off = core::setting_is(*db, "captain_enabled", "0");
    if (!captain_off) return std::unexpected(Refusal{http::status::internal_server_error, captain_off.error().text});
    if (*captain_off) return std::unexpected(Refusal{http::status::forbidden, std::string(kCaptainOffForRoleText)});
  }
  attempt->right();
  auto cookie = device_cookie(*db, devices, asker, *user->id, key, key_hash, key_staff);
  return Authorized{std::move(*user), std::move(cookie)};
}

base::Result<LanFlags> lan_flags(core::AppState& state) {
  auto db = state.lock();
  return lan_flags(*db);
}

base::Result<LanFlags> lan_flags(db::Connection& conn) {
  LanFlags flags;
  flags.kot_on = !TRY(core::setting_is(conn, "kot_enabled", "0"));
  flags.captain_on = !TRY(core::setting_is(conn, "captain_enabled", "0"));
  return flags;
}

}  // namespace lan
