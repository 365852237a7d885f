#include "core/json_read.h"

#include <fmt/format.h>

#include <set>

namespace core::json_read {

namespace {
std::string dump(const json& v) { return v.dump(-1, ' ', false, json::error_handler_t::replace); }
}  // namespace

std::string describe(const json& value) {
  switch (value.type()) {
    case json::value_t::null: return "null";
    case json::value_t::boolean: return fmt::format("boolean `{}`", value.get<bool>() ? "true" : "false");
    case json::value_t::number_integer:
    case json::value_t::number_unsigned: return fmt::format("integer `{}`", dump(value));
    case json::value_t::number_float: return fmt::format("floating point `{}`", dump(value));
    case json::value_t::string: return fmt::format("string {}", dump(value));
    case json::value_t::array: return "sequence";
    case json::value_t::object: return "map";
    default: return "bytes";
  }
}

std::string invalid_type(const json& value, std::string_view expected) {
  return fmt::format("invalid type: {}, expected {}", describe(value), expected);
}

Result<std::int64_t> Reader<std::int64_t>::read(const json& v) {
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

Result<double> Reader<double>::read(const json& v) {
  if (v.is_number()) return v.get<double>();
  return fail(invalid_type(v, "f64"));
}

Result<bool> Reader<bool>::read(const json& v) {
  if (v.is_boolean()) return v.get<bool>();
  return fail(invalid_type(v, "a boolean"));
}

Result<std::string> Reader<std::string>::read(const json& v) {
  if (v.is_string()) return v.get<std::string>();
  return fail(invalid_type(v, "a string"));
}

Result<Port> Reader<Port>::read(const json& v) {
  if (!v.is_number_integer()) return fail(invalid_type(v, "u16"));
  // JSON built in code may hold a non-negative port as a signed integer.
  const bool in_range = v.is_number_unsigned() ? v.get<std::uint64_t>() <= 65535
                                               : v.get<std::int64_t>() >= 0 && v.get<std::int64_t>() <= 65535;
  if (in_range) return Port{static_cast<std::uint16_t>(v.get<std::int64_t>())};
  return fail(fmt::format("invalid value: integer `{}`, expected u16", dump(v)));
}

Result<TextMap> Reader<TextMap>::read(const json& v) {
  if (!v.is_object()) return fail(invalid_type(v, "a map"));
  TextMap out;
  for (const auto& [key, value] : v.items()) out.emplace(key, TRY(Reader<std::string>::read(value)));
  return out;
}

namespace {
struct DuplicateKey {
  std::string key;
};
}  // namespace

Result<json> parse_strict(std::string_view text) {
  std::vector<std::set<std::string>> open_objects;
  auto callback = [&](int /*depth*/, json::parse_event_t event, json& parsed) {
    switch (event) {
      case json::parse_event_t::object_start: open_objects.emplace_back(); break;
      case json::parse_event_t::object_end: open_objects.pop_back(); break;
      case json::parse_event_t::key: {
        auto key = parsed.get<std::string>();
        if (!open_objects.back().insert(key).second) throw DuplicateKey{std::move(key)};
        break;
      }
      default: break;
    }
    return true;
  };
  try {
    return json::parse(text.begin(), text.end(), callback);
  } catch (const DuplicateKey& duplicate) {
    return fail(fmt::format("duplicate field `{}`", duplicate.key));
  } catch (const json::exception& e) {
    return fail(e.what());
  }
}

}  // namespace core::json_read
