#pragma once
// Saving an order: the one way an order comes into being and changes. The
// sender (the cashier's page, or a waiter's phone through the restaurant
// network) sends the whole order as it should be; the save makes the database
// agree with it in one transaction.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "core/app_state.h"
#include "core/audit_log.h"
#include "core/db.h"
#include "core/raw_json.h"
#include "core/stored_values.h"
#include "orders/order_records.h"

namespace orders {

// What a new order on a table that already has an open one is refused with.
inline constexpr std::string_view kTableTakenText = "This table already has a running order.";

// Every kind of order the restaurant serves; the bill, the floor and the
// reports know no other.
inline constexpr std::span<const std::string_view> kOrderTypes = core::kOrderTypes;
inline constexpr std::string_view kUnknownOrderTypeText = "An order must be Dine In, Pick Up or Delivery.";

// Refuses, before anything is read or written, an order of a type not in
// kOrderTypes, a new order of more lines than an order may hold
// (orders/line_count.h), a line whose quantity is below 0 or past the most
// one line holds, and a new line whose quantity is below 1: a negative line
// would take food back from the kitchen and money off the bill without
// anyone's approval. A stored line may stay at 0 until the kitchen hears that
// it was taken back.
base::Status check_order_input(const OrderInput& input);

// Refuses, before anything is written, an order whose fields or lines the
// order's columns may not hold (core/stored_values.h), in a sentence that
// names the field, and for a line its dish: guests, charges, the discount,
// the texts' lengths, and a line's price (a line below ₹0 would be a discount
// nobody approved), tax rate and add-ons. The phones' save asks it of the
// order as it will be written, after putting back what a waiter may not
// change.
base::Status check_order_values(const OrderInput& input);

// Refuses a save of stored order `order_id` that would leave it holding more
// lines than an order may hold and more than it holds now
// (orders/line_count.h), counting the lines it keeps at 0 for the kitchen and
// every line `items` names; a new order's length is check_order_input's. The
// phones' save asks it before it looks up the menu for each line. The caller
// holds the database lock.
base::Status check_order_lines(db::Connection& conn, std::int64_t order_id, const std::vector<OrderItem>& items);

// Refuses what check_order_input, check_order_values and check_order_lines
// refuse and a new line whose size check_line_sizes refuses, links or creates the customer by the
// trimmed phone, refuses an order that is no longer open ("Order is already
// {status}.", a conflict), a save naming a revision the order has moved past
// (kStaleOrderText) or a new order on a table that has an open one
// (kTableTakenText), writes the order and its lines, zeroes or deletes the
// stored lines the input no longer has, recalculates the bill, takes off a
// coupon whose minimum the subtotal no longer reaches (the save goes on
// without it: orders/coupon_minimum.h; a save that changes neither the
// dishes nor the discount of a bill printed with its coupon keeps it),
// commits and reloads the order. With an `approval`, the save is a manual
// discount the cashier applied: its audit entry (action "discount", the
// order, the discount amount the bill now gives, "10%" or "₹30") is written
// from the row saved, in the save's transaction; a save whose discount is a
// coupon or none is refused one. Any failure before the commit leaves nothing
// behind, not even the customer. The caller holds the database lock; the
// transaction is this function's own.
base::Result<Order> upsert_order(db::Connection& conn, const OrderInput& input,
                                 const std::optional<core::Approval>& approval = std::nullopt);

// upsert_order for a sender that may not touch the customer book: no
// customer row is created or changed, and the order is linked to
// `customer_id` whatever phone it carries.
base::Result<Order> upsert_order_keeping_customer(db::Connection& conn, const OrderInput& input,
                                                  std::optional<std::int64_t> customer_id);

// Body of `save_order`. It locks for the save alone: the cashier's and the
// phones' saves queue on this lock at rush hour, so the order's JSON is read
// before it and the answer written after it.
base::Result<core::RawJson> save_order(core::AppState& state, const OrderInput& input,
                                       const std::optional<core::Approval>& approval = std::nullopt);

}  // namespace orders
