/*
 * Reads JSON text in a single forward pass and hands what it finds to a builder, so one grammar
 * yields either a plain value or a tree with positions. value_at chooses a reader by the first
 * byte, and object and array call it again one level deeper. The readers share the cursor i_ and
 * on success leave it just past what they took. The first fault ends the parse: it travels up
 * through PARSE_TRY as a Fault, which parse_json and parse_located turn into their own error
 * types.
 */
#include "base/json_parse.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <utility>

#include "base/text.h"

namespace base::json_read {

std::string at(TextPos pos) {
  if (pos.line == 0) return {};
  return " at line " + std::to_string(pos.line) + " column " + std::to_string(pos.column);
}

namespace {

using nlohmann::json;

// What stopped the parse: the message, and where unless it names no place.
struct Fault {
  ParseFault fault = ParseFault::NotJson;
  std::string message;
  std::optional<TextPos> pos;
};

template <class T>
using Parsed = std::expected<T, Fault>;

// A statement expression: its last line is the value of the whole, while the return inside it
// leaves the method that uses the macro. Only the Fault is passed on, so a method returning one
// Parsed type can hand up the failure of another, as value_at does for string.
#define PARSE_TRY(...)                                                                    \
  ({                                                                                      \
    auto&& parse_try_result_ = (__VA_ARGS__);                                             \
    if (!parse_try_result_) return std::unexpected(std::move(parse_try_result_).error()); \
    std::move(parse_try_result_).value();                                                 \
  })

// Builds the positioned tree of parse_located.
struct LocatedBuilder {
  using Value = Located;
  static Located scalar(json value, TextPos start, TextPos end) {
    Located out;
    out.scalar = std::move(value);
    out.start = start;
    out.end = end;
    return out;
  }
  static Located open(json kind, TextPos start) {
    Located out;
    out.scalar = std::move(kind);
    out.start = start;
    return out;
  }
  // Every member is kept, repeats included: the record reader judges them.
  static Parsed<void> key(const Located&, const std::string&) { return {}; }
  static void member(Located& object, std::string key, TextPos key_end, Located value) {
    LocatedMember member;
    member.key = std::move(key);
    member.key_end = key_end;
    // Exactly one element goes in, since LocatedMember::value reads the front without a check.
    member.value_holder.push_back(std::move(value));
    object.members.push_back(std::move(member));
  }
  static void element(Located& array, Located value) { array.elements.push_back(std::move(value)); }
  static void close(Located& container, TextPos end) { container.end = end; }
};

// Builds a plain value for parse_json.
struct JsonBuilder {
  using Value = json;
  RepeatedKeys repeated = RepeatedKeys::LastWins;
  static json scalar(json value, TextPos, TextPos) { return value; }
  static json open(json kind, TextPos) { return kind; }
  // A repeat is refused as its key is read, before its value.
  Parsed<void> key(const json& object, const std::string& key) const {
    if (repeated == RepeatedKeys::Refused && object.contains(key)) {
      return std::unexpected(Fault{ParseFault::RepeatedKey, "duplicate field `" + key + "`", std::nullopt});
    }
    return {};
  }
  // Assigning through operator[] replaces an earlier value of the same key, which is how LastWins
  // comes about: {"a":1,"a":2} gives {"a":2}.
  static void member(json& object, std::string key, TextPos, json value) { object[std::move(key)] = std::move(value); }
  static void element(json& array, json value) { array.push_back(std::move(value)); }
  static void close(json&, TextPos) {}
};

// One parser serves one text, as the cursor and the line count are not reset. It views the text
// without owning it, so the text must outlive the parser.
template <class Builder>
class Parser {
  using Value = typename Builder::Value;

 public:
  Parser(std::string_view text, Builder builder) : text_(text), builder_(std::move(builder)) {}

