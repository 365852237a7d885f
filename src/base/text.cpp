/*
 * The UTF-8 helpers here share one decoder: each loop hands decode() a position below the text's
 * size and moves on by the length it returns, which is at least 1 even for bad bytes, so the loops
 * end on any input. They differ in what a bad piece means: is_utf8() fails, trim() stops there,
 * utf8_lossy() and to_lower_full() put U+FFFD, and cut_chars() counts it as one character. ICU's
 * case mapping works in UTF-16, so the two case functions convert to it and come back through
 * append_utf8().
 */
#include "base/text.h"

#include <unicode/uchar.h>
#include <unicode/uset.h>
#include <unicode/ustring.h>

namespace base {

namespace {

// Decodes one scalar value at `pos`; returns the length of the valid sequence, or
// the length of the maximal ill-formed subpart (at least 1) with ok = false.
std::size_t decode(std::string_view s, std::size_t pos, char32_t& out, bool& ok) {
  // The byte is read without a bounds check: `pos` must be below the size.
  const auto b0 = static_cast<unsigned char>(s[pos]);
  ok = false;
  if (b0 < 0x80) {
    out = b0;
    ok = true;
    return 1;
  }
  std::size_t need;
  // The range allowed for the second byte, narrowed below for four lead bytes: after E0 and F0 a
  // lower byte would be an overlong form, after ED a higher one a surrogate, and after F4 a higher
  // one a value past U+10FFFF.
  unsigned char lo = 0x80, hi = 0xBF;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 1;
    out = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    need = 2;
    out = b0 & 0x0F;
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 3;
    out = b0 & 0x07;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
  } else {
    // A continuation byte, C0, C1 or F5 and up cannot start a sequence. `out` stays unset here, so
    // a caller must look at `ok` before the value.
    return 1;
  }
  std::size_t i = 1;
  for (; i <= need; ++i) {
    if (pos + i >= s.size()) return i;
    const auto b = static_cast<unsigned char>(s[pos + i]);
    // The offending byte is not counted, so the caller reads it again as a possible start: E0 A4
    // 41 returns 2, and the 41 is then decoded as "A".
    if (i == 1 ? (b < lo || b > hi) : (b < 0x80 || b > 0xBF)) return i;
    // Each continuation byte adds six bits: C3 A9 starts as 3, then 3 * 64 + 0x29 gives U+00E9.
    out = (out << 6) | (b & 0x3F);
  }
  ok = true;
  return i;
}

}  // namespace

Utf8Char next_utf8(std::string_view text, std::size_t pos) {
  Utf8Char out;
  out.size = decode(text, pos, out.value, out.ok);
  return out;
}

void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::string to_hex(std::span<const unsigned char> bytes) {
  std::string out;
  out.reserve(bytes.size() * 2);
  for (const unsigned char b : bytes) {
    out += kHexDigits[b >> 4];
    out += kHexDigits[b & 0x0F];
  }
  return out;
}

std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

bool is_utf8(std::string_view text) {
  for (std::size_t pos = 0; pos < text.size();) {
    char32_t c;
    bool ok;
    pos += decode(text, pos, c, ok);
    if (!ok) return false;
  }
  return true;
}

std::string utf8_lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t pos = 0; pos < bytes.size();) {
    char32_t c;
    bool ok;
    const std::size_t n = decode(bytes, pos, c, ok);
    if (ok) {
      // The original bytes are copied rather than encoded again, so valid text comes out
      // unchanged.
      out.append(bytes.substr(pos, n));
    } else {
      out += "\xEF\xBF\xBD";
    }
    pos += n;
  }
  return out;
}

std::string_view trim(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    char32_t c;
    bool ok;
    const std::size_t n = decode(text, begin, c, ok);
    if (!ok || !u_isUWhiteSpace(static_cast<UChar32>(c))) break;
    begin += n;
  }
  std::size_t end = text.size();
  while (end > begin) {
    // Step back to the start of the last character.
    std::size_t start = end - 1;
    while (start > begin && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
    char32_t c;
    bool ok;
    const std::size_t n = decode(text, start, c, ok);
    // The size check catches stray continuation bytes after a whole character: for a space
    // followed by 80, the step back lands on the space, which decodes to one byte and does not
    // reach `end`, so nothing is cut.
    if (!ok || start + n != end || !u_isUWhiteSpace(static_cast<UChar32>(c))) break;
    end = start;
  }
  return text.substr(begin, end - begin);
}

bool is_blank(std::string_view text) { return trim(text).empty(); }

std::string cut_chars(std::string_view text, std::size_t max_chars) {
  std::size_t pos = 0;
  for (std::size_t count = 0; pos < text.size() && count < max_chars; ++count) {
    char32_t c;
    bool ok;
    // The position moves by whole decoded pieces only, so a cut never lands inside a valid
    // sequence.
    pos += decode(text, pos, c, ok);
  }
  return std::string(text.substr(0, pos));
}

