#pragma once
// What a waiter may change on an order. A waiter may take orders but not
// change money matters: new lines cost what the menu says, lines already on
// the order keep their stored prices, discounts, coupon, charges and tip of
// an existing order stay as the counter set them, a new order has none of
// them, and the waiter and user of an order are the signed-in staff
// member, whatever the phone sent. The order's type sets its service charge
// and its area markup, so a phone takes dine-in orders at a table: an
// existing order keeps its type, and stays on a table or off the tables as
// it was. The customer book is the counter's: a phone's save never creates
// or changes a customer, an existing order keeps its customer's name, phone,
// address and link, and a new one has none. Once the bill is printed the
// order is the counter's, and a copy someone else has changed since it was
// loaded is refused so that the phone reloads. What the kitchen has been sent
// is the counter's to take back, with its approval and audit: a phone may not
// lower a sent line below it or drop the line, nor send a line below 0, so
// once its save is written the order holds at least as much of every dish (an
// item in one size) as the kitchen has. An order moves to another table from
// a phone only as a new order could come to that table.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/db.h"
#include "orders/order_records.h"

namespace orders {

inline constexpr std::string_view kOrderNotFoundText = "Order not found.";
inline constexpr std::string_view kOrderPrintedText = "This bill is already printed. Ask the cashier to change it.";
// A settled, cancelled or merged order, which a phone may neither read nor change.
inline constexpr std::string_view kOrderClosedText = "This bill is closed at the counter.";
inline constexpr std::string_view kPhoneOrderTypeText =
    "Phones take only dine-in orders at tables. Ask the counter to change the order type.";

// Saves the order a waiter's phone sent, signed in as `staff_id`, after
// putting back every field a waiter may not change. The caller holds the
// database lock from before this call, so nothing comes between the checks
// and the save. Refusals: not found for an order that does not exist
// (kOrderNotFoundText) or is closed (kOrderClosedText); conflict for a printed
// bill, a copy changed elsewhere, food the kitchen was sent or a table that
// is taken; refused for an order of another type or place
// (kPhoneOrderTypeText); anything else as the save answered it.
base::Result<Order> save_waiter_order(db::Connection& conn, OrderInput input, std::optional<std::int64_t> staff_id);

// The order as a waiter's phone may read it: only while it is open. A closed
// bill holds the customer's name, phone and address, and every one of them
// would be read by walking the ids. Refusals: not found for an order that
// does not exist or is closed (kOrderClosedText). The caller holds the lock.
base::Result<Order> load_waiter_order(db::Connection& conn, std::int64_t order_id);

}  // namespace orders