  // Takes exactly one value with white space around it. For "1 2" the value ends after the 1 and
  // the 2 is reported as trailing characters at column 3.
  Parsed<Value> document() {
    skip_space();
    auto value = PARSE_TRY(value_at(0));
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
        // The next line starts after the break, so its first byte gets column 1.
        line_start_ = i_ + 1;
      } else if (c != ' ' && c != '\t' && c != '\r') {
        return;
      }
      ++i_;
    }
  }

  TextPos pos(std::size_t index) const { return TextPos{line_, index - line_start_ + 1}; }

  std::unexpected<Fault> error(std::string_view message, std::size_t index,
                               ParseFault fault = ParseFault::NotJson) const {
    return std::unexpected(Fault{fault, std::string(message), pos(index)});
  }
  // At the end of the text the fault is reported at its last byte.
  std::unexpected<Fault> eof_error(std::string_view message) const {
    if (text_.empty()) return std::unexpected(Fault{ParseFault::NotJson, std::string(message), TextPos{1, 0}});
    return error(message, std::max(text_.size() - 1, line_start_));
  }

  bool at_end() const { return i_ >= text_.size(); }

  // Expects white space to be skipped already. `depth` is the number of containers around this
  // value, 0 for the outermost.
  Parsed<Value> value_at(int depth) {
    if (at_end()) return eof_error("EOF while parsing a value");
    switch (text_[i_]) {
      case '{': return object(depth);
      case '[': return array(depth);
      case '"': {
        const TextPos start = pos(i_);
        auto text = PARSE_TRY(string());
        return builder_.scalar(json(std::move(text)), start, pos(i_ - 1));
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

  Parsed<Value> literal(std::string_view word, json value) {
    // substr cuts the word short at the end of the text, so "tru" merely compares unequal. Letters
    // after a full word are left for the caller: "truex" fails there on the x.
    if (text_.substr(i_, word.size()) != word) return error("expected ident", i_);
    const TextPos start = pos(i_);
    i_ += word.size();
    return builder_.scalar(std::move(value), start, pos(i_ - 1));
  }

  Parsed<Value> number() {
    const std::size_t begin = i_;
    auto digits = [&] {
      const std::size_t from = i_;
      while (!at_end() && text_[i_] >= '0' && text_[i_] <= '9') ++i_;
      return i_ - from;
    };
    if (text_[i_] == '-') ++i_;
    if (at_end()) return eof_error("EOF while parsing a value");
    // A leading zero must stand alone before any fraction or exponent: "0.5" goes on, "01" is
    // refused at the 1.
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
      // A point needs a digit after it: "1." is told as the end of the text, "1.x" as an invalid
      // number at the x.
      if (digits() == 0) return at_end() ? eof_error("EOF while parsing a value") : error("invalid number", i_);
    }
    if (!at_end() && (text_[i_] == 'e' || text_[i_] == 'E')) {
      ++i_;
      is_float = true;
      if (!at_end() && (text_[i_] == '+' || text_[i_] == '-')) ++i_;
      if (digits() == 0) return at_end() ? eof_error("EOF while parsing a value") : error("invalid number", i_);
    }
    const std::string_view token = text_.substr(begin, i_ - begin);
    const TextPos start = pos(begin);
    const TextPos end = pos(i_ - 1);
    // A fraction or exponent makes a real even of a whole amount, so "1.0" and "1e2" skip this
    // branch.
    if (!is_float) {
      // Whole numbers keep their exact value as far as 64 bits reach; beyond
      // that they become reals.
      const char* first = token.data();
      const char* last = token.data() + token.size();
      if (token[0] == '-') {
        std::int64_t v = 0;
        auto [ptr, ec] = std::from_chars(first, last, v);
        if (ec == std::errc() && ptr == last) return builder_.scalar(json(v), start, end);
      } else {
        // Without a sign the unsigned type is used, which reaches 18446744073709551615; one more
        // makes from_chars report a range error, and the token falls through to strtod.
        std::uint64_t v = 0;
        auto [ptr, ec] = std::from_chars(first, last, v);
        if (ec == std::errc() && ptr == last) return builder_.scalar(json(v), start, end);
      }
    }
    // strtod needs a closing null byte, which a view into the text lacks, so the token is copied
    // first.
    const double v = std::strtod(std::string(token).c_str(), nullptr);
    // A number too large for a double comes back as infinity: "1e400" is refused here, at its
    // first byte.
    if (!std::isfinite(v)) return error("number out of range", begin);
    return builder_.scalar(json(v), start, end);
  }

  // Reads the four hex digits after "\u"; i_ stands on the first of them.
  Parsed<std::uint32_t> hex4() {
    std::uint32_t v = 0;
    for (int k = 0; k < 4; ++k) {
      if (at_end()) return eof_error("EOF while parsing a string");
      const int d = hex_value(text_[i_]);
      if (d < 0) return error("invalid escape", i_);
      // Each digit shifts the earlier ones up by four bits: "00e9" runs through 0, 0, 14 and 233.
      v = v * 16 + static_cast<std::uint32_t>(d);
      ++i_;
    }
    return v;
  }

  // i_ stands on the opening quote; ends after the closing one.
  Parsed<std::string> string() {
    // The opening quote's index is kept to place the encoding fault found at the end.
    const std::size_t open = i_++;
    std::string out;
    while (true) {
      // The plain run up to the next quote, backslash or control character
      // is taken whole.
      std::size_t run = i_;
      while (run < text_.size()) {
        const char c = text_[run];
        // Where char is signed, bytes from 0x80 up are negative and would pass for control
        // characters without the cast.
        if (c == '"' || c == '\\' || static_cast<unsigned char>(c) < 0x20) break;
        ++run;
      }
      out.append(text_.data() + i_, run - i_);
      i_ = run;
      if (at_end()) return eof_error("EOF while parsing a string");
      const char c = text_[i_];
      if (c == '"') {
        ++i_;
        break;
      }
      if (c != '\\') return error("control character (\\u0000-\\u001F) found while parsing a string", i_);
      ++i_;
      if (at_end()) return eof_error("EOF while parsing a string");
      // The cursor moves past the escape letter here, so hex4 starts on its first digit and the
      // default case steps back one to point at the letter.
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
          std::uint32_t cp = PARSE_TRY(hex4());
          // A trailing half may only follow a leading one, and the pair is read together below, so
          // one met here stands alone.
          if (cp >= 0xDC00 && cp <= 0xDFFF) return error("lone trailing surrogate in hex escape", i_ - 1);
          if (cp >= 0xD800 && cp <= 0xDBFF) {
            if (text_.substr(i_, 2) != "\\u") return error("lone leading surrogate in hex escape", i_ - 1);
            i_ += 2;
            const std::uint32_t low = PARSE_TRY(hex4());
            if (low < 0xDC00 || low > 0xDFFF) return error("lone leading surrogate in hex escape", i_ - 1);
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
          }
          append_utf8(out, static_cast<char32_t>(cp));
          break;
        }
        default: return error("invalid escape", i_ - 1);
      }
    }
    // Raw bytes were copied without a look at their encoding, so the finished string is checked
    // once. Which byte is bad is not known by then, hence the place of the opening quote.
    if (!base::is_utf8(out)) return error("invalid unicode code point", open);
    return out;
  }

