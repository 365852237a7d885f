#pragma once
// Unicode helpers for text that comes from people: trimming by Unicode white
// space, cutting by characters, and repairing bytes that are not UTF-8.

#include <cstddef>
#include <string>
#include <string_view>

namespace core {

// True when `text` is well-formed UTF-8.
bool is_utf8(std::string_view text);
// Replaces every maximal ill-formed subsequence with U+FFFD.
std::string utf8_lossy(std::string_view bytes);
// Removes leading and trailing Unicode white space (the White_Space property).
std::string_view trim(std::string_view text);
bool is_blank(std::string_view text);
// The first `max_chars` Unicode scalar values of valid UTF-8 text.
std::string cut_chars(std::string_view text, std::size_t max_chars);
// Full Unicode upper-casing of one code point (ß gives SS), as UTF-8.
std::string to_upper_full(char32_t c);
// Full, language-neutral Unicode lower-casing of a text, context rules
// included (a closing capital sigma gives ς, İ gives i + U+0307). Ill-formed
// UTF-8 is read as U+FFFD.
std::string to_lower_full(std::string_view text);

}  // namespace core
