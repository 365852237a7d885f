#pragma once
// One typed reader for command arguments and records. It checks JSON kinds
// strictly (an integer must be written as one: 7.0 and "7" are refused) and
// describes a mismatch the way the page's developers know from serde-style
// readers: "invalid type: string \"7\", expected i64", "missing field `name`".
//
// Records are described once as a table of their keys (core/record.h). The
// Reader of a record reads a parsed value through read_at, over the
// positioned tree below, so a request body's text and a parsed value are read
// by the same rules.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "base/json_parse.h"

namespace core::json_read {

using nlohmann::json;

// What a reader refuses is a fault of the value it was given: every failure
// raised here is of the kind Input. Errors from elsewhere pass on unchanged.
inline std::unexpected<base::Error> fail(std::string text) { return base::input_error(std::move(text)); }
inline std::unexpected<base::Error> fail(base::Error error) { return base::fail(std::move(error)); }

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
base::Result<T> read(const json& value) {
  return Reader<T>::read(value);
}

template <>
struct Reader<std::int64_t> {
  static base::Result<std::int64_t> read(const json& v);
};
template <>
struct Reader<double> {
  static base::Result<double> read(const json& v);
};
template <>
struct Reader<bool> {
  static base::Result<bool> read(const json& v);
};
template <>
struct Reader<std::string> {
  static base::Result<std::string> read(const json& v);
};
template <>
struct Reader<Port> {
  static base::Result<Port> read(const json& v);
};
template <>
struct Reader<AnyJson> {
  static base::Result<AnyJson> read(const json& v) { return AnyJson{v}; }
};
template <>
struct Reader<TextMap> {
  static base::Result<TextMap> read(const json& v);
};
template <class T>
struct Reader<std::optional<T>> {
  static base::Result<std::optional<T>> read(const json& v) {
    if (v.is_null()) return std::optional<T>{};
    return std::optional<T>(TRY(Reader<T>::read(v)));
  }
};
template <class T>
struct Reader<std::vector<T>> {
  static base::Result<std::vector<T>> read(const json& v) {
    if (!v.is_array()) return fail(invalid_type(v, "a sequence"));
    std::vector<T> out;
    out.reserve(v.size());
    for (const auto& element : v) out.push_back(TRY(Reader<T>::read(element)));
    return out;
  }
};

namespace detail {
template <class M>
struct is_optional : std::false_type {};
template <class M>
struct is_optional<std::optional<M>> : std::true_type {};
}  // namespace detail

// Parses text as JSON, refusing an object that repeats a key with
// "duplicate field `{}`" (the form the restaurant network reads) and nesting
// deeper than kMaxDepth.
base::Result<json> parse_strict(std::string_view text);

// ---- text read with positions ----
// parse_located (base/json_parse.h) keeps where each value of a text stands.

// The same tree for a value that is already parsed: members in the value's
// own order, no positions.
base::json_read::Located locate(const json& value);

// The Reader of a record described by a table (core/record.h): the record
// defines read_at beside its table, and a parsed value is read through it.
//   template <> struct Reader<Area> : RecordReader<Area> {
//     static Result<Area> read_at(const Located& v);
//   };
template <class R>
struct RecordReader {
  static base::Result<R> read(const json& v) { return Reader<R>::read_at(locate(v)); }
};

}  // namespace core::json_read
