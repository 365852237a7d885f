#pragma once
// Everything the two phone pages need besides the JSON API: the pages (or the
// short switched-off page while the counter has them off), the manifest that
// lets waiters install the captain app, its icons and the interface fonts
// (Latin and Devanagari).

#include <string>
#include <string_view>

#include "lan/context.h"
#include "lan/http.h"

namespace lan {

// The switched-off page: the fixed template with its title and text.
std::string off_page(std::string_view title, std::string_view text);

Response captain_page(const LanContext& ctx, const RouteCall& call);
Response kds_page(const LanContext& ctx, const RouteCall& call);
Response web_manifest(const LanContext& ctx, const RouteCall& call);
// A built-in file with a week's caching.
Response static_asset(std::string_view bytes, std::string_view content_type);

}  // namespace lan
