#pragma once
// The one door for JSON text that comes from outside the program: a command
// body from the page, a phone's request, a report or a setting read back from
// disk. Copying, writing and reading a parsed value each recurse once per
// level of nesting, so a few kilobytes of brackets could exhaust the stack and
// take the till down; the nesting is refused while the text is parsed, before
// any value that deep exists.
//
// One parser reads every such text. It gives either a plain value
// (parse_json) or a tree that keeps where each value stands (parse_located),
// so that a refusal of a phone's request can say where in the body the fault
// is, the way the waiter app's developers know from serde-style readers
// ("missing field `price` at line 1 column 59").
//
// It lives in the base layer because the shells read their command bodies
// through it as well.

#include <nlohmann/json.hpp>

#include <cstddef>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace base::json_read {

// How deep arrays and objects may nest. No record of ours comes near it.
inline constexpr int kMaxDepth = 128;

// The reason given for nesting past kMaxDepth, in the readers' own words.
inline constexpr std::string_view kTooDeepReason = "recursion limit exceeded";

enum class ParseFault { NotJson, TooDeep, RepeatedKey };

struct ParseError {
  ParseFault fault = ParseFault::NotJson;
  // What is wrong and where ("expected value at line 1 column 7"); for
  // nesting too deep kTooDeepReason, for a repeat "duplicate field `{}`".
  std::string reason;
};

// What a key given twice in one object means: the last one wins (a parsed
// command body), or the text is refused (a phone's request).
enum class RepeatedKeys { LastWins, Refused };

// Parses one JSON text (white space around it allowed, and a byte order mark
// before it).
std::expected<nlohmann::json, ParseError> parse_json(std::string_view text,
                                                     RepeatedKeys repeated = RepeatedKeys::LastWins);

// ---- text read with positions ----
// The restaurant network reads some records straight from the request body,
// and a refusal there must say where in the body the fault is. `parse_located`
// keeps, for every value, where it stands and, for every object, its members
// in text order with any repeated key kept, so that the record reader decides
// what a repeat means.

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
  nlohmann::json scalar;
  std::vector<LocatedMember> members;  // objects, in text order
  std::vector<Located> elements;       // arrays
  TextPos start;                       // first byte of the value
  TextPos end;                         // last byte of the value
  bool is_object() const { return scalar.is_object(); }
  bool is_array() const { return scalar.is_array(); }
};

// Parses one JSON text (white space around it allowed), keeping positions.
// Syntax errors read like "expected value at line 1 column 7", as does
// nesting deeper than kMaxDepth; every failure is of the kind Input.
Result<Located> parse_located(std::string_view text);

}  // namespace base::json_read
