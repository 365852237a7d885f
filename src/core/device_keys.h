#pragma once
// The keys of the devices that signed in on the restaurant network with a
// right PIN: a phone or the kitchen display holds its key as a cookie, and
// the counter keeps only a hash of it beside the staff member it signed in
// as, so that it knows the device again after a restart and at any address.
// A key lets nothing in by itself: the PIN the device sends is checked on
// every request as always. It tells the network service which devices to
// serve first when strangers crowd it.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "core/db.h"

namespace core {

// A staff member signs in on a phone or two, a home-screen app beside the
// browser, or the kitchen's few screens: past this many, a new key takes the
// place of the one used longest ago, so that a PIN cannot fill the table
// with keys; and none takes the place of a key used within
// kDeviceKeyInUse, so that signing in again never stops a working screen.
inline constexpr std::size_t kDeviceKeysPerStaff = 16;
inline constexpr std::chrono::minutes kDeviceKeyInUse{5};
// A key unused this long is given up; a browser keeps the cookie no longer.
inline constexpr int kDeviceKeyLifeDays = 400;

// A new key: 256 random bits.
base::Result<std::string> make_device_key();
// What the database keeps of a key: its lower-case hex SHA-256.
std::string hash_device_key(std::string_view key);

// A key the database keeps, by its hash.
struct DeviceKey {
  std::string hash;
  std::int64_t staff = 0;
};

// The staff member whose device holds the key of `hash`, while that member
// is active; nothing for a key the counter does not keep.
base::Result<std::optional<std::int64_t>> device_key_staff(db::Connection& conn, std::string_view hash);

// A key of a staff member as the database keeps it: its last use is
// written once in a while, so `in_use` (written within kDeviceKeyInUse) says
// only that it was used lately, never that it was not.
struct HeldKey {
  std::string hash;
  std::string last_used;  // local time, as the database writes it
  bool in_use = false;
};

// The keys of `staff`, whether or not the member is active.
base::Result<std::vector<HeldKey>> device_keys_of(db::Connection& conn, std::int64_t staff);

// Keeps a new key of `staff` in place of the keys `giving_up` of theirs, in
// one step.
base::Status keep_device_key(db::Connection& conn, std::int64_t staff, std::string_view hash,
                             const std::vector<std::string>& giving_up = {});

// Notes that the key of `hash` was used now.
base::Status touch_device_key(db::Connection& conn, std::string_view hash);

// Gives up the keys of every staff member who is no longer active or no
// longer there: whoever left cannot be a device the counter serves first.
// Every change that makes a staff member inactive, a restore included,
// calls it in the transaction of that change.
base::Status give_up_device_keys_of_inactive_staff(db::Connection& conn);

// Every key kept, after giving up those unused for kDeviceKeyLifeDays and
// those of staff who are not active (a file from an earlier release may
// still hold some).
base::Result<std::vector<DeviceKey>> device_keys_in_use(db::Connection& conn);

// Work that follows a change which may have given keys up, run on the locked
// connection right after the change is committed: the network service
// forgets those keys in the same step.
using DeviceKeysChanged = std::function<void(db::Connection& conn)>;

}  // namespace core
