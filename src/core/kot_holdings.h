#pragma once
// Who holds each sent dish (orders/holdings.h), where the start needs it as
// the till does: which of an order line's holdings a take-back ends, and the
// start's reconcile of the holdings with what each order line has sent.

#include <cstdint>
#include <vector>

#include "base/result.h"
#include "core/db.h"

namespace core {

// A ticket's state as far as the kitchen got, as SQL over `kots k`: 0 for
// new to 3 for served.
inline constexpr char kKotProgressSql[] =
    "CASE k.status WHEN 'new' THEN 0 WHEN 'preparing' THEN 1 WHEN 'ready' THEN 2 ELSE 3 END";

// Takes `by` off the holding `id` of `held` dishes; a holding of none is no
// holding, and goes.
base::Status lessen_holding(db::Connection& conn, std::int64_t id, std::int64_t held, std::int64_t by);

// Ends `qty` of the order line's holdings: those the kitchen has not started
// on first (new, then preparing, ready, served), the newest ticket first
// within a state. What is left was sent before holdings were kept: no ticket
// holds it. `ended`, when given, gets each KOT line ended and how many.
struct EndedHolding {
  std::int64_t kot_item_id = 0;
  std::int64_t qty = 0;
};
base::Status end_line_holdings(db::Connection& conn, std::int64_t order_item_id, std::int64_t qty,
                               std::vector<EndedHolding>* ended = nullptr);

// Brings the holdings of the tickets the kitchen may still need (sent in the
// last 24 hours, waiting in the failed prints or for a counter window) back
// to what their order lines have sent, on every start. The holdings are kept
// by every KOT this program writes; a release from before them, run on the
// file for a while, wrote tickets and take-backs without them. For each
// order line that could hold those tickets' dishes whose holdings add up to
// more than it has sent (a standing bill's `kot_qty`; a cancelled one's
// nothing), the excess ends as a take-back ends it (end_line_holdings); for
// each that has more sent than held, the rest is held on those tickets,
// matched by the dish a ticket's line names (a note changed since the ticket
// only tells apart lines of one dish), oldest first, on what each ticket
// line has left to hold: what it sent less what its bills hold of it and
// what a later take-back of the same dish by one of those bills took off it.
// What matches nothing stays unheld. A take-back of those tickets that the
// older release wrote, with no record of what it took off, gets one
// (kot_takebacks): the lines it took off as above, and what no line had room
// for off none the program knows; marked as already dealt with on paper, as
// that release printed it, unless its ticket still waits to print. Adds, lessens and ends holdings and adds records
// of take-backs only, inside the caller's transaction; a file whose holdings
// and records agree is read, not written.
base::Status reconcile_kot_holdings(db::Connection& conn);

}  // namespace core
