#include "lan/pin_auth.h"

#include <fmt/format.h>

#include <algorithm>
#include <iterator>
#include <limits>
#include <tuple>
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
using TimePoint = std::chrono::steady_clock::time_point;

// Keys whose window is over are swept out once a window, and sooner when the
// map has doubled since the last sweep: many addresses guessing at once leave
// at most about twice the entries that still count.
constexpr std::size_t kMinSweepSize = 64;
constexpr std::chrono::seconds kSweepGap = pin_bounds(Holder::Address).window.span;

// The keys that may be judged while their member waits, at most: one for
// each key the service knows.
constexpr std::size_t kMostCleanKeys = kMostKnownDevices;
// The holders whose wrong PINs are being gathered at most; past that, the
// wrong PINs of new holders are gathered together under kOtherHolders.
constexpr std::size_t kMostGathered = 1024;
constexpr std::string_view kOtherHolders = "*";
// The addresses a gathered audit line names at most.
constexpr std::size_t kAddressesNamed = 4;
// The alerts of staff members' keys kept at most: more than any
// restaurant's staff.
constexpr std::size_t kMostAlerts = 256;
// The holders kept in the database at most: those with wrong PINs of the
// day (staff members and the admission codes) first, then the addresses
// with the most strikes. A restart with more forgets the addresses with
// the fewest, which still leaves the lock-out of every device without a
// key as it was.
constexpr std::size_t kMostHoldersKept = 1024;

constexpr const char* kStaffNameSql = "SELECT name FROM users WHERE id = ?1";

// A strike past a bound's pins keeps its holder waiting what one strike is
// worth at the pace the bound allows: a minute in a window of five minutes,
// four in an hour of fifteen. A key judged while its member waits therefore
// adds nothing to the pace of the member's guessing.
Duration bound_length(const PinsWithin& bound, std::uint32_t strikes) {
  if (bound.pins == 0) return Duration::zero();
  return std::max<Duration>(bound.span, bound.span * strikes / bound.pins);
}

// The row of a holder kept by a run before, by its name.
Holder row_of_holder(std::string_view holder) {
  if (holder == kAdmissionCodesHolder) return Holder::AdmissionCodes;
  if (is_staff_holder(holder)) return Holder::MemberKeys;
  return Holder::Address;
}

// Whether a wrong PIN began a wait, or made one longer: `before` and `after`
// are when the wait a device that must wait is told ends.
bool made_longer(std::optional<TimePoint> before, std::optional<TimePoint> after) {
  return after && (!before || *after > *before);
}

// A length of time as the audit log says it.
std::string span_words(std::chrono::seconds span) {
  if (span == std::chrono::hours(1)) return "an hour";
  if (span % std::chrono::hours(1) == std::chrono::seconds::zero()) {
    return fmt::format("{} hours", std::chrono::duration_cast<std::chrono::hours>(span).count());
  }
  return fmt::format("{} minutes", std::chrono::duration_cast<std::chrono::minutes>(span).count());
}

