/*
 * Turns the text of a request into typed values, or into a refusal that is ready to send.
 * read_path_id and json_body hand back a finished Response on failure, while
 * value_refusing_repeats reports a plain error that read_json_body wraps with unfit_body. A body
 * is judged by its content type, then its syntax, then its repeated keys, then its fit, so 415
 * comes before 400 and 400 before 422.
 */
#include "lan/request_read.h"

#include <fmt/format.h>

#include <charconv>

#include "base/text.h"
#include "base/url_text.h"

namespace lan {

namespace {

Response invalid_url(std::string_view reason) {
  return text_response(http::status::bad_request, fmt::format("Invalid URL: {}", reason));
}

}  // namespace

std::expected<std::int64_t, Response> read_path_id(std::string_view segment) {
  // Decoding comes before the sign and the digits are looked at, so `%2B7` becomes `+7` and reads
  // as 7. The UTF-8 check stands before the refusal below that quotes the decoded text.
  const std::string value = base::percent_decode_keeping_stray(segment);
  if (!base::is_utf8(value)) return std::unexpected(invalid_url("Invalid UTF-8 in `id`"));
  std::string_view digits = value;
  // An explicit plus sign is a valid way to write a number in a URL.
  if (digits.size() > 1 && digits.front() == '+') digits.remove_prefix(1);
  std::int64_t id = 0;
  // from_chars takes a minus but no plus, and stops at the first character it cannot use. The end
  // check therefore matters: `1.0` reads as 1 with `.0` left over, and is refused.
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), id);
  if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size()) {
    return std::unexpected(invalid_url(fmt::format("Cannot parse `{}` to a `i64`", value)));
  }
  return id;
}

bool is_json_content_type(std::string_view value) {
  const std::string mime = base::media_type(value);
  const auto slash = mime.find('/');
  if (slash == std::string::npos || mime.substr(0, slash) != "application") return false;
  const std::string_view subtype = std::string_view(mime).substr(slash + 1);
  // The size test refuses a bare `+json`, five characters with no name before the suffix.
  return subtype == "json" || (subtype.size() > 5 && subtype.ends_with("+json"));
}

std::expected<base::json_read::Located, Response> json_body(const RouteCall& call) {
  auto content_type = call.request.find(http::field::content_type);
  if (content_type == call.request.end() || !is_json_content_type(ssv(content_type->value()))) {
    return std::unexpected(
        text_response(http::status::unsupported_media_type, "Expected request with `Content-Type: application/json`"));
  }
  // Syntax first, with the place of the fault; the record's fit is the
  // reader's to judge.
  auto located = base::json_read::parse_located(call.request.body());
  if (!located) {
    return std::unexpected(text_response(http::status::bad_request,
                                         fmt::format("Failed to parse the request body as JSON: {}", located.error())));
  }
  return std::move(*located);
}

base::Result<nlohmann::json> value_refusing_repeats(const base::json_read::Located& doc) {
  if (doc.is_array()) {
    nlohmann::json out = nlohmann::json::array();
    for (const auto& element : doc.elements) out.push_back(TRY(value_refusing_repeats(element)));
    return out;
  }
  if (!doc.is_object()) return doc.scalar;
  nlohmann::json out = nlohmann::json::object();
  // In text order, so that the first repeat in the body is the one named.
  for (const auto& member : doc.members) {
    if (out.contains(member.key)) return base::fail(fmt::format("duplicate field `{}`", member.key));
    // TRY returns a nested repeat before later members are looked at.
    out[member.key] = TRY(value_refusing_repeats(member.value()));
  }
  return out;
}

Response unfit_body(std::string_view reason) {
  return text_response(http::status::unprocessable_entity,
                       fmt::format("Failed to deserialize the JSON body into the target type: {}", reason));
}

}  // namespace lan
