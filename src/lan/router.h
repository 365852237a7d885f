#pragma once
// The small router of the restaurant-network service: exact paths with
// `{id}` segments, HEAD answered by GET routes, 405 with `Allow` for a known
// path asked with another method, and an empty 404 for every other path. It
// finds a request's route from its header alone, so that the service can
// judge the request before reading its body.

#include <cstdint>
#include <expected>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "lan/http.h"

namespace lan {

class Router {
  struct Route;

 public:
  using Handler = std::function<Response(const RouteCall&)>;

  // Who a route serves: anyone on the restaurant network, or staff whose
  // PIN was checked first.
  enum class Serves { Anyone, Staff };

  // `pattern` is an absolute path whose segments are literal or "{id}" (one
  // segment that reads as a signed 64-bit id).
  void add(http::verb method, std::string_view pattern, Serves serves, Handler handler);

  // A request's route, with its ids read.
  struct Found {
    const Route* route = nullptr;
    std::vector<std::int64_t> ids;
    bool head = false;  // a HEAD answered by a GET route
    bool for_staff() const;
  };

  // The route of a request, from its method and target; or the router's own
  // answer: an empty 404 or a 405, and 400 "Invalid URL: ..." for an id that
  // does not read.
  std::expected<Found, Response> find(const Request& request) const;

  // The found route's answer; a HEAD gets the GET's headers and length
  // without its body. `user` is the staff member a staff route serves.
  Response run(const Found& found, const Request& request, const core::User* user) const;

 private:
  struct Route {
    http::verb method;
    std::vector<std::string> segments;
    Serves serves;
    Handler handler;
  };
  std::vector<Route> routes_;
};

// The path of a request target: everything before the query.
std::string_view target_path(std::string_view target);

}  // namespace lan
