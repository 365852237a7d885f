#pragma once
// One typed reader for command arguments and records. It checks JSON kinds
// strictly (an integer must be written as one: 7.0 and "7" are refused) and
// describes a mismatch the way the page's developers know from serde-style
// readers: "invalid type: string \"7\", expected i64", "missing field `name`".
//
// Records are described once as a list of fields and come as an object (read
// by key, unknown keys ignored, the last of a repeated key wins once parsed);
// a record that needs it may also accept the positional form, an array of its
// fields in order.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "base/result.h"
#include "base/json_parse.h"

namespace core::json_read {

using nlohmann::json;

// "string \"7\"", "integer `7`", "floating point `7.0`", "map", ...
std::string describe(const json& value);
std::string invalid_type(const json& value, std::string_view expected);

// A JSON value of any kind, passed on whole.
struct AnyJson {
  json value;
};

// A TCP port: a JSON integer from 0 to 65535.
struct Port {
  std::uint16_t value = 0;
};

// An object whose values are all strings (settings).
using TextMap = std::map<std::string, std::string>;

template <class T>
struct Reader;

template <class T>
Result<T> read(const json& value) {
  return Reader<T>::read(value);
}

template <>
struct Reader<std::int64_t> {
  static Result<std::int64_t> read(const json& v);
};
template <>
struct Reader<double> {
  static Result<double> read(const json& v);
};
template <>
struct Reader<bool> {
  static Result<bool> read(const json& v);
};
template <>
struct Reader<std::string> {
  static Result<std::string> read(const json& v);
};
template <>
struct Reader<Port> {
  static Result<Port> read(const json& v);
};
template <>
struct Reader<AnyJson> {
  static Result<AnyJson> read(const json& v) { return AnyJson{v}; }
};
template <>
struct Reader<TextMap> {
  static Result<TextMap> read(const json& v);
};
template <class T>
struct Reader<std::optional<T>> {
  static Result<std::optional<T>> read(const json& v) {
    if (v.is_null()) return std::optional<T>{};
    return std::optional<T>(TRY(Reader<T>::read(v)));
  }
};
template <class T>
struct Reader<std::vector<T>> {
  static Result<std::vector<T>> read(const json& v) {
    if (!v.is_array()) return fail(invalid_type(v, "a sequence"));
    std::vector<T> out;
    out.reserve(v.size());
    for (const auto& element : v) out.push_back(TRY(Reader<T>::read(element)));
    return out;
  }
};

// ---- records ----

// A field of record R: its JSON key, the member, and whether it must be given.
// std::optional members are optional (absent or null = none); a field marked
// `defaulted` keeps the member's initial value when absent or null; any other
// field is required.
template <class R, class M>
struct Field {
  std::string_view key;
  M R::*member;
  bool defaulted = false;
};

template <class R, class M>
constexpr Field<R, M> field(std::string_view key, M R::*member) {
  return {key, member, false};
}
template <class R, class M>
constexpr Field<R, M> defaulted(std::string_view key, M R::*member) {
  return {key, member, true};
}

namespace detail {
template <class M>
struct is_optional : std::false_type {};
template <class M>
struct is_optional<std::optional<M>> : std::true_type {};

template <class R, class M>
Status read_field(R& out, const Field<R, M>& f, const json& value) {
  if (f.defaulted && value.is_null()) return {};
  out.*(f.member) = TRY(Reader<M>::read(value));
  return {};
}
template <class R, class M>
constexpr bool required(const Field<R, M>& f) {
  return !f.defaulted && !is_optional<M>::value;
}
}  // namespace detail

enum class Form { Object, ObjectOrPositional };

// Reads record R named `type_name` ("User" -> "struct User" in messages). A
// record is an object of named fields; only a record that needs it accepts
// the positional form (an array of its fields in declared order).
template <class R, class... F>
Result<R> read_record_as(Form form, std::string_view type_name, const json& v, const F&... fields) {
  R out{};
  constexpr std::size_t kCount = sizeof...(F);
  if (v.is_array() && form == Form::ObjectOrPositional) {
    // Positional form: the fields in declared order.
    std::size_t index = 0;
    std::string error;
    const bool ok = ([&] {
      if (index >= v.size()) {
        if (detail::required(fields)) {
          error = "invalid length " + std::to_string(v.size()) + ", expected struct " + std::string(type_name) +
                  " with " + std::to_string(kCount) + " elements";
          return false;
        }
        ++index;
        return true;
      }
      auto status = detail::read_field(out, fields, v[index++]);
      if (!status) error = status.error();
      return status.has_value();
    }() && ...);
    if (!ok) return fail(error);
    if (v.size() > kCount) {
      return fail("invalid length " + std::to_string(v.size()) + ", expected struct " + std::string(type_name) +
                  " with " + std::to_string(kCount) + " elements");
    }
    return out;
  }
  if (!v.is_object()) return fail(invalid_type(v, "struct " + std::string(type_name)));
  // Kinds are checked member by member in the object's key order, then the
  // missing required fields in declared order.
  for (const auto& [key, value] : v.items()) {
    std::string error;
    const bool ok = ([&] {
      if (key != fields.key) return true;
      auto status = detail::read_field(out, fields, value);
      if (!status) error = status.error();
      return status.has_value();
    }() && ...);
    if (!ok) return fail(error);
  }
  std::string missing;
  (void)([&] {
    if (detail::required(fields) && !v.contains(fields.key)) {
      missing = "missing field `" + std::string(fields.key) + "`";
      return false;
    }
    return true;
  }() && ...);
  if (!missing.empty()) return fail(missing);
  return out;
}

template <class R, class... F>
Result<R> read_record(std::string_view type_name, const json& v, const F&... fields) {
  return read_record_as<R>(Form::Object, type_name, v, fields...);
}

// Parses text as JSON, refusing an object that repeats a key with
// "duplicate field `{}`" (the form the restaurant network reads) and nesting
// deeper than kMaxDepth.
Result<json> parse_strict(std::string_view text);

// ---- text read with positions ----
// The restaurant network reads some records straight from the request body,
// and a refusal there must say where in the body the fault is, the way the
// waiter app's developers know from serde-style readers ("... at line 1
// column 42"). `parse_located` keeps, for every value, where it stands and,
// for every object, its members in text order with any repeated key kept, so
// that the record reader decides what a repeat means.

// A place in a text: 1-based line and 1-based column of a byte (columns count
// bytes). Line 0 means "not known": values converted from an already parsed
// JSON value carry no position.
struct TextPos {
  std::size_t line = 0;
  std::size_t column = 0;
};

// " at line L column C", or the empty text for an unknown position.
std::string at(TextPos pos);

struct Located;

struct LocatedMember {
  std::string key;
  TextPos key_end;  // the closing quote of the key
  // Held through a vector of one so that the type may be incomplete here.
  std::vector<Located> value_holder;
  const Located& value() const { return value_holder.front(); }
};

struct Located {
  // The value itself for null, booleans, numbers and strings; an empty array
  // or object for containers, so that describe() names their kind.
  json scalar;
  std::vector<LocatedMember> members;  // objects, in text order
  std::vector<Located> elements;       // arrays
  TextPos start;                       // first byte of the value
  TextPos end;                         // last byte of the value
  bool is_object() const { return scalar.is_object(); }
  bool is_array() const { return scalar.is_array(); }
};

// Parses one JSON text (white space around it allowed), keeping positions.
// Syntax errors read like "expected value at line 1 column 7". Nesting deeper
// than kMaxDepth is refused, so a hostile body cannot exhaust the stack.
Result<Located> parse_located(std::string_view text);

// The same tree for a value that is already parsed: members in the value's
// own order, no positions.
Located locate(const json& value);

}  // namespace core::json_read