  Parsed<Value> object(int depth) {
    // Checked before anything is built or descended into. The outermost container has depth 0, so
    // 128 levels pass and the 129th is refused at its opening brace.
    if (depth >= kMaxDepth) return error(kTooDeepReason, i_, ParseFault::TooDeep);
    Value out = builder_.open(json::object(), pos(i_));
    ++i_;
    skip_space();
    // The empty object is settled before the loop, which insists on a key in each round.
    if (!at_end() && text_[i_] == '}') {
      builder_.close(out, pos(i_++));
      return out;
    }
    while (true) {
      skip_space();
      if (at_end()) return eof_error("EOF while parsing an object");
      if (text_[i_] != '"') return error("key must be a string", i_);
      std::string key = PARSE_TRY(string());
      // Taken before white space is skipped, because a line break after the key would change the
      // line that pos counts from.
      const TextPos key_end = pos(i_ - 1);
      PARSE_TRY(builder_.key(out, key));
      skip_space();
      if (at_end()) return eof_error("EOF while parsing an object");
      if (text_[i_] != ':') return error("expected `:`", i_);
      ++i_;
      skip_space();
      // A fault in the value returns from inside the argument list, so no member is added for it.
      builder_.member(out, std::move(key), key_end, PARSE_TRY(value_at(depth + 1)));
      skip_space();
      if (at_end()) return eof_error("EOF while parsing an object");
      if (text_[i_] == ',') {
        ++i_;
        skip_space();
        // Caught here to name the real mistake; the next round would call it a key that must be a
        // string.
        if (!at_end() && text_[i_] == '}') return error("trailing comma", i_);
        continue;
      }
      if (text_[i_] == '}') {
        builder_.close(out, pos(i_++));
        return out;
      }
      return error("expected `,` or `}`", i_);
    }
  }