bool is_control(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

bool shows(char32_t c) {
  const auto u = static_cast<UChar32>(c);
  return !is_control(c) && !u_isUWhiteSpace(u) && !u_hasBinaryProperty(u, UCHAR_DEFAULT_IGNORABLE_CODE_POINT);
}

bool has_shown_char(std::string_view text) {
  for (std::size_t pos = 0; pos < text.size();) {
    char32_t c;
    bool ok;
    pos += decode(text, pos, c, ok);
    // An ill-formed piece counts as shown, and the test of `ok` comes first because `c` may be
    // unset.
    if (!ok || shows(c)) return true;
  }
  return false;
}

std::vector<CodeRange> unshown_ranges() {
  // The same three sets shows() asks one character at a time.
  UErrorCode status = U_ZERO_ERROR;
  USet* unshown = uset_openEmpty();
  uset_addRange(unshown, 0x01, 0x1F);
  uset_addRange(unshown, 0x7F, 0x9F);
  for (const UProperty property : {UCHAR_WHITE_SPACE, UCHAR_DEFAULT_IGNORABLE_CODE_POINT}) {
    USet* set = uset_openEmpty();
    // This call replaces what the set held, so each property gets a set of its own that is then
    // merged into `unshown`.
    uset_applyIntPropertyValue(set, property, 1, &status);
    uset_addAll(unshown, set);
    uset_close(set);
  }
  uset_remove(unshown, 0);
  std::vector<CodeRange> ranges;
  // If either property lookup failed the result is empty, not a partial list; a caller has to
  // treat an empty vector as failure.
  const int32_t count = U_FAILURE(status) ? 0 : uset_getItemCount(unshown);
  for (int32_t i = 0; i < count; ++i) {
    UChar32 first = 0;
    UChar32 last = 0;
    uset_getItem(unshown, i, &first, &last, nullptr, 0, &status);
    if (U_FAILURE(status)) break;
    ranges.push_back({static_cast<char32_t>(first), static_cast<char32_t>(last)});
  }
  uset_close(unshown);
  return ranges;
}

std::string to_upper_full(char32_t c) {
  UChar src[2];
  int32_t src_len = 0;
  U16_APPEND_UNSAFE(src, src_len, static_cast<UChar32>(c));
  // Room for the longest full mapping, which is three code points. If ICU fails all the same, the
  // character is returned as it came.
  UChar dest[8];
  UErrorCode status = U_ZERO_ERROR;
  const int32_t len = u_strToUpper(dest, 8, src, src_len, "", &status);
  std::string out;
  if (U_FAILURE(status)) {
    append_utf8(out, c);
    return out;
  }
  for (int32_t i = 0; i < len;) {
    UChar32 cp;
    U16_NEXT(dest, i, len, cp);
    append_utf8(out, static_cast<char32_t>(cp));
  }
  return out;
}

std::string to_lower_full(std::string_view text) {
  std::u16string src;
  // UTF-16 never needs more units than UTF-8 needs bytes, so this is enough for valid text.
  src.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) {
    char32_t c;
    bool ok;
    pos += decode(text, pos, c, ok);
    if (!ok) c = 0xFFFD;
    if (c < 0x10000) {
      src += static_cast<char16_t>(c);
    } else {
      src += static_cast<char16_t>(U16_LEAD(c));
      src += static_cast<char16_t>(U16_TRAIL(c));
    }
  }
  const auto* src_data = reinterpret_cast<const UChar*>(src.data());
  const auto src_len = static_cast<int32_t>(src.size());
  UErrorCode status = U_ZERO_ERROR;
  // A first call without a buffer only measures, since lower-casing can change the length. It
  // reports an overflow as a matter of course, so that one status is not an error.
  const int32_t len = u_strToLower(nullptr, 0, src_data, src_len, "", &status);
  if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) return utf8_lossy(text);
  std::u16string dest(static_cast<std::size_t>(len), u'\0');
  // ICU functions do nothing when handed a failed status, so the expected overflow has to be
  // cleared before the real call.
  status = U_ZERO_ERROR;
  // The buffer has no room for a terminating zero; ICU reports that as a warning, which U_FAILURE
  // does not count.
  u_strToLower(reinterpret_cast<UChar*>(dest.data()), len, src_data, src_len, "", &status);
  if (U_FAILURE(status)) return utf8_lossy(text);
  std::string out;
  out.reserve(text.size());
  for (int32_t i = 0; i < len;) {
    UChar32 cp;
    U16_NEXT(dest.data(), i, len, cp);
    append_utf8(out, static_cast<char32_t>(cp));
  }
  return out;
}

}  // namespace base
