#pragma once
// Rearranging open orders on the floor: moving them to a free table, folding
// one into another, and taking chosen quantities onto a new bill. "Open" means
// running or printed. The page offers these by permission; the operations
// themselves check none.

#include <cstdint>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "core/db.h"
#include "core/raw_json.h"
#include "orders/order_records.h"

namespace orders {

// Moves the open orders of the order's table (or the one table-less order) to
// a free table as dine-in orders and recalculates the order, in one
// transaction. A printed bill whose figures the move changed (a takeaway
// that now bears the service charge, a service charge changed since the
// print) is running again (reopen_printed_bill); one whose figures stand
// stays printed. An order that is no longer open is refused with "Order is
// already {status}." so that a settled bill is never recomputed away from its
// payments. The caller holds the database lock.
base::Status move_order_to_table(db::Connection& conn, std::int64_t order_id, std::int64_t table_id);

// Folds `from_id` into `into_id` (lines, KOTs and guests) and retires it as
// merged, its reason core::kMergedIntoReason and the target's id; one
// transaction; answers the reloaded target. The caller holds the database
// lock.
base::Result<Order> merge_order_into(db::Connection& conn, std::int64_t from_id, std::int64_t into_id);

// Takes the chosen quantities onto a new bill for the same table and guests,
// units already sent to the kitchen first; one transaction; answers the new
// order. A source left below its coupon's minimum loses the coupon
// (orders/coupon_minimum.h). A source that is no longer open is refused with
// "Order is already {status}." so that a paid bill's lines are never billed
// twice. The caller holds the database lock.
base::Result<Order> split_order_lines(db::Connection& conn, std::int64_t order_id, const std::vector<SplitLine>& lines);

// merge_order_into and split_order_lines as the commands answer them. An
// order merged into itself is refused before the database is touched.
base::Result<core::RawJson> merge_orders(db::Connection& conn, std::int64_t from_id, std::int64_t into_id);
base::Result<core::RawJson> split_order(db::Connection& conn, std::int64_t order_id,
                                        const std::vector<SplitLine>& lines);

}  // namespace orders