  Parsed<Value> array(int depth) {
    // Arrays and objects share one depth count, so a mix of the two meets the same limit.
    if (depth >= kMaxDepth) return error(kTooDeepReason, i_, ParseFault::TooDeep);
    Value out = builder_.open(json::array(), pos(i_));
    ++i_;
    skip_space();
    if (!at_end() && text_[i_] == ']') {
      builder_.close(out, pos(i_++));
      return out;
    }
    while (true) {
      skip_space();
      builder_.element(out, PARSE_TRY(value_at(depth + 1)));
      skip_space();
      if (at_end()) return eof_error("EOF while parsing a list");
      if (text_[i_] == ',') {
        ++i_;
        skip_space();
        // "[1,]" is refused at column 4, where the bracket stands, instead of as a missing value.
        if (!at_end() && text_[i_] == ']') return error("trailing comma", i_);
        continue;
      }
      if (text_[i_] == ']') {
        builder_.close(out, pos(i_++));
        return out;
      }
      return error("expected `,` or `]`", i_);
    }
  }

  std::string_view text_;
  Builder builder_;
  // Index of the next unread byte; it equals the text's size at the end.
  std::size_t i_ = 0;
  std::size_t line_ = 1;
  std::size_t line_start_ = 0;
};

#undef PARSE_TRY

}  // namespace

std::expected<nlohmann::json, ParseError> parse_json(std::string_view text, RepeatedKeys repeated) {
  // A byte order mark before the text is passed over, as text saved by some
  // editors starts with one.
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  // Cut off before the parser sees the text, so column 1 is the first byte after the mark.
  if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
  auto parsed = Parser<JsonBuilder>(text, JsonBuilder{repeated}).document();
  if (parsed) return std::move(*parsed);
  auto fault = std::move(parsed).error();
  // Too deep and repeated keys are told in the same words wherever they stand.
  std::string reason =
      fault.fault == ParseFault::NotJson && fault.pos ? fault.message + at(*fault.pos) : std::move(fault.message);
  return std::unexpected(ParseError{fault.fault, std::move(reason)});
}

// No byte order mark is passed over here: one would be refused as "expected value" at column 1.
// Unlike in parse_json, nesting too deep is told with its place.
Result<Located> parse_located(std::string_view text) {
  auto parsed = Parser<LocatedBuilder>(text, LocatedBuilder{}).document();
  if (parsed) return std::move(*parsed);
  const auto& fault = parsed.error();
  return input_error(fault.message + (fault.pos ? at(*fault.pos) : std::string()));
}

}  // namespace base::json_read
