#pragma once
// What the counter's alert of wrong PINs from the restaurant network shows:
// the network's lock-out says it (lan/pin_auth.h), the header shows it.

#include <cstdint>
#include <vector>

namespace backoffice {

struct PinAlert {
  // Twenty wrong PINs of any lane within five minutes, and the spell since;
  // or devices without a key: one address's or all of theirs.
  bool many_wrong_pins = false;
  // The staff members whose keys' wrong PINs locked them out, or came ten
  // within a day, by id.
  std::vector<std::int64_t> staff;
  // The same of the admission codes' wrong PINs.
  bool admission_codes = false;
  bool on() const { return many_wrong_pins || !staff.empty() || admission_codes; }
};

}  // namespace backoffice
