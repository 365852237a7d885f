#pragma once

#include <vector>

namespace core {
struct Command;
}  // namespace core

namespace orders {
// The order lists' commands beside their bodies: open_orders, table_orders,
// running_orders and list_orders.
std::vector<core::Command> order_list_commands();
}  // namespace orders
