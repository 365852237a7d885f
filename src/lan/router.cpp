/*
 * Finds a request's route by walking a table in the order the routes were added, and runs its
 * handler. add splits each pattern once and find splits the request path the same way, so the two
 * are compared segment by segment. Found points into routes_, so the router must stay in place,
 * with no route added, between find and run.
 */
#include "lan/router.h"

#include <optional>

#include "lan/request_read.h"

namespace lan {

namespace {

constexpr std::string_view kParam = "{id}";

std::vector<std::string> split_path(std::string_view path) {
  std::vector<std::string> segments;
  if (path.empty() || path.front() != '/') return segments;
  path.remove_prefix(1);
  // Empty segments are kept, so `/api/order/` gives `api`, `order` and an empty one, and does not
  // equal `/api/order`. A lone `/` gives one empty segment.
  while (true) {
    const auto slash = path.find('/');
    segments.emplace_back(path.substr(0, slash));
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  return segments;
}

// The route's `{id}` segments, still as written, when the path fits its pattern.
std::optional<std::vector<std::string_view>> match(const std::vector<std::string>& pattern,
                                                   const std::vector<std::string>& segments) {
  if (pattern.size() != segments.size()) return std::nullopt;
  std::vector<std::string_view> params;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == kParam) {
      if (segments[i].empty()) return std::nullopt;
      // These are views into the caller's segments, which must outlive them.
      params.push_back(segments[i]);
    } else if (pattern[i] != segments[i]) {
      return std::nullopt;
    }
  }
  return params;
}

}  // namespace

std::string_view target_path(std::string_view target) { return target.substr(0, target.find('?')); }

bool Router::Found::for_staff() const { return route->serves == Serves::Staff; }

void Router::add(http::verb method, std::string_view pattern, Serves serves, Handler handler) {
  // A pattern without a leading slash splits into no segments and can never match, since find
  // refuses such paths and the others give at least one segment.
  routes_.push_back(Route{method, split_path(pattern), serves, std::move(handler)});
}

std::expected<Router::Found, Response> Router::find(const Request& request) const {
  const std::string_view path = target_path(ssv(request.target()));
  if (path.empty() || path.front() != '/') return std::unexpected(empty_response(http::status::not_found));
  const auto segments = split_path(path);
  const http::verb method = request.method();

  std::string allow;
  const Route* found = nullptr;
  std::vector<std::string_view> params;
  bool head = false;
  for (const auto& route : routes_) {
    auto matched = match(route.segments, segments);
    if (!matched) continue;
    if (route.method == method) {
      found = &route;
      params = std::move(*matched);
      head = false;
      break;
    }
    // The GET route is only held here and the loop goes on, so a later route added for HEAD itself
    // still replaces it.
    if (method == http::verb::head && route.method == http::verb::get && !found) {
      found = &route;
      params = std::move(*matched);
      head = true;
    }
    if (!allow.empty()) allow += ',';
    allow += route.method == http::verb::get ? "GET,HEAD" : std::string(http::to_string(route.method));
  }
  if (!found) {
    // No pattern fitted the path, as each one that fits with another method adds to allow.
    if (allow.empty()) return std::unexpected(empty_response(http::status::not_found));
    Response res = empty_response(http::status::method_not_allowed);
    res.set(http::field::allow, bsv(allow));
    return std::unexpected(std::move(res));
  }
  Found out{found, {}, head};
  // Ids are read only once a route is chosen, so a PUT to `/api/order/abc` gets 405 rather than
  // 400.
  for (const std::string_view param : params) {
    auto id = read_path_id(param);
    if (!id) return std::unexpected(std::move(id).error());
    out.ids.push_back(*id);
  }
  return out;
}

Response Router::run(const Found& found, const Request& request, const core::User* user) const {
  const RouteCall call{request, found.ids, user};
  Response res = found.route->handler(call);
  if (found.head) {
    // The same answer as GET, headers and length included, without its body.
    res.content_length(res.body().size());
    res.body().clear();
  }
  return res;
}

}  // namespace lan
