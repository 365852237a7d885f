/*
 * Builds the service's answers and reads headers, cookies and query parameters from requests.
 * Answers with a body start in body_response as a 200, and text_response then changes the status;
 * error_response takes it from the error's kind. Cookie lookup goes through readable_header, so a
 * Cookie header with an unreadable byte gives nothing.
 */
#include "lan/http.h"

#include <fmt/format.h>

#include <algorithm>

#include "base/text.h"
#include "base/url_text.h"

namespace lan {

Response body_response(std::string_view content_type, std::string body) {
  Response res{http::status::ok, 11};
  res.set(http::field::content_type, bsv(content_type));
  res.body() = std::move(body);
  return res;
}

Response text_response(http::status status, std::string_view text) {
  Response res = body_response(kTextPlain, std::string(text));
  res.result(status);
  return res;
}

http::status error_status(base::ErrorKind kind) {
  switch (kind) {
    case base::ErrorKind::NotFound: return http::status::not_found;
    case base::ErrorKind::Conflict: return http::status::conflict;
    case base::ErrorKind::Database: return http::status::internal_server_error;
    // Both leave the switch for the 400 below, which also answers a value outside the listed
    // kinds.
    case base::ErrorKind::Refused:
    case base::ErrorKind::Input: break;
  }
  return http::status::bad_request;
}

Response error_response(const base::Error& error) { return text_response(error_status(error.kind), error.text); }

Response json_response(std::string json_text) { return body_response(kJson, std::move(json_text)); }

Response empty_response(http::status status) { return Response{status, 11}; }

std::optional<std::string> readable_header(const Request& request, std::string_view name) {
  auto it = request.find(bsv(name));
  if (it == request.end()) return std::nullopt;
  const auto value = it->value();
  // Bytes from 0x80 up fail either way: as signed char they are negative, as unsigned they exceed
  // 0x7e.
  const bool readable =
      std::all_of(value.begin(), value.end(), [](char c) { return c == '\t' || (c >= 0x20 && c <= 0x7e); });
  if (!readable) return std::nullopt;
  return std::string(value);
}

std::optional<std::string> cookie_value(const Request& request, std::string_view name) {
  const auto cookies = readable_header(request, "cookie");
  if (!cookies) return std::nullopt;
  // The views point into cookies, which must outlive the loop. For "a=1; b=2" the first pass takes
  // "a=1" and leaves " b=2"; the second finds no semicolon, takes the rest and empties pairs,
  // which ends the loop.
  for (std::string_view pairs = *cookies; !pairs.empty();) {
    const auto end = pairs.find(';');
    const std::string_view pair = base::trim(pairs.substr(0, end));
    pairs = end == std::string_view::npos ? std::string_view() : pairs.substr(end + 1);
    // Splits at the first equals sign, so "t=a=b" gives the value "a=b"; a piece without one is
    // skipped.
    const auto equals = pair.find('=');
    if (equals != std::string_view::npos && base::trim(pair.substr(0, equals)) == name) {
      return std::string(base::trim(pair.substr(equals + 1)));
    }
  }
  return std::nullopt;
}

std::string service_cookie(std::string_view name, std::string_view value, std::chrono::seconds life) {
  return fmt::format("{}={}; Path=/; Max-Age={}; HttpOnly; SameSite=Strict", name, value, life.count());
}

std::optional<std::string> query_value(std::string_view target, std::string_view name) {
  const auto query = target.find('?');
  if (query == std::string_view::npos) return std::nullopt;
  return base::query_value(target.substr(query + 1), name);
}

}  // namespace lan
