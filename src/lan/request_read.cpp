#include "lan/request_read.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <charconv>

#include "base/text.h"

namespace lan {

namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Percent-decodes a path segment; a '%' that starts no escape stays as it is.
std::string percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      const int hi = hex_value(text[i + 1]);
      const int lo = hex_value(text[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out.push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
        continue;
      }
    }
    out.push_back(text[i]);
  }
  return out;
}

std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

Response invalid_url(std::string_view reason) {
  return text_response(http::status::bad_request, fmt::format("Invalid URL: {}", reason));
}

}  // namespace

std::expected<std::int64_t, Response> path_id(const RouteCall& call, std::size_t index) {
  const std::string value = percent_decode(call.params.at(index));
  if (!core::is_utf8(value)) return std::unexpected(invalid_url("Invalid UTF-8 in `id`"));
  std::string_view digits = value;
  // An explicit plus sign is a valid way to write a number in a URL.
  if (digits.size() > 1 && digits.front() == '+') digits.remove_prefix(1);
  std::int64_t id = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), id);
  if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size()) {
    return std::unexpected(invalid_url(fmt::format("Cannot parse `{}` to a `i64`", value)));
  }
  return id;
}

bool is_json_content_type(std::string_view value) {
  const std::string mime = lower(core::trim(value.substr(0, value.find(';'))));
  const auto slash = mime.find('/');
  if (slash == std::string::npos || mime.substr(0, slash) != "application") return false;
  const std::string_view subtype = std::string_view(mime).substr(slash + 1);
  return subtype == "json" || (subtype.size() > 5 && subtype.ends_with("+json"));
}

std::expected<std::string_view, Response> json_body_text(const RouteCall& call) {
  auto content_type = call.request.find(http::field::content_type);
  if (content_type == call.request.end() || !is_json_content_type(ssv(content_type->value()))) {
    return std::unexpected(text_response(http::status::unsupported_media_type,
                                         "Expected request with `Content-Type: application/json`"));
  }
  if (call.body_too_large) {
    return std::unexpected(text_response(http::status::payload_too_large,
                                         "Failed to buffer the request body: length limit exceeded"));
  }
  const std::string_view text = call.request.body();
  // Syntax first, with the place of the fault; the record's fit is the
  // reader's to judge.
  if (auto located = core::json_read::parse_located(text); !located) {
    return std::unexpected(text_response(http::status::bad_request,
                                         fmt::format("Failed to parse the request body as JSON: {}", located.error())));
  }
  return text;
}

Response unfit_body(std::string_view reason) {
  return text_response(http::status::unprocessable_entity,
                       fmt::format("Failed to deserialize the JSON body into the target type: {}", reason));
}

}  // namespace lan
