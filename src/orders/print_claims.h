#pragma once
// A print on its way to paper, by any route a counter window takes it (a KOT
// printed at once, pressed in the failed prints, a waiter's KOT a window
// took, the Orders screen's print; a bill pressed in the failed prints), is
// held by one claim: a number handed to the window with what it prints,
// which the window names when it reports how the print went. While a claim
// holds a ticket no route hands it out again, and a report ends only the
// claim it names: a window that reports late, or twice, never undoes what
// another printed, and a report for a ticket nobody claimed changes nothing.
//
// A window closed or reloaded mid-print, or cut off by a power cut, never
// reports. A claim older than kPrintingHoldSeconds ends without a report:
// a KOT's print whose fate is unknown goes to the failed prints, saying so,
// and the cashier asks the kitchen, then prints it (the kitchen has not got
// it) or dismisses it (it has: what was on its way counts as on paper). A
// take-back waiting on that print follows what the cashier decides, as it
// follows a window's report (kot_paper.h). The claims whose hold ran out end
// at every look the windows make on their own (the failed prints' list, the
// look for waiters' KOTs every 30 seconds) and before any route takes a
// claim, so the cashier sees such a print with nobody pressing anything; a
// start ends every claim of the run before, whose windows are gone.

#include <cstdint>
#include <optional>
#include <string_view>

#include "base/result.h"
#include "core/db.h"
#include "orders/unprinted.h"

namespace orders {

// How long a claim holds its print: well past the printers' own time-outs
// for every part of a KOT, so that a window still printing is never thought
// gone.
inline constexpr std::int64_t kPrintingHoldSeconds = 120;

// Why a KOT whose print's fate is unknown waits in the failed prints.
inline constexpr std::string_view kPrintMayNotHavePrinted =
    "A counter window was printing this KOT and never said whether it printed (it was closed or reloaded, or the "
    "power went). Ask the kitchen whether they have it: print it if they do not, dismiss it if they do.";

// The claim that holds a print of `key` now; none when no window holds one.
base::Result<std::optional<std::int64_t>> claim_of(db::Connection& conn, const UnprintedKey& key);

// A claim of `key` for the window that prints it now, inside the caller's
// transaction: its number, which the window's report names. Every route
// finds the print free (claim_of) in the same step first: another claim
// that holds it is a conflict.
base::Result<std::int64_t> take_claim(db::Connection& conn, const UnprintedKey& key);

// A window reports, naming its claim: when `claim` is the one that holds
// `key`, it ends, and true; otherwise false, and nothing changes. Inside the
// caller's transaction.
base::Result<bool> end_claim(db::Connection& conn, const UnprintedKey& key, std::int64_t claim);

// Ends the claims whose hold ran out, inside the caller's transaction: a
// KOT's print goes to the failed prints as one whose fate is unknown, and a
// bill's entry is free to press again. Answers whether the failed prints
// changed.
base::Result<bool> end_lapsed_claims_within(db::Connection& conn);
// The same in a transaction of its own.
base::Result<bool> end_lapsed_claims(db::Connection& conn);

// At start, before any window: every claim ends, and every KOT print left on
// its way (under a claim, or by a release before them, which kept none) goes
// to the failed prints as one whose fate is unknown; one a printer may hold
// part of waits there already, as it was.
base::Status end_prints_of_last_run(db::Connection& conn);

// The cashier dismissed the KOT's entry in the failed prints: a print of it
// whose fate was unknown reached the kitchen, which has it, and counts as on
// paper from now on. A print a window holds now is that window's to report.
// Inside the caller's transaction; answers whether the failed prints changed
// (a take-back waiting on that print goes there).
base::Result<bool> dismiss_unknown_print(db::Connection& conn, std::int64_t kot_id);

}  // namespace orders
