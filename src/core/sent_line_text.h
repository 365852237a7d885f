#pragma once
// How an order line reads on a KOT, as SQL over an `order_items` row named
// `oi`: the name with its size in brackets, and the note followed by the
// add-ons' names in the order they were chosen. Every KOT's lines are written
// with it, and the start's reconcile of the sent dishes' holdings
// (core/kot_holdings.h) finds the order lines a ticket's lines were sent for
// by it.

#include "core/sql_text.h"

namespace core {

inline constexpr char kSentNameSql[] =
    "oi.name || CASE WHEN oi.variant_name <> '' THEN ' (' || oi.variant_name || ')' ELSE '' END";

namespace detail {
// The add-ons' names joined as a ticket writes them after the first's plus
// sign; NULL when the array names nobody.
inline constexpr char kSentAddonNamesSql[] =
    "(SELECT group_concat(a.name, ', +') FROM "
    "(SELECT json_extract(j.value, '$.name') AS name FROM json_each(oi.addons) AS j ORDER BY j.key) AS a)";
}  // namespace detail

// A line whose add-ons text is not JSON fails here with the database's JSON
// error until it is saved again.
inline constexpr auto kSentNoteSql = sql_join(
    "TRIM(CASE WHEN oi.addons <> '[]' THEN "
    // An add-ons array without entries names nobody: the note alone, not NULL.
    "COALESCE(oi.note || ' +' || ",
    detail::kSentAddonNamesSql, ", oi.note) ELSE oi.note END)");

// The add-ons alone, as the note written by kSentNoteSql ends with them
// ("+Extra Butter, +Extra Cheese"); empty for a line without. A save may
// change a sent line's note: what it ordered is its name and these.
inline constexpr auto kSentAddonsSql = sql_join("CASE WHEN oi.addons <> '[]' THEN COALESCE(TRIM(' +' || ",
                                                detail::kSentAddonNamesSql, "), '') ELSE '' END");

}  // namespace core
