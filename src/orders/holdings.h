#pragma once
// Who holds each sent dish now. A KOT's line was sent for one order line; a
// split may since have moved some of its dishes to a line of another bill,
// and a take-back or a cancel may have ended some. Each part of a sent line
// that a bill still holds is one row (the KOT line, the order line holding
// it, how many), so a cancel ends exactly what the cancelled bill holds and
// the kitchen list shows on each ticket what the standing bills hold there.
// Order lines keep their ids through saves, merges and moves, so a merge or
// a move changes no holding: the lines, and with them their bills, go along.
//
// After every command, an order line's holdings add up to its `kot_qty`,
// except for the units a line was sent before holdings were kept, which no
// ticket holds. Every writer of `kot_qty` keeps it so, through these three,
// inside its own transaction; the caller holds the database lock. A release
// from before the holdings keeps none of this; every start brings the
// holdings of the recent tickets back to what their lines sent
// (core/kot_holdings.h).

#include <cstdint>

#include "base/result.h"
#include "core/db.h"

namespace orders {

// A KOT's line of `qty` dishes, sent for the order line, is held by it whole.
base::Status hold_sent_line(db::Connection& conn, std::int64_t kot_item_id, std::int64_t order_item_id,
                            std::int64_t qty);

// A take-back of `qty` of the order line, by the KOT line `takeback_kot_item_id`,
// ends that many of its holdings: those the kitchen has not started on first
// (new, then preparing, ready, served), the newest ticket first within a
// state. It records which KOT lines it ended and how many (`kot_takebacks`;
// what no ticket held, sent before holdings were kept, with none), so that
// the kitchen's notice of it names the tickets its dishes came off.
base::Status end_holdings(db::Connection& conn, std::int64_t order_item_id, std::int64_t qty,
                          std::int64_t takeback_kot_item_id);

// A split that moves `qty` sent units of `from` to the new bill's line `to`
// moves that many holdings: those furthest along first (served, ready,
// preparing, new), the oldest ticket first within a state, since a bill split
// at the table usually takes away what its guests already ate. Read before
// the split lowers `from`'s `kot_qty`: units no ticket holds count as the
// oldest and move first.
base::Status move_holdings(db::Connection& conn, std::int64_t from, std::int64_t to, std::int64_t qty);

}  // namespace orders
