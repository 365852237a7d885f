#pragma once
// How many lines one order may hold (core::kMaxOrderLines), held wherever
// lines come onto an order: the counter's and the phones' saves, a merge and
// a split. An order an earlier version stored past the limit keeps every
// line, loads, prints and settles as it is, and may lose lines, but no change
// may make it longer.

#include <cstdint>

#include "base/result.h"
#include "core/db.h"

namespace orders {

// Refuses a change that leaves an order with `after` lines where it had
// `before`, when `after` is past the limit and more than `before`: "An order
// can hold at most 500 dishes."
base::Status check_line_count(std::int64_t after, std::int64_t before);

// The lines stored for the order, those at quantity 0 that the kitchen has
// still to hear of among them. The caller holds the database lock.
base::Result<std::int64_t> stored_line_count(db::Connection& conn, std::int64_t order_id);

}  // namespace orders
