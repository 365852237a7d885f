/*
 * Keeps in memory which staff member each device key belongs to, and rations the new keys and
 * admission codes handed out. follow_database and end_sign_ins both go through follow, which reads
 * the keys from the database, swaps the whole map and raises changes_ under one lock. Between such
 * swaps learn, forget and touch_due adjust single entries, and the uses that touch_due records
 * decide what keys_to_give_up offers, measured against the start set by serving_began. Admission
 * stands apart, with a mutex of its own around one code and its end.
 */
#include "lan/known_devices.h"

#include <algorithm>
#include <charconv>
#include <system_error>

#include "base/secret.h"

namespace lan {

namespace {

// 128 random bits: nobody guesses it while it lives.
constexpr std::size_t kAdmissionCodeBytes = 16;
constexpr std::string_view kStaffHolderPrefix = "staff:";

}  // namespace

std::string staff_holder(std::int64_t staff) { return std::string(kStaffHolderPrefix) + std::to_string(staff); }
bool is_staff_holder(std::string_view holder) { return holder.starts_with(kStaffHolderPrefix); }
// The whole rest after the prefix must be a number that fits: "staff:12" gives 12, while
// "staff:12x" stops short of the end and "staff:" has no digits, so both give nothing.
std::optional<std::int64_t> staff_of_holder(std::string_view holder) {
  if (!is_staff_holder(holder)) return std::nullopt;
  const std::string_view digits = holder.substr(kStaffHolderPrefix.size());
  std::int64_t staff = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), staff);
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return staff;
}
std::string admission_holder(std::string_view code) { return "admit:" + std::string(code); }

KnownDevices::KnownDevices(Clock clock) : clock_(std::move(clock)) {}

std::set<std::int64_t> KnownDevices::load(const std::vector<core::DeviceKey>& keys) {
  std::lock_guard lock(mutex_);
  return load_locked(keys);
}

// The caller must hold mutex_, which is not recursive, so this cannot lock it again.
std::set<std::int64_t> KnownDevices::load_locked(const std::vector<core::DeviceKey>& keys) {
  auto before = std::move(known_);
  known_.clear();
  const auto now = clock_();
  for (const auto& key : keys) {
    if (known_.size() >= kMostKnownDevices) break;
    const auto was = before.find(key.hash);
    const bool kept = was != before.end();
    // A key that was known keeps touched and used, so a reload neither makes its next write due
    // early nor makes it look idle. Its seen becomes now like every other key's.
    known_.insert_or_assign(key.hash, Known{key.staff, kept ? was->second.touched : std::nullopt, now,
                                            kept ? was->second.used : std::nullopt});
  }
  // A key that now belongs to someone else counts as lost for its former holder. A member who
  // loses one of two keys is named too.
  std::set<std::int64_t> lost;
  for (const auto& [hash, was] : before) {
    const auto now_known = known_.find(hash);
    if (now_known == known_.end() || now_known->second.staff != was.staff) lost.insert(was.staff);
  }
  return lost;
}

std::set<std::int64_t> KnownDevices::follow_database(db::Connection& conn) { return follow(conn, false); }

std::set<std::int64_t> KnownDevices::end_sign_ins(db::Connection& conn) { return follow(conn, true); }

std::set<std::int64_t> KnownDevices::follow(db::Connection& conn, bool ends_sign_ins) {
  // The database is read before mutex_ is taken, so lookups such as staff_of do not wait for the
  // query.
  const auto keys = core::device_keys_in_use(conn);
  std::lock_guard lock(mutex_);
  // A failed read counts as an empty list, so the staff of every key known until now are in lost.
  auto lost = load_locked(keys ? *keys : std::vector<core::DeviceKey>{});
  const std::uint64_t counted = changes_.load(std::memory_order_relaxed) + 1;
  if (ends_sign_ins) {
    // Marked before the new count is published. If the count goes from 4 to 5, the member is
    // marked 5: a sign-in made at 4 has ended, one made at 5 stands.
    for (const std::int64_t staff : lost) sign_ins_ended_[staff] = counted;
  }
  changes_.store(counted, std::memory_order_release);
  return lost;
}

bool KnownDevices::sign_in_ended(std::int64_t staff, std::uint64_t since) const {
  std::lock_guard lock(mutex_);
  const auto it = sign_ins_ended_.find(staff);
  return it != sign_ins_ended_.end() && it->second > since;
}

std::optional<std::int64_t> KnownDevices::staff_of(std::string_view hash) const {
  std::lock_guard lock(mutex_);
  const auto it = known_.find(hash);
  if (it == known_.end()) return std::nullopt;
  return it->second.staff;
}

void KnownDevices::learn(const std::string& hash, std::int64_t staff, bool written_now) {
  std::lock_guard lock(mutex_);
  const auto now = clock_();
  const auto touched = written_now ? std::optional(now) : std::nullopt;
  if (const auto it = known_.find(hash); it != known_.end()) {
    it->second.staff = staff;
    it->second.seen = now;
    if (touched) it->second.touched = it->second.used = touched;
    return;
  }
  // Only a hash not yet known gets here, so learning a known key again never pushes another out.
  if (known_.size() >= kMostKnownDevices) {
    known_.erase(std::ranges::min_element(known_, {}, [](const auto& entry) { return entry.second.seen; }));
  }
  known_.emplace(hash, Known{staff, touched, now, touched});
}

void KnownDevices::forget(std::string_view hash) {
  std::lock_guard lock(mutex_);
  if (const auto it = known_.find(hash); it != known_.end()) {
    known_.erase(it);
    // The count moves only if the key was known. No sign-in is marked as ended, so sign_in_ended
    // answers as before.
    changes_.fetch_add(1, std::memory_order_acq_rel);
  }
}

