#include "lan/http.h"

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

http::status error_status(core::ErrorKind kind) {
  switch (kind) {
    case core::ErrorKind::NotFound:
      return http::status::not_found;
    case core::ErrorKind::Conflict:
      return http::status::conflict;
    case core::ErrorKind::Database:
      return http::status::internal_server_error;
    case core::ErrorKind::Refused:
    case core::ErrorKind::Input:
      break;
  }
  return http::status::bad_request;
}

Response error_response(const core::Error& error) { return text_response(error_status(error.kind), error.text); }

Response json_response(std::string json_text) { return body_response(kJson, std::move(json_text)); }

Response empty_response(http::status status) { return Response{status, 11}; }

}  // namespace lan
