/*
 * Decodes percent escapes and picks values out of queries and content types. The three public
 * decoders are one loop, decode(), with two choices: whether '+' is a space, and whether a stray
 * '%' refuses the whole text or stays in it. query_value() splits the raw query first and decodes
 * afterwards, so an escaped '&' or '=' stays part of a name or value.
 */
#include "base/url_text.h"

#include "base/text.h"

namespace base {

namespace {

enum class Stray { Refused, Kept };

std::optional<std::string> decode(std::string_view text, bool plus_is_space, Stray stray) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '+' && plus_is_space) {
      out += ' ';
      continue;
    }
    if (c != '%') {
      out += c;
      continue;
    }
    // Both digits must lie inside the text: "%41" has size 3 and passes with i = 0, "%4" does not.
    const int high = i + 2 < text.size() ? hex_value(text[i + 1]) : -1;
    const int low = i + 2 < text.size() ? hex_value(text[i + 2]) : -1;
    if (high < 0 || low < 0) {
      if (stray == Stray::Refused) return std::nullopt;
      // Only the '%' is taken; what follows is read afresh, so "%%41" becomes "%A".
      out += c;
      continue;
    }
    out += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return out;
}

// Optional white space of an HTTP head: spaces and tabs only.
std::string_view trim_ows(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

}  // namespace

std::optional<std::string> percent_decode(std::string_view text) { return decode(text, false, Stray::Refused); }

// With Stray::Kept the loop has no path to nullopt, so the dereference always finds a value.
std::string percent_decode_keeping_stray(std::string_view text) { return *decode(text, false, Stray::Kept); }

std::optional<std::string> form_decode(std::string_view text) { return decode(text, true, Stray::Refused); }

std::optional<std::string> query_value(std::string_view query, std::string_view key) {
  while (!query.empty()) {
    const auto amp = query.find('&');
    const std::string_view pair = query.substr(0, amp);
    query = amp == std::string_view::npos ? std::string_view{} : query.substr(amp + 1);
    const auto eq = pair.find('=');
    if (eq == std::string_view::npos) continue;
    // A name that does not decode gives nullopt, which equals no key, so the pair is passed over.
    if (form_decode(pair.substr(0, eq)) != key) continue;
    // The first match decides: if its value does not decode, later pairs of the same name are not
    // tried.
    return form_decode(pair.substr(eq + 1));
  }
  return std::nullopt;
}

std::string media_type(std::string_view content_type) {
  // Without a ';' find() gives npos, and substr() then takes the whole text.
  return ascii_lower(trim_ows(content_type.substr(0, content_type.find(';'))));
}

}  // namespace base
