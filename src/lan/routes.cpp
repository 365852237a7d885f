#include "lan/routes.h"

#include "lan/assets.h"
#include "lan/guard.h"
#include "lan/kitchen_routes.h"
#include "lan/order_routes.h"
#include "lan/read_routes.h"
#include "lan/static_routes.h"

namespace lan {

Router make_router(const LanContext& ctx) {
  Router router;
  using http::verb;
  auto route = [&](verb method, std::string_view path, Response (*handler)(const LanContext&, const RouteCall&)) {
    router.add(method, path, [ctx, handler](const RouteCall& call) { return handler(ctx, call); });
  };
  auto file = [&](std::string_view path, std::string_view name, std::string_view content_type) {
    const std::string_view bytes = embedded::file(name);
    router.add(verb::get, path, [bytes, content_type](const RouteCall&) { return static_asset(bytes, content_type); });
  };

  route(verb::get, "/", captain_page);
  route(verb::get, "/kds", kds_page);
  route(verb::get, "/manifest.webmanifest", web_manifest);
  file("/icon-512.png", "icon-512.png", "image/png");
  file("/icon-180.png", "icon-180.png", "image/png");
  file("/apple-touch-icon.png", "icon-180.png", "image/png");
  file("/fonts/400.woff2", "400.woff2", "font/woff2");
  file("/fonts/600.woff2", "600.woff2", "font/woff2");
  file("/fonts/700.woff2", "700.woff2", "font/woff2");
  file("/fonts/800.woff2", "800.woff2", "font/woff2");
  // Marathi on phones and kitchen screens that have no Devanagari face of their own.
  file("/fonts/devanagari-400.woff2", "devanagari-400.woff2", "font/woff2");
  file("/fonts/devanagari-700.woff2", "devanagari-700.woff2", "font/woff2");
  route(verb::get, "/api/me", lan_get_me);
  route(verb::get, "/api/bootstrap", lan_get_bootstrap);
  route(verb::get, "/api/tables", lan_get_tables);
  route(verb::post, "/api/order", lan_save_order);
  route(verb::get, "/api/order/{id}", lan_get_order);
  route(verb::post, "/api/order/{id}/kot", lan_send_kot);
  route(verb::get, "/api/kds", lan_get_kds);
  route(verb::post, "/api/kds/{id}", lan_set_kot_status);
  return router;
}

LanService::LanService(LanContext ctx) : ctx_(std::move(ctx)), router_(make_router(ctx_)) {}

PinLockout::Turn LanService::pin_turn(const boost::asio::ip::address& peer, const Request& request) const {
  // The guard refuses an address outside the network before any PIN is read.
  if (!ssv(request.target()).starts_with("/api/") || !is_lan_ip(peer)) return PinLockout::Turn::at_once();
  return ctx_.lockout->take_turn(client_ip_text(peer));
}

Response LanService::handle(const boost::asio::ip::address& peer, Request& request, bool* signed_in) const {
  return lan_guard(peer, request, [&](Request& admitted) { return router_.dispatch(admitted, signed_in); });
}

}  // namespace lan
