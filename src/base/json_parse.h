#pragma once
// The one door for JSON text that comes from outside the program: a command
// body from the page, a phone's request, a report or a setting read back from
// disk. Copying, writing and reading a parsed value each recurse once per
// level of nesting, so a few kilobytes of brackets could exhaust the stack and
// take the till down; the nesting is refused while the text is parsed, before
// any value that deep exists.
//
// It lives in the base layer because the shells read their command bodies
// through it as well.

#include <nlohmann/json.hpp>

#include <expected>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace core::json_read {

// How deep arrays and objects may nest. No record of ours comes near it.
inline constexpr int kMaxDepth = 128;

// The reason given for nesting past kMaxDepth, in the readers' own words.
inline constexpr std::string_view kTooDeepReason = "recursion limit exceeded";

enum class ParseFault { NotJson, TooDeep, RepeatedKey };

struct ParseError {
  ParseFault fault = ParseFault::NotJson;
  std::string reason;  // the parser's description, or "duplicate field `{}`"
};

// What a key given twice in one object means: the last one wins (a parsed
// command body), or the text is refused (a phone's request).
enum class RepeatedKeys { LastWins, Refused };

namespace detail {
struct TooDeep {};
struct Repeated {
  std::string key;
};
}  // namespace detail

inline std::expected<nlohmann::json, ParseError> parse_json(std::string_view text,
                                                           RepeatedKeys repeated = RepeatedKeys::LastWins) {
  using json = nlohmann::json;
  std::vector<std::set<std::string>> open_objects;
  // `depth` counts the containers already open around the event's value.
  auto callback = [&](int depth, json::parse_event_t event, json& parsed) {
    switch (event) {
      case json::parse_event_t::object_start:
      case json::parse_event_t::array_start:
        if (depth >= kMaxDepth) throw detail::TooDeep{};
        if (event == json::parse_event_t::object_start && repeated == RepeatedKeys::Refused) {
          open_objects.emplace_back();
        }
        break;
      case json::parse_event_t::object_end:
        if (repeated == RepeatedKeys::Refused) open_objects.pop_back();
        break;
      case json::parse_event_t::key:
        if (repeated == RepeatedKeys::Refused) {
          auto key = parsed.get<std::string>();
          if (!open_objects.back().insert(key).second) throw detail::Repeated{std::move(key)};
        }
        break;
      default: break;
    }
    return true;
  };
  try {
    return json::parse(text.begin(), text.end(), callback);
  } catch (const detail::TooDeep&) {
    return std::unexpected(ParseError{ParseFault::TooDeep, std::string(kTooDeepReason)});
  } catch (const detail::Repeated& r) {
    return std::unexpected(ParseError{ParseFault::RepeatedKey, "duplicate field `" + r.key + "`"});
  } catch (const json::exception& e) {
    return std::unexpected(ParseError{ParseFault::NotJson, e.what()});
  }
}

}  // namespace core::json_read
