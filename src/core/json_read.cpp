/*
 * Turns parsed JSON values into typed C++ values, or into an error that says what was found and
 * what was wanted. The scalar readers test the stored kind before they convert, and hand a
 * mismatch to invalid_type, which words it through describe. Text enters through parse_strict, and
 * locate rebuilds a parsed value as the tree that record readers take.
 */
#include "core/json_read.h"

#include <fmt/format.h>

#include "base/json_write.h"

namespace core::json_read {

// Scalars show their value, containers only their kind. A string gets no backticks because the
// writer already quotes and escapes it.
std::string describe(const json& value) {
  switch (value.type()) {
    case json::value_t::null: return "null";
    case json::value_t::boolean: return fmt::format("boolean `{}`", value.get<bool>() ? "true" : "false");
    case json::value_t::number_integer:
    case json::value_t::number_unsigned: return fmt::format("integer `{}`", base::write_json(value));
    case json::value_t::number_float: return fmt::format("floating point `{}`", base::write_json(value));
    case json::value_t::string: return fmt::format("string {}", base::write_json(value));
    case json::value_t::array: return "sequence";
    case json::value_t::object: return "map";
    default: return "bytes";
  }
}

std::string invalid_type(const json& value, std::string_view expected) {
  return fmt::format("invalid type: {}, expected {}", describe(value), expected);
}

base::Result<std::int64_t> Reader<std::int64_t>::read(const json& v) {
  // This test comes first because is_number_integer is also true for unsigned values. The parser
  // stores 7 as unsigned; 9223372036854775808 is refused here, since the cast would make it
  // negative.
  if (v.is_number_unsigned()) {
    const auto u = v.get<std::uint64_t>();
    if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      return fail(fmt::format("invalid value: integer `{}`, expected i64", u));
    }
    return static_cast<std::int64_t>(u);
  }
  if (v.is_number_integer()) return v.get<std::int64_t>();
  return fail(invalid_type(v, "i64"));
}

base::Result<double> Reader<double>::read(const json& v) {
  // Integers are accepted too, so 7 reads as 7.0.
  if (v.is_number()) return v.get<double>();
  return fail(invalid_type(v, "f64"));
}

base::Result<bool> Reader<bool>::read(const json& v) {
  if (v.is_boolean()) return v.get<bool>();
  return fail(invalid_type(v, "a boolean"));
}

base::Result<std::string> Reader<std::string>::read(const json& v) {
  if (v.is_string()) return v.get<std::string>();
  return fail(invalid_type(v, "a string"));
}

base::Result<Port> Reader<Port>::read(const json& v) {
  if (!v.is_number_integer()) return fail(invalid_type(v, "u16"));
  // JSON built in code may hold a non-negative port as a signed integer.
  const bool in_range = v.is_number_unsigned() ? v.get<std::uint64_t>() <= 65535
                                               : v.get<std::int64_t>() >= 0 && v.get<std::int64_t>() <= 65535;
  // The range is checked before the cast, which would wrap 65536 to port 0.
  if (in_range) return Port{static_cast<std::uint16_t>(v.get<std::int64_t>())};
  return fail(fmt::format("invalid value: integer `{}`, expected u16", base::write_json(v)));
}

base::Result<TextMap> Reader<TextMap>::read(const json& v) {
  if (!v.is_object()) return fail(invalid_type(v, "a map"));
  TextMap out;
  // The first value that is not a string ends the read with its own error, which does not name the
  // key.
  for (const auto& [key, value] : v.items()) out.emplace(key, TRY(Reader<std::string>::read(value)));
  return out;
}

base::Result<json> parse_strict(std::string_view text) {
  auto parsed = base::json_read::parse_json(text, base::json_read::RepeatedKeys::Refused);
  if (!parsed) return fail(std::move(parsed).error().reason);
  return std::move(*parsed);
}

}  // namespace core::json_read

// ---- text read with positions ----

namespace core::json_read {

// Recurses once per level. A container's scalar is an empty container of its kind, so the kind can
// still be told from scalar.
base::json_read::Located locate(const json& value) {
  base::json_read::Located out;
  if (value.is_object()) {
    out.scalar = json::object();
    for (const auto& [key, member] : value.items()) {
      base::json_read::LocatedMember m;
      m.key = key;
      m.value_holder.push_back(locate(member));
      out.members.push_back(std::move(m));
    }
  } else if (value.is_array()) {
    out.scalar = json::array();
    for (const auto& element : value) out.elements.push_back(locate(element));
  } else {
    out.scalar = value;
  }
  return out;
}

}  // namespace core::json_read
