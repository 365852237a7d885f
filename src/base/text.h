#pragma once
// Unicode helpers for text that comes from people: trimming by Unicode white
// space, cutting by characters, and repairing bytes that are not UTF-8; and
// the few byte-level helpers (UTF-8 sequences, hex digits, ASCII case) that
// the readers and writers of machine text share.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace base {

// One character read from UTF-8 text.
struct Utf8Char {
  char32_t value = 0;    // meaningful only when ok
  std::size_t size = 1;  // bytes taken: the sequence, or its maximal ill-formed subpart (at least 1)
  bool ok = false;
};
// Reads the character that starts at byte `pos` (< text.size()).
Utf8Char next_utf8(std::string_view text, std::size_t pos);
// Appends a Unicode scalar value as UTF-8.
void append_utf8(std::string& out, char32_t c);

// The value of one hex digit (either case); -1 for any other character.
constexpr int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
// Lower-case hex digits by value; usable where nothing may allocate.
inline constexpr char kHexDigits[] = "0123456789abcdef";
// Bytes as lower-case hex, two digits a byte.
std::string to_hex(std::span<const unsigned char> bytes);

// ASCII letters lower-cased, every other byte kept: for names machines
// compare (header names, media types, file extensions), never for people's
// text.
std::string ascii_lower(std::string_view text);

// True when `text` is well-formed UTF-8.
bool is_utf8(std::string_view text);
// Replaces every maximal ill-formed subsequence with U+FFFD.
std::string utf8_lossy(std::string_view bytes);
// Removes leading and trailing Unicode white space (the White_Space property).
std::string_view trim(std::string_view text);
bool is_blank(std::string_view text);
// The first `max_chars` Unicode scalar values of valid UTF-8 text.
std::string cut_chars(std::string_view text, std::size_t max_chars);
// C0, DEL and C1: the general category Cc. A tab or a line break in a name
// breaks the printed bill's columns and the exported menu file.
bool is_control(char32_t c);
// A character that shows: not white space, not a control character, and not
// one drawn as nothing (a zero-width space, a joiner, a direction mark, a
// variation selector). A name of those alone prints as an empty line.
bool shows(char32_t c);
// Whether any character of `text` shows; bytes that are not UTF-8 show as a
// replacement mark.
bool has_shown_char(std::string_view text);
// The code points from U+0001 up that do not show, as ascending ranges of
// first and last: a pattern of them lets the database judge what shows the
// way this program does.
struct CodeRange {
  char32_t first = 0;
  char32_t last = 0;
};
std::vector<CodeRange> unshown_ranges();
// Full Unicode upper-casing of one code point (ß gives SS), as UTF-8.
std::string to_upper_full(char32_t c);
// Full, language-neutral Unicode lower-casing of a text, context rules
// included (a closing capital sigma gives ς, İ gives i + U+0307). Ill-formed
// UTF-8 is read as U+FFFD.
std::string to_lower_full(std::string_view text);

}  // namespace base
