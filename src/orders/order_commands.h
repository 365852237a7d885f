#pragma once

#include <vector>

namespace core {
struct Command;
}  // namespace core

namespace orders {
// The order's and the bill's commands beside their bodies: get_order,
// save_order, print_bill, reprint_bill, cancel_order, move_order, merge_orders,
// split_order and settle_order.
std::vector<core::Command> order_commands();
}  // namespace orders
