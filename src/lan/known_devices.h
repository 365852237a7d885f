#pragma once
// The devices the restaurant-network service knows: those holding a key the
// counter gave them with a right PIN, and those that came by the admission
// code the counter shows while a new phone joins. A request is put in its
// lane on its connection's strand, from memory, without waiting for the
// database. So the memory follows the database in the same step as every
// change that gives keys up (a staff member made inactive, a restore),
// under the database's lock: the key's next request, on any
// connection, is a stranger's. The database stays the judge of a key at
// each PIN check too, and what it says there corrects the memory.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "core/device_keys.h"

namespace lan {

// The cookies a device carries: its key, and the admission code it came by.
inline constexpr std::string_view kDeviceCookie = "lumvaro_device";
inline constexpr std::string_view kAdmitCookie = "lumvaro_admit";
// The query parameter of the address the counter shows, which holds the code.
inline constexpr std::string_view kAdmitParameter = "admit";
// How long a browser keeps a device's key: as long as the counter does.
inline constexpr std::chrono::seconds kDeviceCookieLife = std::chrono::days(core::kDeviceKeyLifeDays);
// A key's last use is written at most this often: a write for every request
// would cost each phone's save a commit.
inline constexpr std::chrono::hours kKeyTouchInterval{24};
// The devices at one address signing in as one staff member are given this
// many new keys in kKeyGivenMemory at most: a browser that keeps no cookies
// would otherwise cost a write with every request it sends, while a phone's
// browser and its home-screen app, each with cookies of its own, or the
// kitchen's screens behind one access point, each get theirs.
inline constexpr std::size_t kKeysGivenPerAddress = 4;
// A staff member's devices are given this many new keys in kKeyGivenMemory
// at most, from all addresses together: one PIN known on the network cannot
// make the counter write a key for every address a guest takes.
inline constexpr std::size_t kKeysGivenPerStaff = core::kDeviceKeysPerStaff;
inline constexpr std::chrono::minutes kKeyGivenMemory{10};
// The keys given lately that are remembered at most.
inline constexpr std::size_t kKeysGivenRemembered = 4096;
// The keys held in memory at most: the database keeps core::kDeviceKeysPerStaff
// of each staff member, far fewer than this for any restaurant's staff.
inline constexpr std::size_t kMostKnownDevices = 4096;

// The holder of the wrong PINs of the devices with a key of `staff`, all of
// them together, and of the devices that came by the admission code `code`.
std::string staff_holder(std::int64_t staff);
std::string admission_holder(std::string_view code);
// Whether `holder` is one staff_holder names.
bool is_staff_holder(std::string_view holder);
// The staff member that staff_holder named `holder` for; nothing for any
// other holder.
std::optional<std::int64_t> staff_of_holder(std::string_view holder);

class KnownDevices {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  explicit KnownDevices(Clock clock = [] { return std::chrono::steady_clock::now(); });

