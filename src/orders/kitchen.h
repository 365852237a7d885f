#pragma once
// The kitchen's view of the KOTs: the open ones for the kitchen screens, every
// KOT of one order for the billing screen, and the four states a KOT goes
// through. The page and the kitchen display on the restaurant network run the
// same operations.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "core/db.h"
#include "core/raw_json.h"
#include "orders/kot.h"

namespace orders {

// The KOTs before the kitchen, as a condition on kots k joined with orders o:
// not yet served, made in the last twelve hours, of orders that are not
// merged. A cancelled order's tickets stay beside the one that took its
// dishes back, as a dish taken back from a running order does; an order
// cancelled without that ticket (before the cancel made one) still counts
// dishes as with the kitchen, and its tickets stay off as they were. The
// kitchen screens and the header's counts read this one condition.
// Created-at and the cut-off are local-time texts of one form, so comparing
// them as text compares the times.
inline constexpr char kBeforeTheKitchenSql[] =
    "k.status <> 'served' AND o.status <> 'merged'"
    " AND (o.status <> 'cancelled'"
    " OR NOT EXISTS (SELECT 1 FROM order_items oi WHERE oi.order_id = o.id AND oi.kot_qty > 0))"
    " AND k.created_at >= datetime('now','localtime','-12 hours')";

// The KOTs before the kitchen, oldest first, each with its lines. The caller
// holds the database lock.
base::Result<std::vector<Kot>> list_kds_kots(db::Connection& conn);

// Sets a KOT's state: exactly "new", "preparing", "ready" or "served", else
// "Unknown KOT status.". Becoming ready stamps `ready_at`. Any state may follow
// any other; an id that names no KOT changes nothing and succeeds. The caller
// holds the database lock.
base::Status update_kot_status(db::Connection& conn, std::int64_t kot_id, std::string_view status);

// Every KOT of one order, served and old ones included, by id.
base::Result<std::vector<Kot>> load_order_kots(db::Connection& conn, std::int64_t order_id);

// Every KOT of an order that exists, as the JSON array the billing screen shows.
base::Result<core::RawJson> list_kots(db::Connection& conn, std::int64_t order_id);

}  // namespace orders
