#pragma once
// What the counter's alert of wrong PINs from the restaurant network shows:
// the network's lock-out says it (lan/pin_auth.h), the header shows it.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace backoffice {

struct PinAlert {
  // Twenty wrong PINs of any lane within five minutes, and the spell since;
  // devices without a key: one address's or all of theirs; or, while no
  // alert of a holder's own is on, ten of all holders together within a
  // day.
  bool many_wrong_pins = false;
  // The staff members whose keys' wrong PINs locked them out, or came ten
  // within a day, by id.
  std::vector<std::int64_t> staff;
  // The same of the admission codes' wrong PINs.
  bool admission_codes = false;
  // A holder of wrong PINs that waits now, and how long more: what the
  // counter may end by letting them in.
  struct LockedOut {
    std::string holder;                 // its row's key (lan/pin_bounds.h)
    std::optional<std::int64_t> staff;  // whose keys, of a staff member's
    std::chrono::seconds left{0};       // rounded up
    // Of devices without a key: how many single addresses wait, while not
    // every such device does.
    std::uint32_t addresses = 0;
    // Whether letting them in ends the wait: not once they have had every
    // wrong PIN their day allows (then `left` is what nothing ends).
    bool let_in = true;
  };
  std::vector<LockedOut> locked_out;
  bool on() const { return many_wrong_pins || !staff.empty() || admission_codes; }
};

}  // namespace backoffice
