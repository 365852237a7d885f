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
#include "core/sql_text.h"
#include "orders/kot.h"

namespace orders {

// The conditions below are on kots k joined with orders o.

// A KOT the kitchen has not done with: not served, made in the last twelve
// hours. Created-at and the cut-off are local-time texts of one form, so
// comparing them as text compares the times.
inline constexpr char kOpenKotSql[] =
    "k.status <> 'served' AND k.created_at >= datetime('now','localtime','-12 hours')";
// An order whose food is still wanted. A cancelled order's food is nobody's
// (its cancel took the dishes back with a ticket of its own); a merged
// order's KOTs moved to the order that took it in.
inline constexpr char kOrderStandsSql[] = "o.status NOT IN ('cancelled','merged')";

// Food for the kitchen to make. The kitchen screens and the header's counts
// of new, preparing and ready tickets read this one condition.
inline constexpr auto kKitchenWorkSql = core::sql_join(kOpenKotSql, " AND ", kOrderStandsSql);
// What the kitchen screens list: its work, and beside it the ticket that
// takes a cancelled order's dishes back, until the kitchen has seen it and
// cleared it (served, as any ticket leaves the list). The cut-off stands
// outside the choice so that the list reads the recent KOTs alone.
inline constexpr auto kKitchenListSql =
    core::sql_join(kOpenKotSql, " AND (", kOrderStandsSql, " OR k.cancels_order = 1)");

// The KOTs the kitchen screens list, oldest first, each with its lines. The
// caller holds the database lock.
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
