/*
 * Builds the sentences that refuse a record: what is wrong, then the place where reading met it.
 */
#include "core/record.h"

#include <fmt/format.h>

namespace core::json_read {

base::json_read::TextPos value_pos(const base::json_read::Located& value) {
  return value.is_object() || value.is_array() ? value.start : value.end;
}

std::string wrong_kind(const base::json_read::Located& value, std::string_view expected) {
  return invalid_type(value.scalar, expected) + base::json_read::at(value_pos(value));
}

// Placed at the record's end, since until then the key could still have come.
std::string missing_field(std::string_view key, const base::json_read::Located& record) {
  return fmt::format("missing field `{}`", key) + base::json_read::at(record.end);
}

std::string duplicate_field(const base::json_read::LocatedMember& member) {
  return fmt::format("duplicate field `{}`", member.key) + base::json_read::at(member.key_end);
}

// With four fields, the second Optional and the third Required, an array of one value stops at
// place 2: Counted tells length 1, the array's own, and ValueByValue tells 2. Five values give
// place 5, not below the field count, so ValueByValue answers "expected fewer elements in array".
std::string wrong_length(Positional positional, std::string_view record_name, std::size_t place,
                         std::size_t field_count, const base::json_read::Located& record) {
  std::string message;
  if (positional == Positional::Counted) {
    message = fmt::format("invalid length {}, expected struct {} with {} elements", record.elements.size(), record_name,
                          field_count);
  } else if (place < field_count) {
    message = fmt::format("invalid length {}, expected struct {} with {} elements", place, record_name, field_count);
  } else {
    message = fmt::format("invalid length {}, expected fewer elements in array", place);
  }
  return message + base::json_read::at(record.end);
}

}  // namespace core::json_read
