#pragma once
// Reading a route's path ids and JSON body, with the plain-text refusals the
// waiter app knows. The router reads the ids from the header, before the PIN
// check, so a malformed path never counts as a wrong PIN; a body is read
// only after a right PIN.

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "core/json_read.h"
#include "lan/http.h"

namespace lan {

// The largest request body the service takes. A phone's order is a few
// kilobytes; a longer body is refused from its header, before it is read.
inline constexpr std::size_t kMaxBodyBytes = 1024 * 1024;
inline constexpr std::string_view kBodyTooLargeText = "Failed to buffer the request body: length limit exceeded";
// The answer (503) to a body that finds the budget of the bodies being read full.
inline constexpr std::string_view kBodiesBusyText = "The counter PC is busy. Try again in a moment.";

// An `{id}` segment of a path, still percent-encoded, as a signed 64-bit
// integer; 400 "Invalid URL: ..." otherwise.
std::expected<std::int64_t, Response> read_path_id(std::string_view segment);

// A body that claims JSON and is well-formed JSON, parsed once with the place
// of every value. Refusals: 415 without the JSON content type, 400 for text
// that is not JSON. (A body over the limit never gets this far.)
std::expected<base::json_read::Located, Response> json_body(const RouteCall& call);

// The parsed body as a plain JSON value; a key given twice in one object is
// refused with "duplicate field `{}`", the first repeat in the body named.
base::Result<nlohmann::json> value_refusing_repeats(const base::json_read::Located& doc);

// 422: JSON that does not fit the record the route reads.
Response unfit_body(std::string_view reason);

// True for application/json and application/*+json, parameters allowed.
bool is_json_content_type(std::string_view value);

// A record read from a JSON body by the shared reader: all four refusals.
template <class T>
std::expected<T, Response> read_json_body(const RouteCall& call) {
  auto doc = json_body(call);
  if (!doc) return std::unexpected(std::move(doc).error());
  auto parsed = value_refusing_repeats(*doc);
  if (!parsed) return std::unexpected(unfit_body(parsed.error().text));
  auto value = core::json_read::read<T>(*parsed);
  if (!value) return std::unexpected(unfit_body(value.error().text));
  return std::move(*value);
}

}  // namespace lan
