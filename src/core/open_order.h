#pragma once
// An open order is one the restaurant is still serving: "running" while it is
// taken and sent to the kitchen, "printed" once its bill is out but before it
// is settled. Paid, cancelled and merged orders are closed. The floor and the
// orders both ask this of the same orders table, so the rule sits here, below
// them both.

#include <string_view>

namespace core {

// The statuses of an open order as an SQL list: `status IN ` followed by this.
inline constexpr char kOpenOrderStatuses[] = "('running','printed')";

// The same rule for a status already read.
constexpr bool is_open_order_status(std::string_view status) { return status == "running" || status == "printed"; }

}  // namespace core
