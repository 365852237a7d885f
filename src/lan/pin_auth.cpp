#include "lan/pin_auth.h"

#include <fmt/format.h>

#include <algorithm>
#include <iterator>
#include <set>
#include <utility>

#include "backoffice/audit.h"
#include "base/fatal.h"
#include "base/text.h"
#include "build_config.h"
#include "core/settings.h"

namespace lan {

namespace {

using Duration = std::chrono::steady_clock::duration;

// Keys whose window is over are swept out once a window, and sooner when the
// map has doubled since the last sweep: many addresses guessing at once leave
// at most about twice the entries that still count.
constexpr std::size_t kMinSweepSize = 64;

// The audit entry of a spell of many wrong PINs; its time is when it began.
base::Status record_guessing(db::Connection& conn, const GuessingBegan& began) {
  return backoffice::insert_audit_entry(
      conn,
      backoffice::AuditInput{
          .action = std::string(kGuessingAuditAction),
          .detail = fmt::format("{} wrong PINs from {} addresses within {} minutes", began.wrong_pins, began.addresses,
                                std::chrono::duration_cast<std::chrono::minutes>(kLockoutWindow).count()),
      });
}

}  // namespace

PinLockout::PinLockout(Clock clock) : clock_(std::move(clock)), sweep_at_size_(kMinSweepSize) {}

Duration PinLockout::since(TimePoint then) const {
  // A reading earlier than the stored one counts as no time passed.
  return std::max(clock_() - then, Duration::zero());
}

// Wrong PINs leave only with their window, never with a right PIN.
void PinLockout::end_window_if_over(Entry& entry) const {
  if (entry.failures > 0 && since(entry.first_failure) >= kLockoutWindow) entry.failures = 0;
}

std::size_t PinLockout::recent_wrong_count() const {
  return static_cast<std::size_t>(
      std::ranges::count_if(recent_wrong_, [&](const auto& wrong) { return since(wrong.first) < kLockoutWindow; }));
}

bool PinLockout::signed_in_lately(std::string_view key) const {
  const auto it = signed_in_.find(key);
  return it != signed_in_.end() && since(it->second) < kSignedInMemory;
}

PinLockout::Turn PinLockout::take_turn(const std::string& key) {
  std::lock_guard lock(mutex_);
  sweep_if_due();
  // No PIN is looked at while locked out, so there is nothing to wait for.
  if (const auto it = entries_.find(key); it != entries_.end()) {
    end_window_if_over(it->second);
    if (it->second.failures >= kLockoutThreshold) return Turn::refusing(kLockedOutText);
  }
  if (signed_in_lately(key)) return Turn(nullptr, Turn::Place::None, Duration::zero());
  const auto now = clock_();
  // Checks that go ahead together are counted with the wrong PINs, so that a
  // burst sent all at once is queued as soon as its wrong PINs could reach
  // the threshold, not only after they have.
  if (recent_wrong_count() + unqueued_ < kSlowdownThreshold) {
    ++unqueued_;
    last_check_ = last_check_ ? std::max(*last_check_, now) : now;
    return Turn(this, Turn::Place::Unqueued, Duration::zero());
  }
  // One place in the queue per address: each further request would push
  // every other address's turn back by another gap.
  if (queued_.contains(key)) return Turn::refusing(kCheckWaitingText);
  const TimePoint due = last_check_ ? std::max(now, *last_check_ + kQueuedCheckGap) : now;
  if (due - now > kLongestTurnWait) return Turn::refusing(kChecksQueuedText);
  last_check_ = due;
  queued_.insert(key);
  Turn turn(this, Turn::Place::Queued, due - now);
  turn.key_ = key;
  turn.due_ = due;
  return turn;
}

void PinLockout::give_back(Turn& turn) {
  std::lock_guard lock(mutex_);
  if (turn.place_ == Turn::Place::Unqueued) {
    --unqueued_;
    return;
  }
  queued_.erase(turn.key_);
  // A turn given up before it came, with none given out after it, leaves its
  // slot to the next request: its client went away and nobody waits for it.
  if (last_check_ == turn.due_ && clock_() < turn.due_) last_check_ = turn.due_ - kQueuedCheckGap;
}

std::optional<PinLockout::Attempt> PinLockout::begin_attempt(const std::string& key) {
  std::unique_lock lock(mutex_);
  sweep_if_due();
  const auto it = entries_.try_emplace(key).first;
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
  return Attempt(*this, it);
}

bool PinLockout::guessing() {
  std::lock_guard lock(mutex_);
  return recent_wrong_count() >= kSlowdownThreshold;
}

void PinLockout::finish(Entries::iterator it, Outcome outcome, std::optional<GuessingBegan>* began) {
  {
    std::lock_guard lock(mutex_);
    Entry& entry = it->second;
    --entry.in_flight;
    const auto now = clock_();
    if (outcome == Outcome::Wrong || outcome == Outcome::Missing) {
      end_window_if_over(entry);
      if (entry.failures == 0) entry.first_failure = now;
      ++entry.failures;
    }
    if (outcome == Outcome::Wrong) {
      const bool was_guessing = recent_wrong_count() >= kSlowdownThreshold;
      recent_wrong_.emplace_back(now, it->first);
      if (recent_wrong_.size() > kSlowdownThreshold) recent_wrong_.pop_front();
      if (!was_guessing && began && recent_wrong_count() >= kSlowdownThreshold) {
        std::set<std::string_view> addresses;
        for (const auto& [at, key] : recent_wrong_) {
          if (since(at) < kLockoutWindow) addresses.insert(key);
        }
        *began = GuessingBegan{recent_wrong_count(), addresses.size()};
      }
    } else if (outcome == Outcome::Right) {
      signed_in_.insert_or_assign(it->first, now);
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
  std::erase_if(signed_in_, [&](const auto& signed_in) { return since(signed_in.second) >= kSignedInMemory; });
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
      wait_(other.wait_),
      key_(std::move(other.key_)),
      due_(other.due_),
      refused_(other.refused_) {}

PinLockout::Turn::~Turn() {
  if (owner_) owner_->give_back(*this);
}

PinLockout::Attempt::Attempt(Attempt&& other) noexcept
    : owner_(std::exchange(other.owner_, nullptr)), entry_(other.entry_) {}

PinLockout::Attempt::~Attempt() {
  if (owner_) owner_->finish(entry_, Outcome::Unfinished, nullptr);
}

std::optional<GuessingBegan> PinLockout::Attempt::wrong() {
  std::optional<GuessingBegan> began;
  if (auto* owner = std::exchange(owner_, nullptr)) owner->finish(entry_, Outcome::Wrong, &began);
  return began;
}

void PinLockout::Attempt::right() {
  if (auto* owner = std::exchange(owner_, nullptr)) owner->finish(entry_, Outcome::Right, nullptr);
}

void PinLockout::Attempt::missing() {
  if (auto* owner = std::exchange(owner_, nullptr)) owner->finish(entry_, Outcome::Missing, nullptr);
}

std::optional<std::string> readable_header(const Request& request, std::string_view name) {
  auto it = request.find(bsv(name));
  if (it == request.end()) return std::nullopt;
  const auto value = it->value();
  const bool readable =
      std::all_of(value.begin(), value.end(), [](char c) { return c == '\t' || (c >= 0x20 && c <= 0x7e); });
  if (!readable) return std::nullopt;
  return std::string(value);
}

Response refusal_response(const Refusal& refusal) { return text_response(refusal.status, refusal.text); }

bool carries_pin(const Request& request) { return !base::trim(readable_header(request, "x-pin").value_or("")).empty(); }

std::expected<core::User, Refusal> authorize_pin(core::AppState& state, PinLockout& lockout, const Request& request) {
  const std::string pin = readable_header(request, "x-pin").value_or("");
  const std::string key = readable_header(request, "x-client-ip").value_or("?");

  // While locked out no PIN is looked at, not even a right one.
  auto attempt = lockout.begin_attempt(key);
  if (!attempt) {
    return std::unexpected(Refusal{http::status::too_many_requests, std::string(kLockedOutText)});
  }
  // No staff member has an empty PIN: there is nothing to look up.
  if (!carries_pin(request)) {
    attempt->missing();
    return std::unexpected(Refusal{http::status::unauthorized, std::string(kWrongPinText)});
  }

  // The lock-out's mutex is only ever taken inside the database lock, never
  // the other way round.
  auto db = state.lock();
  // A database that fails is not a wrong PIN: it is not counted, and the
  // phone shows what failed.
  auto found = core::user_by_pin(*db, pin);
  if (!found) return std::unexpected(Refusal{http::status::internal_server_error, found.error().text});
  auto& user = *found;
  // The first owner PIN is printed in the README: anyone on the restaurant's
  // Wi-Fi knows it. It opens the counter only, never the network, and trying
  // it is not guessing, so it is not counted.
  if (user && base::trim(pin) == build_config::kDefaultOwnerPin) {
    return std::unexpected(Refusal{http::status::forbidden, std::string(kFirstOwnerPinText)});
  }
  if (!user) {
    if (const auto began = attempt->wrong()) {
      // The phone's answer does not wait on the record: a failure is kept as a crash report.
      if (auto recorded = record_guessing(*db, *began); !recorded) {
        base::report_fatal(recorded.error().text, "audit of many wrong PINs");
      }
    }
    return std::unexpected(Refusal{http::status::unauthorized, std::string(kWrongPinText)});
  }
  if (user->role == "captain") {
    auto captain_off = core::setting_is(*db, "captain_enabled", "0");
    if (!captain_off) return std::unexpected(Refusal{http::status::internal_server_error, captain_off.error().text});
    if (*captain_off) return std::unexpected(Refusal{http::status::forbidden, std::string(kCaptainOffForRoleText)});
  }
  attempt->right();
  return std::move(*user);
}

base::Result<LanFlags> lan_flags(core::AppState& state) {
  auto db = state.lock();
  LanFlags flags;
  flags.kot_on = !TRY(core::setting_is(*db, "kot_enabled", "0"));
  flags.captain_on = !TRY(core::setting_is(*db, "captain_enabled", "0"));
  return flags;
}

}  // namespace lan
