#pragma once
// How an order line reads on a KOT, as SQL over an `order_items` row named
// `oi`: the name with its size in brackets, and the note followed by the
// add-ons' names in the order they were chosen. Every KOT's lines are written
// with it, and the start's reconcile of the sent dishes' holdings
// (core/kot_holdings.h) finds the order lines a ticket's lines were sent for
// by it.

namespace core {

inline constexpr char kSentNameSql[] =
    "oi.name || CASE WHEN oi.variant_name <> '' THEN ' (' || oi.variant_name || ')' ELSE '' END";
// A line whose add-ons text is not JSON fails here with the database's JSON
// error until it is saved again.
inline constexpr char kSentNoteSql[] =
    "TRIM(CASE WHEN oi.addons <> '[]' THEN "
    // An add-ons array without entries names nobody: the note alone, not NULL.
    "COALESCE(oi.note || ' +' || (SELECT group_concat(a.name, ', +') FROM "
    "(SELECT json_extract(j.value, '$.name') AS name FROM json_each(oi.addons) AS j ORDER BY j.key) AS a), oi.note) "
    "ELSE oi.note END)";

}  // namespace core
