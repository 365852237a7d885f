#pragma once
// The header bar's counts at a glance and the quick search behind its search
// box. Both only read: every function takes a reader, or the writer under
// its lock.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "backoffice/pin_alert.h"
#include "base/result.h"
#include "core/db.h"

namespace backoffice {

struct HeaderStatus {
  std::int64_t kots_new = 0;
  std::int64_t kots_preparing = 0;
  std::int64_t kots_ready = 0;
  std::int64_t today_sales = 0;  // paise, chargeable bills of orders created today
  std::int64_t today_bills = 0;
  std::int64_t running_orders = 0;
  std::string last_backup;  // empty when there has been none
  // The alert of wrong PINs from the restaurant network is on, for any of:
  bool pin_guessing = false;
  bool many_wrong_pins = false;  // many from any devices
  // A staff member's devices, by the member: two members may share a name.
  struct GuessingStaff {
    std::int64_t staff = 0;
    std::string name;  // as the staff list names them
  };
  std::vector<GuessingStaff> pin_guessing_staff;
  bool pin_guessing_admission = false;  // devices that came by the admission code
  // Who waits now for wrong PINs, which the counter may let in.
  struct PinLockout {
    std::string holder;                 // "codes", "keyless" or "staff"
    std::optional<std::int64_t> staff;  // a staff member's keys: whose
    std::string name;                   // and their name, as the staff list names them
    std::int64_t seconds = 0;           // how long more, rounded up
    std::string until;                  // local time, as the database writes it
    std::uint32_t addresses = 0;        // of devices without a key: single addresses, while not all wait
    bool let_in = true;                 // letting them in ends the wait: not once their day is spent
  };
  std::vector<PinLockout> pin_lockouts;
};

struct SearchHit {
  std::string kind;  // table, bill, customer or item
  std::int64_t id = 0;
  std::string title;
  std::string subtitle;
};

// `pins`: what the restaurant network's PIN lock-out shows now; its staff
// members are named as the staff list names them.
base::Result<HeaderStatus> header_status(db::Connection& conn, const PinAlert& pins = {});
// Up to 5 open tables, 6 bills, 5 customers and 6 items matching the trimmed
// query, in that order; nothing runs for a blank query.
base::Result<std::vector<SearchHit>> quick_search(db::Connection& conn, std::string_view query);

// Compact JSON, keys in field order.
std::string header_status_json(const HeaderStatus& status);
std::string search_hits_json(const std::vector<SearchHit>& hits);

}  // namespace backoffice
