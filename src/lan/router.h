#pragma once
// The small router of the restaurant-network service: exact paths with
// `{id}` segments, HEAD answered by GET routes, 405 with `Allow` for a known
// path asked with another method, and an empty 404 for every other path.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "lan/http.h"

namespace lan {

class Router {
 public:
  using Handler = std::function<Response(const RouteCall&)>;

  // `pattern` is an absolute path whose segments are literal or "{id}" (one
  // non-empty segment).
  void add(http::verb method, std::string_view pattern, Handler handler);

  // `signed_in`, when given, is told whether the route let a staff member in.
  Response dispatch(const Request& request, bool* signed_in = nullptr) const;

 private:
  struct Route {
    http::verb method;
    std::vector<std::string> segments;
    Handler handler;
  };
  std::vector<Route> routes_;
};

// The path of a request target: everything before the query.
std::string_view target_path(std::string_view target);

}  // namespace lan