// The audit entries of what a wrong PIN began; the time of each is when it
// began.
base::Status record_began(db::Connection& conn, const WrongPinBegan& began) {
  if (const auto& alert = began.alert) {
    TRY(core::insert_audit_entry(
        conn, core::AuditInput{
                  .action = std::string(kGuessingAuditAction),
                  .detail = fmt::format("{} wrong PINs from {} addresses within {}", alert->wrong_pins,
                                        alert->addresses, span_words(kManyWrongPins.span)),
              }));
  }
  if (const auto& lockout = began.lockout) {
    std::string who;
    switch (lockout->of) {
      case LockoutBegan::Of::Staff: {
        const std::int64_t staff = lockout->staff.value_or(0);
        const auto name = TRY(db::query_optional_text(conn, kStaffNameSql, staff));
        who = fmt::format("The device keys of {}", name.value_or(fmt::format("staff member {}", staff)));
        break;
      }
      case LockoutBegan::Of::AdmissionCodes: who = "The admission codes"; break;
      case LockoutBegan::Of::Keyless: who = "Every device without a key"; break;
    }
    const std::string from =
        lockout->of == LockoutBegan::Of::Keyless
            ? fmt::format(" from {} address{}", lockout->addresses, lockout->addresses == 1 ? "" : "es")
            : "";
    TRY(core::insert_audit_entry(
        conn, core::AuditInput{
                  .action = std::string(kLockoutAuditAction),
                  .detail = fmt::format("{} locked out for {}{}: {} wrong PINs{} within {}", who,
                                        wait_words(lockout->length), lockout->longer ? ", made longer" : "",
                                        lockout->wrong_pins, from, span_words(lockout->within)),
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

// Rounded up, so that nobody comes back to find it not over.
std::string wait_words(Duration wait) {
  const auto minutes = std::chrono::ceil<std::chrono::minutes>(std::max<Duration>(wait, std::chrono::minutes(1)));
  if (minutes < std::chrono::hours(2)) {
    return minutes.count() == 1 ? "1 minute" : fmt::format("{} minutes", minutes.count());
  }
  return fmt::format("{} hours", std::chrono::ceil<std::chrono::hours>(wait).count());
}

std::string locked_out_text(Duration wait) {
  return fmt::format("Too many wrong PINs. Try again in {}.", wait_words(wait));
}

std::string day_spent_text(const DaySpent& spent) {
  return fmt::format(
      "They have had all the wrong PINs a day allows: nobody can let them in for {} more. Phones already logged in "
      "work as usual.",
      wait_words(spent.left));
}

PinLockout::PinLockout(Clock clock, WallClock wall)
    : clock_(std::move(clock)), wall_(std::move(wall)), sweep_at_size_(kMinSweepSize) {}

// The devices behind the admission codes are one holder, under no code: a
// new code is shown to the same eyes as the last, and the audit log is no
// place for one.
std::string_view PinLockout::holder_of(const Asker& asker) {
  return asker.lane == Lane::Admitted ? kAdmissionCodesHolder : std::string_view(asker.holder);
}

Holder PinLockout::row_of(const Asker& asker) {
  switch (asker.lane) {
    case Lane::Keyed: return Holder::MemberKeys;
    case Lane::Admitted: return Holder::AdmissionCodes;
    case Lane::Keyless: break;
  }
  return Holder::Address;
}

Duration PinLockout::since(TimePoint then) const {
  // A reading earlier than the stored one counts as no time passed.
  return std::max(clock_() - then, Duration::zero());
}

bool PinLockout::gathering_over(TimePoint first) const { return since(first) >= kWrongPinsGathered; }

bool PinLockout::window_over(const Entry& entry) const {
  return since(entry.first_failure) >= bound_length(pin_bounds(entry.of).window, entry.failures);
}

// Wrong PINs leave only with their window (and the hour), never with a
// right PIN.
void PinLockout::end_window_if_over(Entry& entry) const {
  if (entry.failures > 0 && window_over(entry)) {
    entry.failures = 0;
    entry.no_pin = 0;
  }
  if (entry.hour_strikes > 0 &&
      since(entry.hour_began) >= bound_length(pin_bounds(entry.of).hour, entry.hour_strikes)) {
    entry.hour_strikes = 0;
  }
}

// The checks the holder may still have judged before its window or its
// hour makes it wait; none or fewer while it waits.
std::int64_t PinLockout::room(Entry& entry) const {
  end_window_if_over(entry);
  const PinBounds& bounds = pin_bounds(entry.of);
  std::int64_t left = std::int64_t{bounds.window.pins} - entry.failures;
  if (bounds.hour.pins > 0) left = std::min(left, std::int64_t{bounds.hour.pins} - entry.hour_strikes);
  return left;
}

// A strike opens a new window when the last is over, and a new hour where
// the holder's row has one.
void PinLockout::add_strike(Entry& entry, TimePoint now, bool no_pin) const {
  end_window_if_over(entry);
  if (entry.failures == 0) entry.first_failure = now;
  ++entry.failures;
  if (no_pin) ++entry.no_pin;
  if (pin_bounds(entry.of).hour.pins == 0) return;
  if (entry.hour_strikes == 0) entry.hour_began = now;
  ++entry.hour_strikes;
}

bool PinLockout::clean(const std::optional<std::string>& key) const { return key && clean_.contains(*key); }

// While its member waits, a clean key is judged until its member's keys
// have had as many more wrong PINs judged as the row allows in a wait, and
// never past the day's most: a waiter who keeps many keys clean gets no
// more than one phone would over a window, however many he spends at once.
bool PinLockout::judged_while_waiting(const Entry& entry, const std::optional<std::string>& key) const {
  const PinBounds& bounds = pin_bounds(entry.of);
  if (bounds.day.first > 0 && day_count(entry.day) >= bounds.day.most) return false;
  return entry.wrong_in_wait < bounds.judged_in_wait && clean(key);
}

void PinLockout::make_clean(const std::string& key, TimePoint now) {
  if (const auto it = clean_.find(key); it != clean_.end()) {
    it->second.since = now;
    return;
  }
  if (clean_.size() >= kMostCleanKeys) {
    // The one clean longest ago gives way; a key forgotten so is judged
    // with the others of its member again, which costs no guess.
    auto oldest = clean_.end();
    for (auto it = clean_.begin(); it != clean_.end(); ++it) {
      if (!it->second.checking && (oldest == clean_.end() || it->second.since < oldest->second.since)) oldest = it;
    }
    if (oldest == clean_.end()) return;
    clean_.erase(oldest);
  }
  clean_.emplace(key, CleanKey{now});
  changed_ = true;
}

void PinLockout::gather(const Asker& asker, TimePoint now) {
  const std::string_view holder = holder_of(asker);
  auto it = gathered_.find(holder);
  // A wrong PIN past its holder's gathering opens the next one.
  if (it != gathered_.end() && gathering_over(it->second.first)) {
    if (due_lines_.size() < kMostGathered) due_lines_.push_back(as_line(it->first, it->second));
    gathered_.erase(it);
    it = gathered_.end();
  }
  if (it == gathered_.end()) {
    const bool room_left = gathered_.size() < kMostGathered;
    const auto staff = room_left && asker.lane == Lane::Keyed ? asker.staff : std::nullopt;
    it = gathered_.try_emplace(std::string(room_left ? holder : kOtherHolders)).first;
    if (it->second.wrong == 0) {
      it->second.lane = room_left ? asker.lane : Lane::Keyless;
      it->second.staff = staff;
      it->second.first = now;
    }
  }
  Gathering& gathering = it->second;
  ++gathering.wrong;
  gathering.last = now;
  if (std::ranges::find(gathering.addresses, asker.address) == gathering.addresses.end()) {
    if (gathering.addresses.size() < kAddressesNamed) {
      gathering.addresses.push_back(asker.address);
    } else {
      gathering.more_addresses = true;
    }
  }
  changed_ = true;
}

PinCounts::Gathered PinLockout::as_line(const std::string& holder, const Gathering& gathering) const {
  return PinCounts::Gathered{holder,
                             gathering.lane,
                             gathering.staff,
                             gathering.wrong,
                             wall_time(gathering.first),
                             wall_time(gathering.last),
                             gathering.addresses,
                             gathering.more_addresses};
}

// An address locked out: a guest may hold as many addresses as the network
// has free and lock each out with five requests, so their lock-outs are
// gathered into one audit line for each five minutes, as wrong PINs are.
void PinLockout::gather_lockout(const std::string& address, const Entry& entry, TimePoint now) {
  if (lockouts_ && gathering_over(lockouts_->first)) {
    if (due_lockouts_.size() < kMostGathered) due_lockouts_.push_back(as_line(*lockouts_));
    lockouts_.reset();
  }
  if (!lockouts_) lockouts_ = LockoutsGathering{.first = now};
  LockoutsGathering& gathering = *lockouts_;
  ++gathering.count;
  gathering.wrong += entry.failures - entry.no_pin;
  gathering.no_pin += entry.no_pin;
  gathering.last = now;
  if (gathering.addresses.size() < kAddressesNamed) {
    gathering.addresses.push_back(address);
  } else {
    gathering.more_addresses = true;
  }
  changed_ = true;
}

PinCounts::Lockouts PinLockout::as_line(const LockoutsGathering& gathering) const {
  return PinCounts::Lockouts{
      gathering.count,           gathering.wrong,     gathering.no_pin,        wall_time(gathering.first),
      wall_time(gathering.last), gathering.addresses, gathering.more_addresses};
}

// When the holder's window or hour is over, while it holds: the later of
// the two when both hold.
std::optional<PinLockout::TimePoint> PinLockout::locked_until(Entry& entry) const {
  if (room(entry) > 0) return std::nullopt;
  const PinBounds& bounds = pin_bounds(entry.of);
  std::optional<TimePoint> until;
  if (entry.failures >= bounds.window.pins) until = entry.first_failure + bound_length(bounds.window, entry.failures);
  if (bounds.hour.pins > 0 && entry.hour_strikes >= bounds.hour.pins) {
    until =
        std::max(until.value_or(TimePoint::min()), entry.hour_began + bound_length(bounds.hour, entry.hour_strikes));
  }
  return until;
}

// When the wait is over that a device of the holder is told, one that must
// wait (no clean key): the latest of its window's, its hour's and its day's.
std::optional<PinLockout::TimePoint> PinLockout::told_until(Entry& entry) const {
  std::optional<TimePoint> until = locked_until(entry);
  if (const auto day = day_locked_until(entry.day, pin_bounds(entry.of).day)) {
    until = std::max(until.value_or(TimePoint::min()), *day);
  }
  return until;
}

// The end of the holder's lock-out while its wrong PINs alone lock it out:
// an address's requests without a PIN lock it out too, but guess nothing,
// and leave the counter's alert as it is.
std::optional<PinLockout::TimePoint> PinLockout::wrong_pins_lock(Entry& entry) const {
  const auto until = told_until(entry);
  if (!until) return std::nullopt;
  if (entry.no_pin > 0 && entry.failures - entry.no_pin < pin_bounds(entry.of).window.pins) return std::nullopt;
  return until;
}

void PinLockout::forget_past(Day& day) const {
  while (!day.wrong.empty() && since(day.wrong.front().first) >= kPinDay) day.wrong.pop_front();
  if (day.lock && since(day.lock->began) >= day.lock->length) day.lock.reset();
}

std::size_t PinLockout::day_count(const Day& day) const {
  return static_cast<std::size_t>(
      std::ranges::count_if(day.wrong, [&](const auto& wrong) { return since(wrong.first) < kPinDay; }));
}

// When the day's lock-out of a holder is over, while it holds: the one its
// latest wrong PIN began, or, once the day's most have been judged, when
// the first of them is a day old.
std::optional<PinLockout::TimePoint> PinLockout::day_locked_until(const Day& day, const DayBound& bound) const {
  if (bound.first == 0) return std::nullopt;
  std::optional<TimePoint> until = day_spent_until(day, bound);
  if (day.lock && since(day.lock->began) < day.lock->length) {
    until = std::max(until.value_or(TimePoint::min()), day.lock->began + day.lock->length);
  }
  return until;
}

// Once the day's most have been judged: when the first of them is a day
// old. No let-in ends that wait.
std::optional<PinLockout::TimePoint> PinLockout::day_spent_until(const Day& day, const DayBound& bound) const {
  if (bound.first == 0 || day_count(day) < bound.most) return std::nullopt;
  const auto first = std::ranges::find_if(day.wrong, [&](const auto& wrong) { return since(wrong.first) < kPinDay; });
  return first->first + kPinDay;
}

// The checks that may still be judged before the holder's next lock-out of
// the day, if every one of them were wrong; as good as no bound for a holder
// the day does not bound.
std::int64_t PinLockout::day_room(const Day& day, const DayBound& bound) const {
  if (bound.first == 0) return std::numeric_limits<std::int32_t>::max();
  if (day_locked_until(day, bound)) return 0;
  const std::size_t wrong = day_count(day);
  return static_cast<std::int64_t>(day_next_stop(bound, wrong)) -
         static_cast<std::int64_t>(std::min<std::size_t>(wrong, bound.most));
}

// While `alert_at` of the holder's wrong PINs fall within the day: until the
// oldest of the last `alert_at` is a day old.
std::optional<PinLockout::TimePoint> PinLockout::day_alert_until(const Day& day, std::uint32_t alert_at) const {
  const std::size_t count = day_count(day);
  if (alert_at == 0 || count < alert_at) return std::nullopt;
  return day.wrong[day.wrong.size() - alert_at].first + kPinDay;
}

// While kAllHoldersAlertAt wrong PINs of all holders together fall within
// the day: until the oldest of the newest that many is a day old. Each wrong
// PIN judged stands in the day of one holder: a staff member's keys, the
// admission codes, or all devices without a key.
std::optional<PinLockout::TimePoint> PinLockout::all_holders_alert_until() const {
  if (kAllHoldersAlertAt == 0) return std::nullopt;
  std::vector<TimePoint> wrong;
  const auto add = [&](const Day& day) {
    for (const auto& [at, address] : day.wrong) {
      if (since(at) < kPinDay) wrong.push_back(at);
    }
  };
  for (const auto& [holder, entry] : entries_) add(entry.day);
  add(keyless_);
  if (wrong.size() < kAllHoldersAlertAt) return std::nullopt;
  const auto oldest = wrong.end() - kAllHoldersAlertAt;
  std::ranges::nth_element(wrong, oldest);
  return *oldest + kPinDay;
}

void PinLockout::day_strike(Day& day, const DayBound& bound, TimePoint now, const std::string& address) const {
  if (bound.first == 0) return;
  day.wrong.emplace_back(now, address);
  while (!day.wrong.empty() && (since(day.wrong.front().first) >= kPinDay || day.wrong.size() > bound.most)) {
    day.wrong.pop_front();
  }
  const auto length = day_lockout(bound, day_count(day));
  if (!length) return;
  // A check begun before the lock-out may end after it began: it never
  // shortens the lock-out.
  if (!day.lock || now + *length > day.lock->began + day.lock->length) day.lock = Day::Lock{now, *length};
}

// A wrong PIN of a staff member's keys, of the admission codes or of devices
// without a key that turns their alert on (`until`: while what turned it on
// holds) or finds it on: someone who holds a waiter's phone, sees the
// counter's screen or is on the Wi-Fi is guessing. It stays on until
// kAlertQuiet passes without another wrong PIN of theirs, counted from when
// what turned it on is over, so that someone who guesses as fast as the
// lock-out allows keeps it on, and so does someone who guesses slowly all
// day; each wrong PIN of theirs may lengthen it.
void PinLockout::raise_alert(std::string_view holder, std::optional<std::int64_t> staff, std::optional<TimePoint> until,
                             TimePoint now) {
  auto it = alerts_.find(holder);
  if (it != alerts_.end() && !alert_on(it->second.quiet_from)) {
    alerts_.erase(it);
    it = alerts_.end();
  }
  if (it == alerts_.end()) {
    if (!until) return;
    if (alerts_.size() >= kMostAlerts) {
      std::erase_if(alerts_, [&](const auto& alert) { return !alert_on(alert.second.quiet_from); });
    }
    if (alerts_.size() >= kMostAlerts) {
      alerts_.erase(std::ranges::min_element(alerts_, {}, [](const auto& alert) { return alert.second.quiet_from; }));
    }
    it = alerts_.emplace(std::string(holder), HolderAlert{staff, now}).first;
  }
  TimePoint& quiet_from = it->second.quiet_from;
  quiet_from = std::max(quiet_from, now);
  if (until) quiet_from = std::max(quiet_from, *until);
  changed_ = true;
}

bool PinLockout::alert_on(TimePoint quiet_from) const { return since(quiet_from) < kAlertQuiet; }

bool PinLockout::spell_on() const { return spell_ && since(spell_->last_wrong) < kManyWrongPins.span; }

PinCounts::WallTime PinLockout::wall_time(TimePoint at) const {
  return wall_() - std::chrono::duration_cast<std::chrono::system_clock::duration>(clock_() - at);
}

// A time the wall clock read in a run before; one that lies ahead counts as
// now.
PinLockout::TimePoint PinLockout::steady_time(PinCounts::WallTime at) const {
  const auto ago = std::max(wall_() - at, std::chrono::system_clock::duration::zero());
  return clock_() - std::chrono::duration_cast<Duration>(ago);
}

std::size_t PinLockout::recent_wrong_count() const {
  return static_cast<std::size_t>(std::ranges::count_if(
      recent_wrong_, [&](const auto& wrong) { return since(wrong.first) < kManyWrongPins.span; }));
}

std::optional<PinLockout::TimePoint> PinLockout::keyless_locked_until() const {
  return day_locked_until(keyless_, pin_bounds(Holder::Keyless).day);
}

std::size_t PinLockout::keyless_room() const {
  return static_cast<std::size_t>(std::max<std::int64_t>(0, day_room(keyless_, pin_bounds(Holder::Keyless).day)));
}

// The refusal of a request of `asker` that may not be judged now: its
// holder is locked out (but for a clean key's PIN while its member waits),
// or every device without a key is and it is one with a PIN. Its wait is
// the later of the two.
std::optional<std::string> PinLockout::refusal(const Asker& asker, bool carries_pin) {
  std::optional<TimePoint> until;
  if (const auto it = entries_.find(holder_of(asker)); it != entries_.end()) {
    Entry& entry = it->second;
    if (!(carries_pin && judged_while_waiting(entry, asker.key))) until = told_until(entry);
  }
  if (carries_pin && asker.lane == Lane::Keyless) {
    if (const auto keyless = keyless_locked_until()) until = std::max(until.value_or(TimePoint::min()), *keyless);
  }
  if (!until) return std::nullopt;
  return locked_out_text(*until - clock_());
}

PinLockout::Turn PinLockout::take_turn(const Asker& asker) {
  std::lock_guard lock(mutex_);
  sweep_if_due();
  // No PIN is looked at while locked out, so there is nothing to wait for;
  // a clean key's is, as begin_attempt says.
  if (auto refused = refusal(asker, true)) return Turn::refusing(std::move(*refused));
  // A key's member and the admission codes have lock-outs of their own,
  // which no address can widen.
  if (asker.lane != Lane::Keyless) return Turn::at_once();
  Turn turn(this, Turn::Place::None, false, clock_());
  keyless_step(turn);
  return turn;
}

PinLockout::Turn::Next PinLockout::next(Turn& turn) {
  std::lock_guard lock(mutex_);
  return keyless_step(turn);
}

// The checks under way are counted as if each were wrong, so that a burst
// sent all at once gets no more judged than the next lock-out leaves; one
// that finds that room taken waits for their outcome, since a right PIN
// among them gives its room back.
PinLockout::Turn::Next PinLockout::keyless_step(Turn& turn) {
  if (const auto until = keyless_locked_until()) {
    turn.refused_ = locked_out_text(*until - clock_());
    return Turn::Next::Refuse;
  }
  if (keyless_under_way_ < keyless_room()) {
    ++keyless_under_way_;
    turn.place_ = Turn::Place::Keyless;
    turn.checking_ = true;
    return Turn::Next::Check;
  }
  if (since(turn.since_) >= kLongestTurnWait) {
    turn.refused_ = std::string(kChecksQueuedText);
    return Turn::Next::Refuse;
  }
  return Turn::Next::Wait;
}

void PinLockout::give_back(Turn& turn) {
  std::lock_guard lock(mutex_);
  if (turn.place_ == Turn::Place::Keyless) --keyless_under_way_;
}

std::expected<PinLockout::Attempt, std::string> PinLockout::begin_attempt(const Asker& sent_by, bool carries_pin) {
  // A request without a PIN guesses nothing: it is its address's alone,
  // whatever key or code it carries, so that it can hold out no staff
  // member, no admission code and no other device.
  const Asker asker = carries_pin ? sent_by : Asker::keyless(sent_by.address);
  std::unique_lock lock(mutex_);
  sweep_if_due();
  const auto [it, made] = entries_.try_emplace(std::string(holder_of(asker)));
  Entry& entry = it->second;
  if (made) entry.of = row_of(asker);
  const PinBounds& bounds = pin_bounds(entry.of);
  ++entry.waiting;  // keeps the entry while this call waits without the mutex
  enum class Go { Wait, Check, CleanCheck, Refuse };
  const auto go_now = [&] {
    if (carries_pin && asker.lane == Lane::Keyless && keyless_locked_until()) return Go::Refuse;
    const std::int64_t left = std::min(room(entry), day_room(entry.day, bounds.day));
    if (left > 0) {
      // No wait holds the holder: the next begins with a clean keys' share of its own.
      entry.wrong_in_wait = 0;
      return entry.in_flight < left ? Go::Check : Go::Wait;
    }
    if (!carries_pin || !judged_while_waiting(entry, asker.key)) return Go::Refuse;
    // Checks under way may yet use up what the wait, or the day, leaves.
    const bool used_up = entry.wrong_in_wait + entry.in_flight >= bounds.judged_in_wait ||
                         (bounds.day.first > 0 && day_count(entry.day) + entry.in_flight >= bounds.day.most);
    return used_up || clean_.find(*asker.key)->second.checking ? Go::Wait : Go::CleanCheck;
  };
  // Checks already under way could still use up the holder's places, or
  // leave a clean key unclean: their outcome decides whether this one may
  // run. Each holds the database for one lookup only, so the wait is short.
  Go go = Go::Wait;
  finished_.wait(lock, [&] { return (go = go_now()) != Go::Wait; });
  --entry.waiting;
  if (go == Go::Refuse) {
    auto refused = refusal(asker, carries_pin).value_or(locked_out_text(bounds.window.span));
    forget_if_idle(it);
    return std::unexpected(std::move(refused));
  }
  ++entry.in_flight;
  if (go == Go::CleanCheck) clean_.find(*asker.key)->second.checking = true;
  return Attempt(*this, it, asker, go == Go::CleanCheck);
}

bool PinLockout::locked_out(std::string_view holder) {
  std::lock_guard lock(mutex_);
  const auto it = entries_.find(holder);
  return it != entries_.end() && told_until(it->second).has_value();
}

bool PinLockout::day_spent(std::string_view holder) {
  std::lock_guard lock(mutex_);
  const auto it = entries_.find(holder);
  return it != entries_.end() && day_spent_until(it->second.day, pin_bounds(it->second.of).day).has_value();
}

bool PinLockout::admission_spent(std::string_view holder) {
  std::lock_guard lock(mutex_);
  if (admission_wrong_.empty() || admission_wrong_ != holder) return false;
  const auto it = entries_.find(kAdmissionCodesHolder);
  return it != entries_.end() && told_until(it->second).has_value();
}

bool PinLockout::guessing() {
  std::lock_guard lock(mutex_);
  return spell_on();
}

PinAlert PinLockout::alert() {
  std::lock_guard lock(mutex_);
  PinAlert alert;
  alert.many_wrong_pins = spell_on();
  bool all_holders = false;
  for (auto it = alerts_.begin(); it != alerts_.end();) {
    if (!alert_on(it->second.quiet_from)) {
      it = alerts_.erase(it);
      changed_ = true;
      continue;
    }
    if (it->second.staff) alert.staff.push_back(*it->second.staff);
    if (it->first == kAdmissionCodesHolder) alert.admission_codes = true;
    if (it->first == kKeylessAlert) alert.many_wrong_pins = true;
    if (it->first == kAllHoldersAlert) all_holders = true;
    ++it;
  }
  if (all_holders && !alert.on()) alert.many_wrong_pins = true;
  std::ranges::sort(alert.staff);

  // Who waits now. A single address's lock-out is told as one of devices
  // without a key, whose let-in ends it; those of requests without a PIN
  // are left out, as the alert leaves them.
  const auto locked = [&](Holder holder, std::optional<std::int64_t> staff, TimePoint until, bool spent,
                          std::uint32_t addresses = 0) {
    alert.locked_out.push_back({std::string(pin_bounds(holder).key), staff,
                                std::chrono::ceil<std::chrono::seconds>(until - clock_()), addresses, !spent});
  };
  std::optional<TimePoint> addresses_until;
  std::uint32_t addresses = 0;
  for (auto& [holder, entry] : entries_) {
    if (entry.of == Holder::Address) {
      if (const auto until = wrong_pins_lock(entry)) {
        ++addresses;
        addresses_until = std::max(addresses_until.value_or(TimePoint::min()), *until);
      }
      continue;
    }
    if (const auto until = told_until(entry)) {
      locked(entry.of, staff_of_holder(holder), *until,
             day_spent_until(entry.day, pin_bounds(entry.of).day).has_value());
    }
  }
  const bool keyless_spent = day_spent_until(keyless_, pin_bounds(Holder::Keyless).day).has_value();
  if (const auto every = keyless_locked_until()) {
    locked(Holder::Keyless, std::nullopt, std::max(*every, addresses_until.value_or(*every)), keyless_spent);
  } else if (addresses_until) {
    locked(Holder::Keyless, std::nullopt, *addresses_until, false, addresses);
  }
  const auto order = [](const PinAlert::LockedOut& locked) {
    return std::pair(holder_named(locked.holder), locked.staff);
  };
  std::ranges::sort(alert.locked_out, {}, order);
  return alert;
}

// The wait ends; the day's wrong PINs stay, so that the next lock-out of
// the day comes where it would have, and its `most` holds.
std::optional<PinLockout::TimePoint> PinLockout::end_lockout(Entry& entry) const {
  const auto until = told_until(entry);
  entry.failures = 0;
  entry.no_pin = 0;
  entry.hour_strikes = 0;
  entry.wrong_in_wait = 0;
  entry.day.lock.reset();
  return until;
}

// A holder's alert once the counter let it in: it stays on while the day's
// wrong PINs keep it on (`still`), and goes off otherwise, as one dealt
// with.
void PinLockout::alert_dealt_with(std::string_view holder, std::optional<TimePoint> still) {
  const auto alert = alerts_.find(holder);
  if (alert == alerts_.end()) return;
  if (still) {
    alert->second.quiet_from = std::min(alert->second.quiet_from, std::max(clock_(), *still));
  } else {
    alerts_.erase(alert);
  }
}

void PinLockout::unclean(const std::vector<std::string>& keys) {
  std::lock_guard lock(mutex_);
  for (const std::string& key : keys) {
    if (clean_.erase(key) > 0) changed_ = true;
  }
}

std::expected<std::optional<LetIn>, DaySpent> PinLockout::let_in(LetIn whom) {
  std::optional<LetIn> ended;
  {
    std::lock_guard lock(mutex_);
    const auto now = clock_();
    const auto spent = [&](std::optional<TimePoint> until) -> std::optional<DaySpent> {
      if (!until) return std::nullopt;
      return DaySpent{std::chrono::ceil<std::chrono::seconds>(*until - now)};
    };
    std::optional<TimePoint> until;
    const auto later = [&](std::optional<TimePoint> also) {
      if (also) until = std::max(until.value_or(TimePoint::min()), *also);
    };
    // One holder's entry: its window, hour and day lock-out, and its clean
    // keys' share of the wait.
    const auto end_entry = [&](Entries::iterator it) {
      Entry& entry = it->second;
      forget_past(entry.day);
      end_window_if_over(entry);
      const auto was = end_lockout(entry);
      if (was && entry.of == Holder::Address) ++whom.addresses;
      later(was);
      forget_if_idle(it);
    };
    switch (whom.holder) {
      case Holder::MemberKeys:
      case Holder::AdmissionCodes: {
        const std::string holder = whom.holder == Holder::MemberKeys ? staff_holder(whom.staff.value_or(0))
                                                                     : std::string(kAdmissionCodesHolder);
        const PinBounds& bounds = pin_bounds(whom.holder);
        std::optional<TimePoint> alert_still;
        if (const auto it = entries_.find(holder); it != entries_.end()) {
          forget_past(it->second.day);
          if (auto refused = spent(day_spent_until(it->second.day, bounds.day))) return std::unexpected(*refused);
          whom.wrong_pins = static_cast<std::uint32_t>(day_count(it->second.day));
          alert_still = day_alert_until(it->second.day, bounds.alert_at);
          end_entry(it);
        }
        alert_dealt_with(holder, alert_still);
        break;
      }
      case Holder::Keyless: {
        const PinBounds& bounds = pin_bounds(Holder::Keyless);
        forget_past(keyless_);
        if (auto refused = spent(day_spent_until(keyless_, bounds.day))) return std::unexpected(*refused);
        whom.wrong_pins = static_cast<std::uint32_t>(day_count(keyless_));
        later(keyless_locked_until());
        keyless_.lock.reset();
        alert_dealt_with(kKeylessAlert, day_alert_until(keyless_, bounds.alert_at));
        [[fallthrough]];
      }
      case Holder::Address:
        for (auto it = entries_.begin(); it != entries_.end();) {
          const auto next = std::next(it);
          if (it->second.of == Holder::Address) end_entry(it);
          it = next;
        }
        break;
    }
    changed_ = true;
    if (until && *until > now) {
      whom.locked_for = std::chrono::ceil<std::chrono::seconds>(*until - now);
      if (due_let_ins_.size() < kMostGathered) due_let_ins_.push_back(whom);
      ended = whom;
    }
  }
  // Checks that waited for the holder's room may go ahead now.
  finished_.notify_all();
  return ended;
}

void PinLockout::finish(Attempt& attempt, Outcome outcome, WrongPinBegan* began,
                        std::optional<std::int64_t> right_staff) {
  {
    std::lock_guard lock(mutex_);
    const Asker& asker = attempt.asker_;
    const std::string& holder = attempt.entry_->first;
    Entry& entry = attempt.entry_->second;
    const PinBounds& bounds = pin_bounds(entry.of);
    --entry.in_flight;
    const auto now = clock_();
    if (attempt.clean_check_) {
      if (const auto it = clean_.find(*asker.key); it != clean_.end()) it->second.checking = false;
      if (outcome == Outcome::Wrong) ++entry.wrong_in_wait;
    }
    const bool strike = outcome == Outcome::Wrong || outcome == Outcome::Missing;
    const auto since_then = [&](TimePoint at) { return since(at); };
    const std::string& address = asker.address;
    if (strike) {
      const bool was_locked = room(entry) <= 0;
      const auto told_before = told_until(entry);
      add_strike(entry, now, outcome == Outcome::Missing);
      if (outcome == Outcome::Wrong) day_strike(entry.day, bounds.day, now, address);
      changed_ = true;
      const auto told_after = told_until(entry);
      if (asker.lane == Lane::Keyless) {
        // An address's lock-out begins with the strike that ends its room.
        if (!was_locked && locked_until(entry)) gather_lockout(holder, entry, now);
      } else if (began && made_longer(told_before, told_after)) {
        // Named by the bound that holds them out longest.
        const auto window_or_hour = locked_until(entry);
        const bool by_day = !window_or_hour || *told_after > *window_or_hour;
        const bool by_hour = !by_day && bounds.hour.pins > 0 && entry.hour_strikes >= bounds.hour.pins &&
                             entry.hour_began + bound_length(bounds.hour, entry.hour_strikes) == *told_after;
        began->lockout = LockoutBegan{
            .of = asker.lane == Lane::Keyed ? LockoutBegan::Of::Staff : LockoutBegan::Of::AdmissionCodes,
            .staff = asker.lane == Lane::Keyed ? asker.staff : std::nullopt,
            .wrong_pins = by_day    ? static_cast<std::uint32_t>(day_count(entry.day))
                          : by_hour ? entry.hour_strikes
                                    : entry.failures,
            .within = by_day    ? std::chrono::seconds(kPinDay)
                      : by_hour ? bounds.hour.span
                                : bounds.window.span,
            .length = *told_after - now,
            .longer = told_before.has_value(),
        };
      }
      if (outcome == Outcome::Wrong && asker.lane != Lane::Keyless) {
        std::optional<TimePoint> until = wrong_pins_lock(entry);
        if (const auto steady = day_alert_until(entry.day, bounds.alert_at)) {
          until = std::max(until.value_or(TimePoint::min()), *steady);
        }
        raise_alert(holder, asker.lane == Lane::Keyed ? asker.staff : std::nullopt, until, now);
      }
    }
    if (outcome == Outcome::Wrong && asker.lane == Lane::Keyless) {
      const PinBounds& all = pin_bounds(Holder::Keyless);
      const auto told_before = keyless_locked_until();
      day_strike(keyless_, all.day, now, address);
      const auto told_after = keyless_locked_until();
      if (began && made_longer(told_before, told_after)) {
        const std::size_t wrong_in_day = day_count(keyless_);
        began->lockout = LockoutBegan{
            .of = LockoutBegan::Of::Keyless,
            .wrong_pins = static_cast<std::uint32_t>(wrong_in_day),
            .within = kPinDay,
            .addresses = addresses_within(keyless_.wrong, since_then, kPinDay),
            .length = *told_after - now,
            .longer = told_before.has_value(),
        };
      }
      // One alert for the lock-outs of every address and of them all, and
      // for their steady guessing, of wrong PINs alone.
      std::optional<TimePoint> until = wrong_pins_lock(entry);
      for (const auto& also : {told_after, day_alert_until(keyless_, all.alert_at)}) {
        if (also) until = std::max(until.value_or(TimePoint::min()), *also);
      }
      raise_alert(kKeylessAlert, std::nullopt, until, now);
    }
    // The alert of all holders together, whichever holder this one's is.
    if (outcome == Outcome::Wrong) raise_alert(kAllHoldersAlert, std::nullopt, all_holders_alert_until(), now);
    if (outcome == Outcome::Wrong && asker.lane == Lane::Admitted) admission_wrong_ = asker.holder;
    // In the same step as its strike, so that no further check of the key
    // runs as a clean one's.
    if (outcome == Outcome::Wrong && asker.key && clean_.erase(*asker.key) > 0) changed_ = true;
    if (outcome == Outcome::Right && asker.key && asker.staff && right_staff == asker.staff) {
      make_clean(*asker.key, now);
    }
    if (outcome == Outcome::Wrong) {
      gather(asker, now);
      const bool was_guessing = spell_on();
      recent_wrong_.emplace_back(now, address);
      if (recent_wrong_.size() > kManyWrongPins.pins) recent_wrong_.pop_front();
      // A spell goes on while wrong PINs keep coming, however few fall
      // within one window: its alert does not flicker, nor its audit line
      // come again, while someone guesses slowly.
      if (was_guessing) {
        spell_->last_wrong = now;
      } else if (recent_wrong_count() >= kManyWrongPins.pins) {
        spell_ = Spell{now, now};
        if (began) {
          began->alert =
              GuessingBegan{recent_wrong_count(), addresses_within(recent_wrong_, since_then, kManyWrongPins.span)};
        }
      }
    }
    forget_if_idle(attempt.entry_);
  }
  finished_.notify_all();
}

void PinLockout::forget_if_idle(Entries::iterator it) {
  Entry& entry = it->second;
  end_window_if_over(entry);
  forget_past(entry.day);
  if (entry.failures == 0 && entry.hour_strikes == 0 && entry.day.wrong.empty() && !entry.day.lock &&
      entry.in_flight == 0 && entry.waiting == 0) {
    entries_.erase(it);
  }
}

void PinLockout::sweep_if_due() {
  const bool window_passed = !last_sweep_ || since(*last_sweep_) >= kSweepGap;
  if (!window_passed && entries_.size() < sweep_at_size_) return;
  for (auto it = entries_.begin(); it != entries_.end();) {
    const auto next = std::next(it);
    forget_if_idle(it);
    it = next;
  }
  forget_past(keyless_);
  last_sweep_ = clock_();
  sweep_at_size_ = std::max(kMinSweepSize, 2 * entries_.size());
}

std::size_t PinLockout::tracked_clients() {
  std::lock_guard lock(mutex_);
  return entries_.size();
}

void PinLockout::key_given(const std::string& key) {
  std::lock_guard lock(mutex_);
  make_clean(key, clock_());
}

// Audit lines due: gathered wrong PINs and lock-outs whose time is over,
// and holders let in.
bool PinLockout::due_lines() const {
  if (!due_lines_.empty() || !due_lockouts_.empty() || !due_let_ins_.empty()) return true;
  if (lockouts_ && gathering_over(lockouts_->first)) return true;
  return std::ranges::any_of(gathered_, [&](const auto& gathering) { return gathering_over(gathering.second.first); });
}

bool PinLockout::has_changes() {
  std::lock_guard lock(mutex_);
  return changed_ || due_lines();
}

std::optional<PinLockout::ToKeep> PinLockout::take_changes() {
  std::lock_guard lock(mutex_);
  ToKeep keep;
  keep.let_ins = std::exchange(due_let_ins_, {});
  keep.lines = std::exchange(due_lines_, {});
  for (auto it = gathered_.begin(); it != gathered_.end();) {
    if (!gathering_over(it->second.first)) {
      ++it;
      continue;
    }
    keep.lines.push_back(as_line(it->first, it->second));
    it = gathered_.erase(it);
  }
  keep.lockouts = std::exchange(due_lockouts_, {});
  if (lockouts_ && gathering_over(lockouts_->first)) {
    keep.lockouts.push_back(as_line(*lockouts_));
    lockouts_.reset();
  }
  if (!changed_ && keep.lines.empty() && keep.lockouts.empty() && keep.let_ins.empty()) return std::nullopt;
  changed_ = false;

  PinCounts& counts = keep.counts;
  const auto wrong_pins = [&](const auto& wrong) {
    std::vector<PinCounts::Wrong> kept;
    for (const auto& [at, address] : wrong) kept.push_back({wall_time(at), address});
    return kept;
  };
  const auto day_lock = [&](const Day& day) -> std::optional<PinCounts::DayLock> {
    if (!day.lock) return std::nullopt;
    return PinCounts::DayLock{wall_time(day.lock->began), std::chrono::ceil<std::chrono::seconds>(day.lock->length)};
  };
  std::vector<Entries::iterator> holders;
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    end_window_if_over(it->second);
    forget_past(it->second.day);
    if (it->second.failures == 0 && it->second.hour_strikes == 0 && it->second.day.wrong.empty()) continue;
    holders.push_back(it);
  }
  const auto keeps_longer = [](Entries::iterator a, Entries::iterator b) {
    const auto weight = [](const Entry& entry) {
      return std::tuple(entry.day.wrong.size(), entry.hour_strikes, entry.failures);
    };
    return weight(a->second) > weight(b->second);
  };
  if (holders.size() > kMostHoldersKept) {
    std::ranges::nth_element(holders, holders.begin() + kMostHoldersKept, keeps_longer);
    holders.resize(kMostHoldersKept);
  }
  for (const auto it : holders) {
    const Entry& entry = it->second;
    counts.holders.push_back(PinCounts::Holder{it->first, entry.failures, wall_time(entry.first_failure),
                                               entry.hour_strikes, wall_time(entry.hour_began), entry.no_pin,
                                               wrong_pins(entry.day.wrong), day_lock(entry.day), entry.wrong_in_wait});
  }
  counts.recent_wrong = wrong_pins(recent_wrong_);
  counts.keyless_wrong = wrong_pins(keyless_.wrong);
  counts.keyless_lock = day_lock(keyless_);
  if (spell_) counts.spell = PinCounts::Spell{wall_time(spell_->began), wall_time(spell_->last_wrong)};
  for (const auto& [key, clean] : clean_) counts.clean_keys.emplace_back(key, wall_time(clean.since));
  for (const auto& [holder, gathering] : gathered_) counts.gathered.push_back(as_line(holder, gathering));
  if (lockouts_) counts.lockouts = as_line(*lockouts_);
  for (const auto& [holder, alert] : alerts_) {
    counts.alerts.push_back(PinCounts::HolderAlert{holder, alert.staff, wall_time(alert.quiet_from)});
  }
  return keep;
}

void PinLockout::not_kept(std::vector<PinCounts::Gathered> lines, std::vector<PinCounts::Lockouts> lockouts,
                          std::vector<LetIn> let_ins) {
  std::lock_guard lock(mutex_);
  changed_ = true;
  for (auto& let_in : let_ins) {
    if (due_let_ins_.size() < kMostGathered) due_let_ins_.push_back(let_in);
  }
  for (auto& line : lines) {
    if (due_lines_.size() < kMostGathered) due_lines_.push_back(std::move(line));
  }
  for (auto& line : lockouts) {
    if (due_lockouts_.size() < kMostGathered) due_lockouts_.push_back(std::move(line));
  }
}

void PinLockout::restore(const PinCounts& counts) {
  std::lock_guard lock(mutex_);
  const auto wrong_pins = [&](const std::vector<PinCounts::Wrong>& kept, auto& into, std::size_t most) {
    into.clear();
    for (const auto& wrong : kept) into.emplace_back(steady_time(wrong.at), wrong.address);
    while (into.size() > most) into.pop_front();
  };
  const auto day = [&](const std::vector<PinCounts::Wrong>& wrong, const std::optional<PinCounts::DayLock>& kept,
                       const DayBound& bound, Day& into) {
    wrong_pins(wrong, into.wrong, bound.most);
    if (kept) into.lock = Day::Lock{steady_time(kept->began), std::min<Duration>(kept->length, kPinDay)};
  };
  for (const auto& kept : counts.holders) {
    Entry& entry = entries_[kept.holder];
    entry.of = row_of_holder(kept.holder);
    const PinBounds& bounds = pin_bounds(entry.of);
    entry.failures = kept.failures;
    entry.first_failure = steady_time(kept.first_failure);
    entry.hour_strikes = bounds.hour.pins > 0 ? kept.hour_strikes : 0;
    entry.hour_began = steady_time(kept.hour_began);
    entry.no_pin = std::min(kept.no_pin, kept.failures);
    if (bounds.day.first > 0) day(kept.day_wrong, kept.day_lock, bounds.day, entry.day);
    entry.wrong_in_wait = std::min(kept.wrong_in_wait, bounds.judged_in_wait);
    forget_if_idle(entries_.find(kept.holder));
  }
  wrong_pins(counts.recent_wrong, recent_wrong_, kManyWrongPins.pins);
  day(counts.keyless_wrong, counts.keyless_lock, pin_bounds(Holder::Keyless).day, keyless_);
  if (counts.spell) spell_ = Spell{steady_time(counts.spell->began), steady_time(counts.spell->last_wrong)};
  for (const auto& [key, since] : counts.clean_keys) {
    if (clean_.size() < kMostCleanKeys) clean_.insert_or_assign(key, CleanKey{steady_time(since)});
  }
  for (const auto& kept : counts.gathered) {
    if (gathered_.size() >= kMostGathered) break;
    gathered_.try_emplace(kept.holder, Gathering{kept.lane, kept.staff, kept.wrong, steady_time(kept.first),
                                                 steady_time(kept.last), kept.addresses, kept.more_addresses});
  }
  if (const auto& kept = counts.lockouts) {
    lockouts_ = LockoutsGathering{
        kept->count,     kept->wrong,         kept->no_pin, steady_time(kept->first), steady_time(kept->last),
        kept->addresses, kept->more_addresses};
  }
  for (const auto& kept : counts.alerts) {
    if (alerts_.size() >= kMostAlerts) break;
    // What turned the alert on may last into times ahead, which the wall
    // clock cannot carry: it is read again from the counts kept above.
    auto quiet_from = steady_time(kept.quiet_from);
    const auto later = [&](std::optional<TimePoint> until) {
      if (until) quiet_from = std::max(quiet_from, *until);
    };
    if (const auto entry = entries_.find(kept.holder); entry != entries_.end()) {
      later(wrong_pins_lock(entry->second));
      later(day_alert_until(entry->second.day, pin_bounds(entry->second.of).alert_at));
    }
    if (kept.holder == kKeylessAlert) {
      later(keyless_locked_until());
      later(day_alert_until(keyless_, pin_bounds(Holder::Keyless).alert_at));
    }
    if (kept.holder == kAllHoldersAlert) later(all_holders_alert_until());
    alerts_.try_emplace(kept.holder, HolderAlert{kept.staff, quiet_from});
  }
}

PinLockout::Turn::Turn(Turn&& other) noexcept
    : owner_(std::exchange(other.owner_, nullptr)),
      place_(other.place_),
      checking_(other.checking_),
      since_(other.since_),
      refused_(std::move(other.refused_)) {}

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
      asker_(std::move(other.asker_)),
      clean_check_(other.clean_check_) {}

PinLockout::Attempt::~Attempt() {
  if (auto* owner = std::exchange(owner_, nullptr)) owner->finish(*this, Outcome::Unfinished, nullptr);
}

WrongPinBegan PinLockout::Attempt::wrong() {
  WrongPinBegan began;
  if (auto* owner = std::exchange(owner_, nullptr)) owner->finish(*this, Outcome::Wrong, &began);
  return began;
}

void PinLockout::Attempt::right(std::optional<std::int64_t> staff) {
  if (auto* owner = std::exchange(owner_, nullptr)) owner->finish(*this, Outcome::Right, nullptr, staff);
}

void PinLockout::Attempt::missing() {
  if (auto* owner = std::exchange(owner_, nullptr)) owner->finish(*this, Outcome::Missing, nullptr);
}

base::Result<Admission::Code> admission_to_show(Admission& admission, PinLockout& lockout) {
  const auto current = admission.current();
  return admission.renew(current && lockout.admission_spent(admission_holder(*current)));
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
// use is due to be written. A staff member who holds all the keys they may
// gives up the one used longest ago for the new one, never one in use: when
// all are, the device is served without a key, as one whose browser keeps
// none, rather than take the key of a kitchen screen that is working. A key
// the database cannot keep leaves the device a stranger, as it came: the
// staff member is let in all the same.
std::optional<std::string> device_cookie(db::Connection& conn, PinLockout& lockout, KnownDevices& devices,
                                         const Asker& asker, std::int64_t staff, const std::optional<std::string>& key,
                                         const std::optional<std::string>& hash,
                                         std::optional<std::int64_t> key_staff) {
  if (key && key_staff == staff) {
    if (!devices.touch_due(*hash) || !core::touch_device_key(conn, *hash)) return std::nullopt;
    return service_cookie(kDeviceCookie, *key, kDeviceCookieLife);
  }
  const auto held = core::device_keys_of(conn, staff);
  if (!held) return std::nullopt;
  std::vector<std::string> giving_up;
  if (held->size() >= core::kDeviceKeysPerStaff) {
    auto unused = devices.keys_to_give_up(*held, held->size() + 1 - core::kDeviceKeysPerStaff);
    if (!unused) return std::nullopt;
    giving_up = std::move(*unused);
  }
  if (!devices.may_give_key(asker.address, staff)) return std::nullopt;
  const auto fresh = core::make_device_key();
  if (!fresh) return std::nullopt;
  const std::string fresh_hash = core::hash_device_key(*fresh);
  if (!core::keep_device_key(conn, staff, fresh_hash, giving_up)) return std::nullopt;
  for (const std::string& old : giving_up) devices.forget(old);
  devices.learn(fresh_hash, staff, true);
  lockout.key_given(fresh_hash);
  return service_cookie(kDeviceCookie, *fresh, kDeviceCookieLife);
}

}  // namespace

std::expected<Authorized, Refusal> authorize_pin(core::AppState& state, PinLockout& lockout, KnownDevices& devices,
                                                 const Request& request, const Asker& asker) {
  const auto pin = carried_pin(request);

  // While locked out no PIN is looked at, not even a right one, but for a
  // clean key's.
  auto attempt = lockout.begin_attempt(asker, pin.has_value());
  if (!attempt) return std::unexpected(Refusal{http::status::too_many_requests, std::move(attempt).error()});
  // No staff member has an empty PIN: there is nothing to look up, and
  // nothing guessed.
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
  attempt->right(user->id);
  auto cookie = device_cookie(*db, lockout, devices, asker, *user->id, key, key_hash, key_staff);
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
