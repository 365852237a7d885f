#pragma once
// Loading the full Order: the row with its table, area and waiter names, its
// lines with their add-ons, its payments, its KOT numbers and its loyalty
// figures. Every operation that answers an order reloads it this way after
// its changes are committed.

#include <cstdint>

#include "base/result.h"
#include "core/db.h"
#include "core/raw_json.h"
#include "orders/order_records.h"

namespace orders {

// The caller holds the database lock; nothing is written. An unknown id fails
// with "Order {id} was not found." A missing area leaves `areaName` null and
// stored add-on text that cannot be read leaves that line without add-ons:
// neither keeps the order from loading.
base::Result<Order> load_order(db::Connection& conn, std::int64_t order_id);

// The customer's points: the sum of their loyalty moves, 0 without any.
base::Result<std::int64_t> customer_loyalty_balance(db::Connection& conn, std::int64_t customer_id);

// Body of `get_order`.
base::Result<core::RawJson> get_order(db::Connection& conn, std::int64_t order_id);

}  // namespace orders
