#pragma once
// Taking a settled bill's raw materials out of stock through the recipes.
// Every settled bill is deducted, whether paid, on credit or no-charge, and
// never twice. Stock may go below zero: a sale is never stopped for lack of
// stock, because the kitchen has already cooked the dish.

#include <cstdint>

#include "base/result.h"
#include "core/db.h"

namespace orders {

// Writes one `sale` move per stock item the order's lines use (their summed
// use, negated), lowers each item's quantity by it and marks the order
// deducted, also when nothing was used. An order already marked is left
// alone. The caller holds the database lock and the transaction, so the
// moves, the quantities and the mark stay or go with the caller's work.
base::Status deduct_stock(db::Connection& conn, std::int64_t order_id);

}  // namespace orders
