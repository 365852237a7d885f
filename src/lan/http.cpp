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

http::status error_status(base::ErrorKind kind) {
  switch (kind) {
    case base::ErrorKind::NotFound: return http::status::not_found;
    case base::ErrorKind::Conflict: return http::status::conflict;
    case base::ErrorKind::Database: return http::status::internal_server_error;
    case base::ErrorKind::Refused:
    case base::ErrorKind::Input: break;
  }
  return http::status::bad_request;
}

Response error_response(const base::Error& error) { return text_response(error_status(error.kind), error.text); }

Response json_response(std::string json_text) { return body_response(kJson, std::move(json_text)); }

Response empty_response(http::status status) { return Response{status, 11}; }

}  // namespace lan
