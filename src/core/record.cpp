#include "core/record.h"

#include <fmt/format.h>

namespace core::json_read {

TextPos value_pos(const Located& value) { return value.is_object() || value.is_array() ? value.start : value.end; }

std::string wrong_kind(const Located& value, std::string_view expected) {
  return invalid_type(value.scalar, expected) + at(value_pos(value));
}

std::string missing_field(std::string_view key, const Located& record) {
  return fmt::format("missing field `{}`", key) + at(record.end);
}

std::string duplicate_field(const LocatedMember& member) {
  return fmt::format("duplicate field `{}`", member.key) + at(member.key_end);
}

std::string wrong_length(Positional positional, std::string_view record_name, std::size_t place,
                         std::size_t field_count, const Located& record) {
  std::string message;
  if (positional == Positional::Counted) {
    message = fmt::format("invalid length {}, expected struct {} with {} elements", record.elements.size(),
                          record_name, field_count);
  } else if (place < field_count) {
    message = fmt::format("invalid length {}, expected struct {} with {} elements", place, record_name, field_count);
  } else {
    message = fmt::format("invalid length {}, expected fewer elements in array", place);
  }
  return message + at(record.end);
}

}  // namespace core::json_read