bool KnownDevices::touch_due(const std::string& hash) {
  std::lock_guard lock(mutex_);
  const auto it = known_.find(hash);
  if (it == known_.end()) return false;
  const auto now = clock_();
  it->second.seen = now;
  it->second.used = now;
  if (it->second.touched && now - *it->second.touched < kKeyTouchInterval) return false;
  // Set before the caller writes anything, so a second request arriving meanwhile is not told to
  // write as well.
  it->second.touched = now;
  return true;
}

void KnownDevices::serving_began() {
  std::lock_guard lock(mutex_);
  serving_since_ = clock_();
}

std::optional<std::vector<std::string>> KnownDevices::keys_to_give_up(const std::vector<core::HeldKey>& held,
                                                                      std::size_t count) {
  std::lock_guard lock(mutex_);
  const auto now = clock_();
  struct Unused {
    // Nothing for a key not used since the service started: it goes first.
    std::optional<std::chrono::steady_clock::time_point> used;
    // Points into held, so it is good only during this call; the hashes are copied out at the end.
    const core::HeldKey* key;
  };
  // Every screen at work asks within this time of the start: till then, a
  // key not seen since may be one of them.
  const bool just_started = serving_since_ && now - *serving_since_ < core::kDeviceKeyInUse;
  std::vector<Unused> unused;
  for (const auto& key : held) {
    // The database's word that a key is in use is enough; memory can only rule out more keys.
    if (key.in_use) continue;
    const auto it = known_.find(key.hash);
    const auto used = it != known_.end() ? it->second.used : std::nullopt;
    if (used && now - *used < core::kDeviceKeyInUse) continue;
    if (just_started && !(used && *used >= *serving_since_)) continue;
    unused.push_back(Unused{used, &key});
  }
  // All or nothing: with three unused keys and a count of four, none is offered.
  if (unused.size() < count) return std::nullopt;
  const auto longest_ago = [](const Unused& a, const Unused& b) {
    // Keys without a use in memory sort first. last_used is compared only between two of those,
    // since for the others memory knows better.
    if (a.used.has_value() != b.used.has_value()) return !a.used;
    if (a.used) return *a.used < *b.used;
    return a.key->last_used < b.key->last_used;
  };
  std::ranges::stable_sort(unused, longest_ago);
  std::vector<std::string> hashes;
  for (std::size_t i = 0; i < count; ++i) hashes.push_back(unused[i].key->hash);
  return hashes;
}

namespace {

// Counts one more in `given` while fewer than `most` fall within
// kKeyGivenMemory of its start; a count whose time is over starts again.
bool count_given(auto& given, std::chrono::steady_clock::time_point now, std::size_t most) {
  if (now - given.since >= kKeyGivenMemory) given = {now, 0};
  // A refusal neither adds to the count nor moves its start, so asking again does not lengthen the
  // wait.
  if (given.count >= most) return false;
  ++given.count;
  return true;
}

}  // namespace

bool KnownDevices::may_give_key(const std::string& address, std::int64_t staff) {
  std::lock_guard lock(mutex_);
  const auto now = clock_();
  const auto over = [&](const auto& given) { return now - given.second.since >= kKeyGivenMemory; };
  // Room is made only for a new pair: entries whose time is over go first, and the oldest start
  // goes only if that freed nothing.
  if (given_.size() >= kKeysGivenRemembered && !given_.contains({address, staff})) {
    std::erase_if(given_, over);
    if (given_.size() >= kKeysGivenRemembered) {
      given_.erase(std::ranges::min_element(given_, {}, [](const auto& given) { return given.second.since; }));
    }
  }
  auto& at_address = given_.try_emplace({address, staff}, Given{now, 0}).first->second;
  // A copy, stored back only once the address has agreed too. A fifth request at one address is
  // refused without using up the member's allowance elsewhere.
  auto to_staff = given_to_staff_.try_emplace(staff, Given{now, 0}).first->second;
  if (!count_given(to_staff, now, kKeysGivenPerStaff)) return false;
  if (!count_given(at_address, now, kKeysGivenPerAddress)) return false;
  given_to_staff_[staff] = to_staff;
  return true;
}

std::size_t KnownDevices::size() const {
  std::lock_guard lock(mutex_);
  return known_.size();
}

Admission::Admission(Clock clock) : clock_(std::move(clock)) {}

base::Result<Admission::Code> Admission::renew(bool spent) {
  std::lock_guard lock(mutex_);
  const auto now = clock_();
  // While the code is valid and not spent, until_ stays as it is, so showing the code again does
  // not extend it.
  if (code_.empty() || now >= until_ || spent) {
    code_ = TRY(base::random_hex(kAdmissionCodeBytes));
    until_ = now + kAdmissionLife;
  }
  // Rounded up, so a valid code with 0.4 s left reports 1 s and never zero.
  return Code{code_, std::chrono::ceil<std::chrono::seconds>(until_ - now)};
}

std::optional<std::chrono::seconds> Admission::life_left(std::string_view code) const {
  std::lock_guard lock(mutex_);
  const auto now = clock_();
  if (code_.empty() || now >= until_ || !base::same_secret(code, code_)) return std::nullopt;
  return std::chrono::ceil<std::chrono::seconds>(until_ - now);
}

void Admission::retire() {
  std::lock_guard lock(mutex_);
  // An empty code_ alone means that no code is valid, whatever until_ still says.
  code_.clear();
}

std::optional<std::string> Admission::current() const {
  std::lock_guard lock(mutex_);
  if (code_.empty() || clock_() >= until_) return std::nullopt;
  return code_;
}

}  // namespace lan
