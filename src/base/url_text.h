#pragma once
// Text of URLs and HTTP heads, read the same way by the page's command bridges
// and the restaurant network: percent escapes and media types.

#include <optional>
#include <string>
#include <string_view>

namespace base {

// A URL path or one of its segments: %XX sequences decoded, '+' kept as it
// is; nothing when a '%' starts no full escape.
std::optional<std::string> percent_decode(std::string_view text);
// The same, with a '%' that starts no escape kept as it is. The waiter app
// reads its refusals of such paths with the stray '%' in them.
std::string percent_decode_keeping_stray(std::string_view text);
// A query or form value: '+' is a space, then %XX as in a path; nothing when
// a '%' starts no full escape.
std::optional<std::string> form_decode(std::string_view text);
// The value of `key` in a query (the text after '?', pairs joined by '&'),
// the first pair whose name decodes to it, decoded as a form value; nothing
// when there is none or its value does not decode.
std::optional<std::string> query_value(std::string_view query, std::string_view key);

// The media type alone, lower-cased: "Application/JSON ; charset=utf-8" is
// "application/json".
std::string media_type(std::string_view content_type);

}  // namespace base
