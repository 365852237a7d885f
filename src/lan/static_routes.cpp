/*
 * Builds the HTTP responses for two browser apps, the web manifest that lets them be installed,
 * and long-cached static assets. A page request first reads the LAN flags: a failed read becomes
 * an error response, a switched-off feature gets a small explanatory page, and otherwise the
 * embedded HTML is served, with an admission cookie where the address carries a live code. The
 * functions keep no state of their own; settings and admission codes are reached through the
 * context passed in.
 */
#include "lan/static_routes.h"

#include <nlohmann/json.hpp>

#include "core/settings.h"
#include "lan/assets.h"
#include "lan/known_devices.h"
#include "base/json_write.h"

namespace lan {

namespace {

constexpr std::string_view kOffPageHead =
    "<!doctype html><meta name=viewport content='width=device-width,initial-scale=1'><title>Lumvaro</title>"
    "<body style='margin:0;min-height:100vh;display:grid;place-items:center;font-family:-apple-system,Segoe UI,"
    "Roboto,sans-serif;background:#f2f3f5;color:#222831;text-align:center;padding:24px'><div><img "
    "src='/icon-180.png' width=72 height=72 style='border-radius:18px'><h2>";
constexpr std::string_view kOffPageMiddle = "</h2><p style='color:#6b7280'>";
constexpr std::string_view kOffPageTail = "</p></div></body>";

constexpr std::string_view kCaptainOffTitle = "Captain app is turned off";
constexpr std::string_view kCaptainOffText =
    "The restaurant uses counter billing only. Ask the manager to turn on the captain app in Lumvaro Settings.";
constexpr std::string_view kKitchenOffTitle = "Kitchen display is off";
constexpr std::string_view kKitchenOffText =
    "Lumvaro is in simple billing mode (no KOT). Turn on the KOT system in Settings to use the kitchen display.";

}  // namespace

// Title and text go into the markup unescaped, so callers must pass HTML-ready strings, as the
// constants above are. Reserving the exact sum of the five parts lets the appends run without
// reallocating.
std::string off_page(std::string_view title, std::string_view text) {
  std::string page;
  page.reserve(kOffPageHead.size() + title.size() + kOffPageMiddle.size() + text.size() + kOffPageTail.size());
  page.append(kOffPageHead).append(title).append(kOffPageMiddle).append(text).append(kOffPageTail);
  return page;
}

namespace {

// A page opened by the address the counter shows while a new device joins
// leaves the admission code as a cookie for the life the code has left, so
// that the device's first right PIN is judged at once.
Response admitting(const LanContext& ctx, const RouteCall& call, std::string_view page) {
  Response res = body_response(kHtml, std::string(embedded::file(page)));
  const auto code = query_value(ssv(call.request.target()), kAdmitParameter);
  if (!code) return res;
  // A code with no life left yields no cookie, yet the page is still served, just as it is when
  // the address has no code at all.
  if (const auto life = ctx.admission->life_left(*code)) {
    res.set(http::field::set_cookie, service_cookie(kAdmitCookie, *code, *life));
  }
  return res;
}

}  // namespace

Response captain_page(const LanContext& ctx, const RouteCall& call) {
  auto flags = lan_flags(ctx.state());
  if (!flags) return error_response(flags.error());
  // Returning here skips admitting(), so a switched-off app sets no cookie even when the address
  // carries a valid code.
  if (!flags->captain_on) return body_response(kHtml, off_page(kCaptainOffTitle, kCaptainOffText));
  return admitting(ctx, call, "captain.html");
}

Response kds_page(const LanContext& ctx, const RouteCall& call) {
  auto flags = lan_flags(ctx.state());
  if (!flags) return error_response(flags.error());
  if (!flags->kot_on) return body_response(kHtml, off_page(kKitchenOffTitle, kKitchenOffText));
  return admitting(ctx, call, "kitchen.html");
}

Response web_manifest(const LanContext& ctx, const RouteCall&) {
  // The lambda limits how long the database handle lives: it is released on return, before the
  // JSON is built, and the name or error comes out as a result.
  base::Result<std::string> restaurant = [&] {
    auto db = ctx.state().lock();
    return core::get_setting(*db, "restaurant_name");
  }();
  // A failed read ends the request here, since the manifest below dereferences the name; a
  // restaurant called Cafe gives "Lumvaro Captain · Cafe".
  if (!restaurant) return error_response(restaurant.error());
  // A generic object: nlohmann's default object keeps its keys sorted.
  const nlohmann::json manifest = {
      {"background_color", "#f2f3f5"},
      {"display", "standalone"},
      {"icons",
       {
           {{"sizes", "180x180"}, {"src", "/icon-180.png"}, {"type", "image/png"}},
           {{"purpose", "any maskable"}, {"sizes", "512x512"}, {"src", "/icon-512.png"}, {"type", "image/png"}},
       }},
      {"name", "Lumvaro Captain \u00b7 " + *restaurant},
      {"orientation", "portrait"},
      {"scope", "/"},
      {"short_name", "Lumvaro"},
      {"start_url", "/"},
      {"theme_color", "#d7262f"},
  };
  return body_response("application/manifest+json", base::write_json(manifest));
}

Response static_asset(std::string_view bytes, std::string_view content_type) {
  Response res = body_response(content_type, std::string(bytes));
  // 604800 seconds is 7 × 24 × 3600, one week. Browsers and shared caches may reuse their copy
  // that long without asking again, so an asset changed under the same address can show up late.
  res.set(http::field::cache_control, "public, max-age=604800");
  return res;
}

}  // namespace lan
