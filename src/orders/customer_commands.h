#pragma once

namespace core {
class Dispatcher;
}  // namespace core

namespace orders {
// Gives the customer, dues and loyalty commands their bodies: find_customer,
// list_customers, customer_orders, list_dues, receive_due, adjust_points and
// loyalty_history.
void register_customer_commands(core::Dispatcher& dispatcher);
}  // namespace orders
