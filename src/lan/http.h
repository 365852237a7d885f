#pragma once
// The HTTP messages of the restaurant-network service and the few answer
// shapes every route uses.

#include <boost/beast/http/message.hpp>
#include <boost/beast/http/status.hpp>
#include <boost/beast/http/string_body.hpp>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "base/beast_text.h"

namespace core {
struct User;
}  // namespace core

namespace lan {

namespace http = boost::beast::http;

using base::bsv;
using base::ssv;

using Request = http::request<http::string_body>;
using Response = http::response<http::string_body>;

inline constexpr std::string_view kTextPlain = "text/plain; charset=utf-8";
inline constexpr std::string_view kJson = "application/json";
inline constexpr std::string_view kHtml = "text/html; charset=utf-8";

// A request as a route sees it: the message, the `{id}` segments of its path
// as the router read them, and for a route that serves staff, the staff
// member whose PIN the service checked before it read the body.
struct RouteCall {
  const Request& request;
  std::vector<std::int64_t> ids;
  const core::User* user = nullptr;
};

// A plain-text answer: refusals and error sentences.
Response text_response(http::status status, std::string_view text);
// 200 with a JSON text.
Response json_response(std::string json_text);
// 200 with any content type.
Response body_response(std::string_view content_type, std::string body);
// The status of a failure the till answered, by its kind: the one table every
// route answers errors through. Not found is 404, a conflict (a copy changed
// elsewhere, a row taken meanwhile) 409, a refusal or a malformed request 400,
// and a failing database 500: the phone asked nothing wrong.
http::status error_status(base::ErrorKind kind);
// A plain-text answer: the error's sentence with the status of its kind.
Response error_response(const base::Error& error);
// A status with no body and no content type (the 404 and 405 of the router).
Response empty_response(http::status status);

// The first value of a header when every byte is visible ASCII or a tab.
std::optional<std::string> readable_header(const Request& request, std::string_view name);

// The value of the cookie `name` the request carries: the first of that name
// in its first readable `Cookie` header.
std::optional<std::string> cookie_value(const Request& request, std::string_view name);
// The `Set-Cookie` value of a cookie that only the service reads: sent back
// on every request to this origin for `life`, never to a page's script nor
// with a request another site starts. Not `Secure`: the service is plain
// HTTP on the restaurant network.
std::string service_cookie(std::string_view name, std::string_view value, std::chrono::seconds life);
// The value of the query parameter `name` of a request target, decoded as a
// form value; nothing when it is absent or does not decode.
std::optional<std::string> query_value(std::string_view target, std::string_view name);

}  // namespace lan
