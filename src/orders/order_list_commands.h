#pragma once

namespace core {
class Dispatcher;
}  // namespace core

namespace orders {
// The order lists' commands beside their bodies: open_orders, table_orders,
// running_orders and list_orders.
void register_order_list_commands(core::Dispatcher& dispatcher);
}  // namespace orders
