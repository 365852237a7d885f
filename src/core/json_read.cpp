#include "core/json_read.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "base/json_write.h"
#include "base/text.h"

namespace core::json_read {

std::string describe(const json& value) {
  switch (value.type()) {
    case json::value_t::null: return "null";
    case json::value_t::boolean: return fmt::format("boolean `{}`", value.get<bool>() ? "true" : "false");
    case json::value_t::number_integer:
    case json::value_t::number_unsigned: return fmt::format("integer `{}`", write_json(value));
    case json::value_t::number_float: return fmt::format("floating point `{}`", write_json(value));
    case json::value_t::string: return fmt::format("string {}", write_json(value));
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
  return fail(fmt::format("invalid value: integer `{}`, expected u16", write_json(v)));
}

Result<TextMap> Reader<TextMap>::read(const json& v) {
  if (!v.is_object()) return fail(invalid_type(v, "a map"));
  TextMap out;
  for (const auto& [key, value] : v.items()) out.emplace(key, TRY(Reader<std::string>::read(value)));
  return out;
}

Result<json> parse_strict(std::string_view text) {
  auto parsed = parse_json(text, RepeatedKeys::Refused);
  if (!parsed) return fail(std::move(parsed).error().reason);
  return std::move(*parsed);
}

}  // namespace core::json_read

// ---- text read with positions ----

namespace core::json_read {

std::string at(TextPos pos) {
  if (pos.line == 0) return {};
  return fmt::format(" at line {} column {}", pos.line, pos.column);
}

namespace {

class LocatingParser {
 public:
  explicit LocatingParser(std::string_view text) : text_(text) {}

  Result<Located> document() {
    skip_space();
    auto value = TRY(value_at(0));
    skip_space();
    if (i_ < text_.size()) return error("trailing characters", i_);
    return value;
  }

 private:
  // Newlines can only stand in white space (a raw one inside a string is
  // refused), so the line count is kept up to date there alone.
  void skip_space() {
    while (i_ < text_.size()) {
      const char c = text_[i_];
      if (c == '\n') {
        ++line_;
        line_start_ = i_ + 1;
      } else if (c != ' ' && c != '\t' && c != '\r') {
        return;
      }
      ++i_;
    }
  }

  TextPos pos(std::size_t index) const { return TextPos{line_, index - line_start_ + 1}; }

  std::unexpected<Error> error(std::string_view message, std::size_t index) const {
    return fail(std::string(message) + at(pos(index)));
  }
  // At the end of the text the fault is reported at its last byte.
  std::unexpected<Error> eof_error(std::string_view message) const {
    if (text_.empty()) return fail(std::string(message) + at(TextPos{1, 0}));
    return error(message, std::max(text_.size() - 1, line_start_));
  }

  bool at_end() const { return i_ >= text_.size(); }

  Result<Located> value_at(int depth) {
    if (at_end()) return eof_error("EOF while parsing a value");
    switch (text_[i_]) {
      case '{': return object(depth);
      case '[': return array(depth);
      case '"': {
        Located out;
        out.start = pos(i_);
        out.scalar = TRY(string());
        out.end = pos(i_ - 1);
        return out;
      }
      case 't': return literal("true", json(true));
      case 'f': return literal("false", json(false));
      case 'n': return literal("null", json(nullptr));
      default: break;
    }
    const char c = text_[i_];
    if (c == '-' || (c >= '0' && c <= '9')) return number();
    return error("expected value", i_);
  }

  Result<Located> literal(std::string_view word, json value) {
    if (text_.substr(i_, word.size()) != word) return error("expected ident", i_);
    Located out;
    out.start = pos(i_);
    i_ += word.size();
    out.end = pos(i_ - 1);
    out.scalar = std::move(value);
    return out;
  }

  Result<Located> number() {
    const std::size_t begin = i_;
    auto digits = [&] {
      const std::size_t from = i_;
      while (!at_end() && text_[i_] >= '0' && text_[i_] <= '9') ++i_;
      return i_ - from;
    };
    if (text_[i_] == '-') ++i_;
    if (at_end()) return eof_error("EOF while parsing a value");
    if (text_[i_] == '0') {
      ++i_;
      if (!at_end() && text_[i_] >= '0' && text_[i_] <= '9') return error("invalid number", i_);
    } else if (digits() == 0) {
      return error("invalid number", i_);
    }
    bool is_float = false;
    if (!at_end() && text_[i_] == '.') {
      ++i_;
      is_float = true;
      if (digits() == 0) return at_end() ? eof_error("EOF while parsing a value") : error("invalid number", i_);
    }
    if (!at_end() && (text_[i_] == 'e' || text_[i_] == 'E')) {
      ++i_;
      is_float = true;
      if (!at_end() && (text_[i_] == '+' || text_[i_] == '-')) ++i_;
      if (digits() == 0) return at_end() ? eof_error("EOF while parsing a value") : error("invalid number", i_);
    }
    const std::string token(text_.substr(begin, i_ - begin));
    Located out;
    out.start = pos(begin);
    out.end = pos(i_ - 1);
    if (!is_float) {
      // Whole numbers keep their exact value as far as 64 bits reach; beyond
      // that they become reals, as the parsed form of the desktop path does.
      if (token[0] == '-') {
        std::int64_t v = 0;
        auto [ptr, ec] = std::from_chars(token.data(), token.data() + token.size(), v);
        if (ec == std::errc() && ptr == token.data() + token.size()) {
          out.scalar = v;
          return out;
        }
      } else {
        std::uint64_t v = 0;
        auto [ptr, ec] = std::from_chars(token.data(), token.data() + token.size(), v);
        if (ec == std::errc() && ptr == token.data() + token.size()) {
          out.scalar = v;
          return out;
        }
      }
    }
    const double v = std::strtod(token.c_str(), nullptr);
    if (!std::isfinite(v)) return error("number out of range", begin);
    out.scalar = v;
    return out;
  }

