#pragma once
// The route table of the restaurant-network service and the one entry point
// every request goes through: the guard around the router.

#include <boost/asio/ip/address.hpp>

#include "lan/context.h"
#include "lan/http.h"
#include "lan/router.h"

namespace lan {

// All 18 routes. No route outside /api/ asks for a PIN; every /api/ route does.
Router make_router(const LanContext& ctx);

// The guard wrapping the router, its fallback included.
class LanService {
 public:
  explicit LanService(LanContext ctx);
  // `signed_in`, when given, is told whether the request carried a right PIN.
  Response handle(const boost::asio::ip::address& peer, Request& request, bool* signed_in = nullptr) const;
  // The request's turn before `handle`, which the caller waits out and keeps
  // until the request is answered: a request to a route that checks a PIN
  // may have to wait for it (PinLockout::take_turn); any other goes at once.
  PinLockout::Turn pin_turn(const boost::asio::ip::address& peer, const Request& request) const;
  const LanContext& context() const { return ctx_; }

 private:
  LanContext ctx_;
  Router router_;
};

}  // namespace lan
