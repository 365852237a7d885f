#pragma once
// A waiter's phone saves an order and reads one back. What a waiter may
// change is the orders' rule (orders/waiter_save.h); the service has signed
// the waiter in, and the route checks the captain switch and answers a
// refusal with 404 for an unknown order, 409 for one the counter has taken
// over or another device has changed since it was loaded (the phone reloads)
// and for a change that is the counter's to make, and 400 for the rest.

#include <string_view>

#include "lan/context.h"
#include "lan/http.h"

namespace lan {

inline constexpr std::string_view kCaptainAppOffText = "Captain app is turned off on the counter PC.";

Response lan_save_order(const LanContext& ctx, const RouteCall& call);
Response lan_get_order(const LanContext& ctx, const RouteCall& call);

}  // namespace lan
