#pragma once
// The routes a counter window prints a KOT by, beside the failed prints
// (unprinted.h) and a waiter's KOT waiting for a window (phone_kots.h): the
// KOT it just sent or its cancel took back, printed at once, and the Orders
// screen's print of a ticket. Each prints the slip the one rule gives
// (kot_paper.h) under a claim (print_claims.h), and the window reports how
// the print went, naming its claim.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "base/result.h"
#include "core/db.h"
#include "core/raw_json.h"
#include "orders/kot_paper.h"

namespace orders {

// Asked: the cashier pressed for the KOT to print. Auto: it prints when the
// counter prints KOTs by itself (phone_kots_print), as decided now, not by
// what a window read of the settings when it opened.
enum class PrintWhen { Asked, Auto };
base::Result<PrintWhen> read_print_when(std::string_view word);

// What a route answers the window, and whether the failed prints changed
// meanwhile (a print whose hold ran out went there, print_claims.h).
struct KotPrintAnswer {
  core::RawJson answer;
  bool unprinted_changed = false;
};

// Takes a KOT just sent, or a cancel's take-back, to print at once: null
// when it is not to print now (Auto and the counter prints none by itself,
// or another route prints it, or a window holds it already); {kot, lines,
// claim}, its slip, which is on its way to paper until the window reports
// naming `claim`, with mayStopUnprinted when it has any (kot_paper.h); or,
// when nothing of it is to print, nothing_to_print_json.
base::Result<KotPrintAnswer> claim_kot_print(db::Connection& conn, std::int64_t kot_id, PrintWhen when);

// A window reports the print of a KOT it took by any route, naming its
// `claim`: printed whole (`unprinted` none), or all but its lines at the
// places given (empty: none printed), of which those of `doubt` went to a
// printer that may hold part of them. What printed is on the kitchen's
// paper (kot_paper.h: end_slip), the rest goes to the failed prints (the
// lines in doubt on their way, the entry saying why), and the ticket waits
// for a window no more. A claim that does not hold the KOT now (ended by its
// hold, or never given) changes nothing. Inside the caller's transaction;
// answers whether the failed prints changed.
base::Result<bool> report_kot_print_within(db::Connection& conn, std::int64_t kot_id, std::int64_t claim,
                                           std::optional<std::span<const std::int64_t>> unprinted,
                                           const PrintDoubt& doubt = {});

// The same in a transaction of its own, for a KOT the database has.
base::Result<bool> report_kot_print(db::Connection& conn, std::int64_t kot_id, std::int64_t claim,
                                    std::optional<std::span<const std::int64_t>> unprinted,
                                    const PrintDoubt& doubt = {});

// The Orders screen's print of a ticket:
// - {kind: "paper", kot}: what it put on the kitchen's paper, to print again;
// - {kind: "alerts", key}: it waits in the failed prints, which print it;
// - {kind: "claimed", kot, lines, claim}: it never reached paper (sent
//   without printing, or waiting for a counter window): its slip, on its
//   way to paper until the window reports naming `claim`, and no longer
//   waiting for a window; with mayStopUnprinted when it has any;
// - {kind: "busy", kotNo}: another window is printing it now;
// - {kind: "unwanted", ...nothing_to_print_json}: nothing of it to print.
base::Result<core::RawJson> reprint_kot(db::Connection& conn, std::int64_t kot_id);

}  // namespace orders
