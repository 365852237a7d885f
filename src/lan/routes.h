#pragma once
// The route table of the restaurant-network service and the steps every
// request goes through: judged on its header by the guard and the router,
// then, for a route that serves staff, its PIN checked before a byte of its
// body is read, and last the route's answer.

#include <boost/asio/ip/address.hpp>

#include <expected>

#include "core/pin.h"
#include "lan/context.h"
#include "lan/http.h"
#include "lan/router.h"

namespace lan {

// All 18 routes. No route outside /api/ asks for a PIN; every /api/ route does.
Router make_router(const LanContext& ctx);

// The guard and the router in front of every route, its fallback included,
// and the PIN check in front of every staff route.
class LanService {
 public:
  explicit LanService(LanContext ctx);

  // A request as its header alone tells, before any PIN is checked or any
  // byte of its body read: the answer it gets at once (a client outside the
  // restaurant network, a `Host` that names another server, the router's own
  // answers), or its route. The guard stamps the client's address on the
  // header, for the PIN check.
  std::expected<Router::Found, Response> judge(const boost::asio::ip::address& peer, Request& header) const;

  // The lane of a judged header, from memory alone: a device key the
  // service knows, else an admission code still valid (in the address or
  // the cookie it left), else the device's address.
  Asker identify(const boost::asio::ip::address& peer, const Request& header) const;

  // Moves each time the counter may have ended sign-ins (KnownDevices::changes):
  // a connection signed in before it moved asks again whether it still is.
  std::uint64_t sign_in_changes() const;
  // Whether the counter ended the sign-ins of `staff` after the count of
  // changes stood at `since`, giving up their keys (KnownDevices::sign_in_ended).
  bool sign_in_ended(std::int64_t staff, std::uint64_t since) const;

  // The turn of a request to a staff route before its PIN check, which the
  // caller keeps until the check is done: it may have to wait for it
  // (PinLockout::take_turn). A request without a PIN guesses nothing and
  // goes at once.
  PinLockout::Turn pin_turn(const Asker& asker, const Request& header) const;

  // The staff member whose PIN a judged header carries, or the refusal's
  // answer (authorize_pin). It takes the database lock: the caller runs it
  // on the request pool.
  std::expected<Authorized, Response> check_pin(const Asker& asker, const Request& header) const;

  // The found route's answer to the whole request, through the guard; `user`
  // is the staff member a staff route serves.
  Response answer(const boost::asio::ip::address& peer, const Router::Found& found, Request& request,
                  const core::User* user) const;

  const LanContext& context() const { return ctx_; }

 private:
  LanContext ctx_;
  Router router_;
};

}  // namespace lan
