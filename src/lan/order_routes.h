#pragma once
// A waiter's phone saves an order and reads one back. A waiter may take orders
// but not change money matters: new lines cost what the menu says, lines
// already on the order keep their stored prices, discounts, coupon, charges
// and tip of an existing order stay as the counter set them, a new order's
// charges are never negative, and the waiter and user of an order are the
// signed-in staff member, whatever the body says. A phone that saves a copy
// someone else has changed since it was loaded is refused with 409 and the
// reason, and reloads.

#include <string_view>

#include "lan/context.h"
#include "lan/http.h"

namespace lan {

inline constexpr std::string_view kCaptainAppOffText = "Captain app is turned off on the counter PC.";
inline constexpr std::string_view kOrderNotFoundText = "Order not found.";
inline constexpr std::string_view kOrderPrintedText = "This bill is already printed. Ask the cashier to change it.";
inline constexpr std::string_view kNegativeChargeText = "Packing and delivery charges cannot be negative.";

Response lan_save_order(const LanContext& ctx, const RouteCall& call);
Response lan_get_order(const LanContext& ctx, const RouteCall& call);

}  // namespace lan