  // Replaces what is known with `keys`; a key still among them keeps when
  // its use was last written. Answers the staff members who had a key known
  // that is not among them.
  std::set<std::int64_t> load(const std::vector<core::DeviceKey>& keys);
  // Replaces what is known with the keys the database keeps now for staff
  // who are active (core::device_keys_in_use, which gives the others up).
  // A database that cannot say leaves every device a stranger until its
  // next right PIN, which the database then judges again. The caller holds
  // the database's lock, so that no PIN check learns a key meanwhile that
  // this has just seen given up. Answers the staff members who lost a key,
  // and counts a change in changes().
  std::set<std::int64_t> follow_database(db::Connection& conn);
  // follow_database, for a change of the counter that ends the sign-ins
  // standing on the keys it gives up: the staff members who lost a key are
  // told by sign_in_ended to every connection that signed in as one of them
  // before this change was counted, in the same step, so that no connection
  // sees the count move without seeing whose sign-ins it ended.
  std::set<std::int64_t> end_sign_ins(db::Connection& conn);
  // Whether the counter ended the sign-ins of `staff` (end_sign_ins) after
  // changes() stood at `since`.
  bool sign_in_ended(std::int64_t staff, std::uint64_t since) const;
  // How many times the counter may have given keys up or ended sign-ins
  // (a member saved, a restore) or a key was forgotten: a connection that
  // signed in before the count moved asks again whether it still may be.
  std::uint64_t changes() const { return changes_.load(std::memory_order_acquire); }
  // The staff member of the key of `hash`, as far as memory knows.
  std::optional<std::int64_t> staff_of(std::string_view hash) const;
  // A key the database keeps; past kMostKnownDevices the one used longest
  // ago is forgotten (the database still knows it, and a PIN check learns
  // it again). `written_now`: its last use was just written (it was given
  // now).
  void learn(const std::string& hash, std::int64_t staff, bool written_now = false);
  void forget(std::string_view hash);
  // The key was used now with a right PIN of its staff member. Answers
  // whether its last use is due to be written now: once per
  // kKeyTouchInterval for each key. Memory keeps every use.
  bool touch_due(const std::string& hash);
  // The service starts serving now. A key not seen since then may be a
  // kitchen screen that polls every few seconds and has not asked yet: its
  // last use is written once a day, so the database cannot tell.
  void serving_began();
  // The `count` keys of `held` (one staff member's, as the database keeps
  // them) used longest ago, to give up for a new one: those not used since
  // the service started first, by their last use written, then those used
  // since, by their last use. Nothing when fewer than `count` were left
  // unused for core::kDeviceKeyInUse; a key not seen since the service
  // started counts as in use until core::kDeviceKeyInUse after the start.
  std::optional<std::vector<std::string>> keys_to_give_up(const std::vector<core::HeldKey>& held, std::size_t count);
  // Whether a device at `address` signing in as `staff` may be given a new
  // key now: kKeysGivenPerAddress of them at the address and
  // kKeysGivenPerStaff to the staff member in kKeyGivenMemory.
  bool may_give_key(const std::string& address, std::int64_t staff);
  std::size_t size() const;

 private:
  struct Known {
    std::int64_t staff = 0;
    std::optional<std::chrono::steady_clock::time_point> touched;
    std::chrono::steady_clock::time_point seen;
    // Its last use with a right PIN since the service started.
    std::optional<std::chrono::steady_clock::time_point> used;
  };
  Clock clock_;
  mutable std::mutex mutex_;
  std::map<std::string, Known, std::less<>> known_;
  // When the service last began serving.
  std::optional<std::chrono::steady_clock::time_point> serving_since_;
  // Moved under mutex_ only, so that a change is counted in the same step
  // as what it changed; read without it.
  std::atomic<std::uint64_t> changes_{0};
  // The count at which the counter last ended each staff member's sign-ins:
  // one a member, however often their keys are given up.
  std::map<std::int64_t, std::uint64_t> sign_ins_ended_;
  // The keys given at an address to a staff member since the time kept.
  struct Given {
    std::chrono::steady_clock::time_point since;
    std::size_t count = 0;
  };
  std::map<std::pair<std::string, std::int64_t>, Given> given_;
  std::map<std::int64_t, Given> given_to_staff_;

  std::set<std::int64_t> load_locked(const std::vector<core::DeviceKey>& keys);
  std::set<std::int64_t> follow(db::Connection& conn, bool ends_sign_ins);
};

// How long an admission code lets new devices in from when the counter first
// showed it, however often it is shown again: a code seen over a shoulder or
// kept in a phone's history is of no use for long.
inline constexpr std::chrono::minutes kAdmissionLife{10};

// The one admission code of the moment, in memory only. It is compared in
// constant time, since a device could otherwise learn it a character at a
// time from how long a refusal takes.
class Admission {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;
  explicit Admission(Clock clock = [] { return std::chrono::steady_clock::now(); });

  struct Code {
    std::string code;
    std::chrono::seconds life{0};
  };
  // The code to show, with the life it has left: the valid one, or a new one
  // for kAdmissionLife when none is valid or `spent` (wrong PINs sent with
  // it locked the codes out).
  base::Result<Code> renew(bool spent);
  // The life left to `code` while it is the valid one.
  std::optional<std::chrono::seconds> life_left(std::string_view code) const;
  // The code of the moment, while it is valid.
  std::optional<std::string> current() const;
  // Ends the code of the moment: the counter let the codes in, and every
  // code shown before lets nobody in after it. The next renewal shows a new
  // one.
  void retire();

 private:
  Clock clock_;
  mutable std::mutex mutex_;
  std::string code_;
  std::chrono::steady_clock::time_point until_;
};

}  // namespace lan