  // Reads the four hex digits after "\u"; i_ stands on the first of them.
  Result<std::uint32_t> hex4() {
    std::uint32_t v = 0;
    for (int k = 0; k < 4; ++k) {
      if (at_end()) return eof_error("EOF while parsing a string");
      const int d = hex_value(text_[i_]);
      if (d < 0) return error("invalid escape", i_);
      v = v * 16 + static_cast<std::uint32_t>(d);
      ++i_;
    }
    return v;
  }

  // i_ stands on the opening quote; ends after the closing one.
  Result<std::string> string() {
    const std::size_t open = i_++;
    std::string out;
    while (true) {
      if (at_end()) return eof_error("EOF while parsing a string");
      const char c = text_[i_];
      if (c == '"') {
        ++i_;
        break;
      }
      if (static_cast<unsigned char>(c) < 0x20) {
        return error("control character (\\u0000-\\u001F) found while parsing a string", i_);
      }
      if (c != '\\') {
        out += c;
        ++i_;
        continue;
      }
      ++i_;
      if (at_end()) return eof_error("EOF while parsing a string");
      const char e = text_[i_++];
      switch (e) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
          std::uint32_t cp = TRY(hex4());
          if (cp >= 0xDC00 && cp <= 0xDFFF) return error("lone trailing surrogate in hex escape", i_ - 1);
          if (cp >= 0xD800 && cp <= 0xDBFF) {
            if (text_.substr(i_, 2) != "\\u") return error("lone leading surrogate in hex escape", i_ - 1);
            i_ += 2;
            const std::uint32_t low = TRY(hex4());
            if (low < 0xDC00 || low > 0xDFFF) return error("lone leading surrogate in hex escape", i_ - 1);
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
          }
          append_utf8(out, static_cast<char32_t>(cp));
          break;
        }
        default: return error("invalid escape", i_ - 1);
      }
    }
    if (!core::is_utf8(out)) return error("invalid unicode code point", open);
    return out;
  }

  Result<Located> object(int depth) {
    if (depth >= kMaxDepth) return error(kTooDeepReason, i_);
    Located out;
    out.scalar = json::object();
    out.start = pos(i_);
    ++i_;
    skip_space();
    if (!at_end() && text_[i_] == '}') {
      out.end = pos(i_++);
      return out;
    }
    while (true) {
      skip_space();
      if (at_end()) return eof_error("EOF while parsing an object");
      if (text_[i_] != '"') return error("key must be a string", i_);
      LocatedMember member;
      member.key = TRY(string());
      member.key_end = pos(i_ - 1);
      skip_space();
      if (at_end()) return eof_error("EOF while parsing an object");
      if (text_[i_] != ':') return error("expected `:`", i_);
      ++i_;
      skip_space();
      member.value_holder.push_back(TRY(value_at(depth + 1)));
      out.members.push_back(std::move(member));
      skip_space();
      if (at_end()) return eof_error("EOF while parsing an object");
      if (text_[i_] == ',') {
        ++i_;
        skip_space();
        if (!at_end() && text_[i_] == '}') return error("trailing comma", i_);
        continue;
      }
      if (text_[i_] == '}') {
        out.end = pos(i_++);
        return out;
      }
      return error("expected `,` or `}`", i_);
    }
  }

  Result<Located> array(int depth) {
    if (depth >= kMaxDepth) return error(kTooDeepReason, i_);
    Located out;
    out.scalar = json::array();
    out.start = pos(i_);
    ++i_;
    skip_space();
    if (!at_end() && text_[i_] == ']') {
      out.end = pos(i_++);
      return out;
    }
    while (true) {
      skip_space();
      out.elements.push_back(TRY(value_at(depth + 1)));
      skip_space();
      if (at_end()) return eof_error("EOF while parsing a list");
      if (text_[i_] == ',') {
        ++i_;
        skip_space();
        if (!at_end() && text_[i_] == ']') return error("trailing comma", i_);
        continue;
      }
      if (text_[i_] == ']') {
        out.end = pos(i_++);
        return out;
      }
      return error("expected `,` or `]`", i_);
    }
  }

  std::string_view text_;
  std::size_t i_ = 0;
  std::size_t line_ = 1;
  std::size_t line_start_ = 0;
};

}  // namespace

Result<Located> parse_located(std::string_view text) { return LocatingParser(text).document(); }

Located locate(const json& value) {
  Located out;
  if (value.is_object()) {
    out.scalar = json::object();
    for (const auto& [key, member] : value.items()) {
      LocatedMember m;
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
