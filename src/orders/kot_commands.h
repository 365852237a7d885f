#pragma once

namespace core {
class Dispatcher;
}  // namespace core

namespace orders {
// Gives the KOT, kitchen and order-list commands their bodies: send_kot,
// list_kots, kds_list, set_kot_status, open_orders, table_orders,
// running_orders and list_orders.
void register_kot_and_list_commands(core::Dispatcher& dispatcher);
}  // namespace orders
