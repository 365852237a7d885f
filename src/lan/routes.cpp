/*
 * Ties each path to its handler and carries a request through the steps around it. The caller
 * drives the order: judge gives a Found, identify an Asker, pin_turn and check_pin use that Asker
 * for staff routes, and answer runs the Found. The service keeps no record of a single request
 * between these calls. Found points into router_, so the service must neither move nor go away
 * while a request is under way.
 */
#include "lan/routes.h"

#include "lan/assets.h"
#include "core/device_keys.h"
#include "lan/guard.h"
#include "lan/kitchen_routes.h"
#include "lan/order_routes.h"
#include "lan/read_routes.h"
#include "lan/static_routes.h"

namespace lan {

Router make_router(const LanContext& ctx) {
  Router router;
  using http::verb;
  using Handler = Response (*)(const LanContext&, const RouteCall&);
  // The helpers capture by reference and are used only inside this function, but the handlers they
  // add outlive it, so those hold their own copy of ctx.
  auto route = [&](verb method, std::string_view path, Handler handler) {
    router.add(method, path, Router::Serves::Anyone,
               [ctx, handler](const RouteCall& call) { return handler(ctx, call); });
  };
  // A staff route runs only for the staff member whose PIN the service checked.
  auto staff = [&](verb method, std::string_view path, Handler handler) {
    router.add(method, path, Router::Serves::Staff, [ctx, handler](const RouteCall& call) {
      // Router::run accepts a null user and does not check it against the route, so this test is
      // what lets a staff handler rely on call.user being set.
      if (!call.user) return text_response(http::status::unauthorized, kWrongPinText);
      return handler(ctx, call);
    });
  };
  auto file = [&](std::string_view path, std::string_view name, std::string_view content_type) {
    // The file is looked up once, when the table is built. The handler keeps only views of the
    // bytes and the content type, so both must outlive the router; the types passed below are
    // string literals, which do.
    const std::string_view bytes = embedded::file(name);
    router.add(verb::get, path, Router::Serves::Anyone,
               [bytes, content_type](const RouteCall&) { return static_asset(bytes, content_type); });
  };

  route(verb::get, "/", captain_page);
  route(verb::get, "/kds", kds_page);
  route(verb::get, "/manifest.webmanifest", web_manifest);
  file("/icon-512.png", "icon-512.png", "image/png");
  file("/icon-180.png", "icon-180.png", "image/png");
  // Served from the same embedded file as `/icon-180.png`.
  file("/apple-touch-icon.png", "icon-180.png", "image/png");
  file("/fonts/400.woff2", "400.woff2", "font/woff2");
  file("/fonts/600.woff2", "600.woff2", "font/woff2");
  file("/fonts/700.woff2", "700.woff2", "font/woff2");
  file("/fonts/800.woff2", "800.woff2", "font/woff2");
  // Marathi on phones and kitchen screens that have no Devanagari face of their own.
  file("/fonts/devanagari-400.woff2", "devanagari-400.woff2", "font/woff2");
  file("/fonts/devanagari-700.woff2", "devanagari-700.woff2", "font/woff2");
  staff(verb::get, "/api/me", lan_get_me);
  staff(verb::get, "/api/bootstrap", lan_get_bootstrap);
  staff(verb::get, "/api/tables", lan_get_tables);
  staff(verb::post, "/api/order", lan_save_order);
  staff(verb::get, "/api/order/{id}", lan_get_order);
  staff(verb::post, "/api/order/{id}/kot", lan_send_kot);
  staff(verb::get, "/api/kds", lan_get_kds);
  staff(verb::post, "/api/kds/{id}", lan_set_kot_status);
  return router;
}

// ctx_ must stay declared before router_ in the class: members are built in that order, and the
// router is made from ctx_, the argument having been moved from by then.
LanService::LanService(LanContext ctx) : ctx_(std::move(ctx)), router_(make_router(ctx_)) {}

std::expected<Router::Found, Response> LanService::judge(const boost::asio::ip::address& peer, Request& header) const {
  std::optional<Router::Found> found;
  Response answer = lan_guard(peer, header, [&](Request& admitted) {
    // The host is judged before the path, so a request for a foreign host gets 421 even when no
    // route fits its path.
    if (!names_this_machine(admitted)) return text_response(http::status::misdirected_request, kForeignHostText);
    auto route = router_.find(admitted);
    if (!route) return std::move(route).error();
    found = std::move(*route);
    // This blank response only satisfies the callback's return type. Whether found is set decides
    // the result, and it stays empty when the guard answers by itself, when the host is foreign
    // and when the router refuses.
    return Response{};
  });
  if (!found) return std::unexpected(std::move(answer));
  return std::move(*found);
}

// Without known devices the count stays at 0, so a caller comparing counts sees no change.
std::uint64_t LanService::sign_in_changes() const { return ctx_.devices ? ctx_.devices->changes() : 0; }

bool LanService::sign_in_ended(std::int64_t staff, std::uint64_t since) const {
  return ctx_.devices && ctx_.devices->sign_in_ended(staff, since);
}

Asker LanService::identify(const boost::asio::ip::address& peer, const Request& header) const {
  std::string address = client_ip_text(peer);
  const auto admitted = [&]() -> std::optional<Asker> {
    // The code in the address is tried before the one in the cookie, and an expired or unknown one
    // falls through to the next. The address is copied into the Asker, not moved, because the
    // keyed lane may still need it after a code was found.
    for (const auto& code : {query_value(ssv(header.target()), kAdmitParameter), cookie_value(header, kAdmitCookie)}) {
      if (code && ctx_.admission->life_left(*code)) {
        return Asker{Lane::Admitted, admission_holder(*code), address, std::nullopt, std::nullopt};
      }
    }
    return std::nullopt;
  };
  // An empty cookie counts as no key. A key that belongs to no staff member is not refused here
  // either: the request goes on to the admission code, then to the keyless lane.
  if (const auto key = cookie_value(header, kDeviceCookie); key && !key->empty()) {
    std::string hash = core::hash_device_key(*key);
    if (const auto staff = ctx_.devices->staff_of(hash)) {
      // A member who has had every wrong PIN a day allows waits whatever the
      // counter does; their phone that scanned the code the counter shows
      // now comes in by it, judged against the codes' count, as a new
      // phone would. The code is looked for first: most keyed requests
      // carry none, and pass without the lock-out's lock.
      if (auto by_code = admitted(); by_code && ctx_.lockout->day_spent(staff_holder(*staff))) {
        return std::move(*by_code);
      }
      return Asker{Lane::Keyed, staff_holder(*staff), std::move(address), *staff, std::move(hash)};
    }
  }
  if (auto by_code = admitted()) return std::move(*by_code);
  return Asker::keyless(std::move(address));
}

PinLockout::Turn LanService::pin_turn(const Asker& asker, const Request& header) const {
  if (!carried_pin(header)) return PinLockout::Turn::at_once();
  return ctx_.lockout->take_turn(asker);
}

std::expected<Authorized, Response> LanService::check_pin(const Asker& asker, const Request& header) const {
  auto authorized = authorize_pin(ctx_.state(), *ctx_.lockout, *ctx_.devices, header, asker);
  if (!authorized) return std::unexpected(refusal_response(authorized.error()));
  return std::move(*authorized);
}

Response LanService::answer(const boost::asio::ip::address& peer, const Router::Found& found, Request& request,
                            const core::User* user) const {
  // found must come from judge on this same service, because run calls through its pointer into
  // the route table. With a null user a staff route answers 401.
  return lan_guard(peer, request, [&](Request& admitted) { return router_.run(found, admitted, user); });
}

}  // namespace lan
