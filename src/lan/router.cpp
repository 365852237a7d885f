#include "lan/router.h"

#include <optional>

namespace lan {

namespace {

constexpr std::string_view kParam = "{id}";

std::vector<std::string> split_path(std::string_view path) {
  std::vector<std::string> segments;
  if (path.empty() || path.front() != '/') return segments;
  path.remove_prefix(1);
  while (true) {
    const auto slash = path.find('/');
    segments.emplace_back(path.substr(0, slash));
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  return segments;
}

// The route's parameters when the path fits its pattern.
std::optional<std::vector<std::string>> match(const std::vector<std::string>& pattern,
                                              const std::vector<std::string>& segments) {
  if (pattern.size() != segments.size()) return std::nullopt;
  std::vector<std::string> params;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == kParam) {
      if (segments[i].empty()) return std::nullopt;
      params.push_back(segments[i]);
    } else if (pattern[i] != segments[i]) {
      return std::nullopt;
    }
  }
  return params;
}

}  // namespace

std::string_view target_path(std::string_view target) { return target.substr(0, target.find('?')); }

void Router::add(http::verb method, std::string_view pattern, Handler handler) {
  routes_.push_back(Route{method, split_path(pattern), std::move(handler)});
}

Response Router::dispatch(const Request& request, bool* signed_in) const {
  const std::string_view path = target_path(ssv(request.target()));
  if (path.empty() || path.front() != '/') return empty_response(http::status::not_found);
  const auto segments = split_path(path);
  const http::verb method = request.method();

  std::string allow;
  const Route* head_route = nullptr;
  std::vector<std::string> head_params;
  for (const auto& route : routes_) {
    auto params = match(route.segments, segments);
    if (!params) continue;
    if (route.method == method) {
      const RouteCall call{request, std::move(*params)};
      Response res = route.handler(call);
      if (signed_in) *signed_in = call.signed_in;
      return res;
    }
    if (method == http::verb::head && route.method == http::verb::get && !head_route) {
      head_route = &route;
      head_params = std::move(*params);
    }
    if (!allow.empty()) allow += ',';
    allow += route.method == http::verb::get ? "GET,HEAD" : std::string(http::to_string(route.method));
  }
  if (head_route) {
    // The same answer as GET, headers and length included, without its body.
    const RouteCall call{request, std::move(head_params)};
    Response res = head_route->handler(call);
    if (signed_in) *signed_in = call.signed_in;
    res.content_length(res.body().size());
    res.body().clear();
    return res;
  }
  if (allow.empty()) return empty_response(http::status::not_found);
  Response res = empty_response(http::status::method_not_allowed);
  res.set(http::field::allow, bsv(allow));
  return res;
}

}  // namespace lan
