#pragma once
// An open order is one the restaurant is still serving: "running" while it is
// taken and sent to the kitchen, "printed" once its bill is out but before it
// is settled. Paid, cancelled and merged orders are closed. The floor and the
// orders both ask this of the same orders table, so the rule sits here, below
// them both.

#include <cstdint>
#include <string_view>

#include "base/result.h"
#include "core/db.h"

namespace core {

// The statuses of an open order as an SQL list: `status IN ` followed by this.
inline constexpr char kOpenOrderStatuses[] = "('running','printed')";

// The same rule for a status already read.
constexpr bool is_open_order_status(std::string_view status) { return status == "running" || status == "printed"; }

// A merged order's reason, followed by the id of the order it went into:
// the only place that names where its lines and tickets went.
inline constexpr std::string_view kMergedIntoReason = "Merged into #";

// Raises the order's revision: what the devices holding the order read of
// it changed, and a save made from their copy is stale. The caller holds
// the database lock, inside the change's transaction.
base::Status raise_order_revision(db::Connection& conn, std::int64_t order_id);

// Whether the table has an open order: then no other order may come to it,
// and it may not be deleted. The caller holds the database lock.
base::Result<bool> table_is_taken(db::Connection& conn, std::int64_t table_id);

// The open orders of every table and none, of any date. The caller holds the
// database lock.
base::Result<std::int64_t> count_open_orders(db::Connection& conn);

}  // namespace core
