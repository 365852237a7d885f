#pragma once

#include <vector>

namespace core {
struct Command;
}  // namespace core

namespace orders {
// Gives the customer, dues and loyalty commands their bodies: find_customer,
// list_customers, customer_orders, list_dues, receive_due, adjust_points and
// loyalty_history.
std::vector<core::Command> customer_commands();
}  // namespace orders
