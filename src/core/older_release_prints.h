#pragma once
// What an older release printed, marked as this release marks it.
//
// The releases before the paper record (orders/kot_paper.h) printed every
// KOT as sent the moment they made it, unless the printer failed (the
// failed prints) or it waited for a counter window, and kept no record of
// it; they printed a bill with its coupon without the mark that keeps it at
// the total printed (orders/coupon_minimum.h). The two releases before the
// newer-file check still open this release's files and write tickets and
// print bills on them. An older release runs this file's triggers too, so
// only the program's own writes tell its tickets apart: every KOT it makes
// moves `kot_paper_kept` on to it, and a KOT past that was written by an
// older release since this one last ran. A bill tells by itself: this
// program leaves no bill printed with its coupon unmarked but one it split
// after it printed, and a split leaves its trace.
//
// These add rows to the paper record and marks to bills and rewrite no
// value, so they keep no copy of the file first.

#include <cstdint>

#include "base/result.h"
#include "core/db.h"

namespace core {

// The paper of every KOT through `kot_id` is this program's own to record:
// inside the transaction that makes that KOT, and once a start has taken
// what an older release wrote.
base::Status account_for_kots_through(db::Connection& conn, std::int64_t kot_id);

// On the first start that finds `kot_paper_kept` missing (version 10's
// table), after the paper record exists, in one transaction: makes it,
// accounting for every KOT the file holds; and on a file whose paper record
// an earlier release of it began (which took only the last day's tickets),
// takes the tickets from before that record, more than a day old, to be on
// paper as sent, unless they wait in the failed prints or for a window.
base::Status add_kot_paper_kept(db::Connection& conn);

// On every start, once the orders have the mark's column: each bill still
// printed with its coupon, unmarked (a release before the mark printed it,
// before this release first ran or since it last ran), is marked as this
// release marks the bills it prints, so that it settles at the total
// printed; unless it was split since it was first printed: no paper shows
// what is left of it, and its coupon is judged again. Reads only the
// printed bills, and for those split since, the orders made since.
base::Status mark_older_release_bills(db::Connection& conn);

// On every start: the lines of the tickets an older release wrote since
// this release last ran are on paper as sent, unless they wait in the
// failed prints or for a window, as the first start of this release takes
// the tickets from before it. Reads only those tickets.
base::Status take_older_release_tickets(db::Connection& conn);

}  // namespace core
