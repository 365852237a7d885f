#pragma once
// The routes a counter window prints a KOT by, beside the failed prints
// (unprinted.h) and a waiter's KOT waiting for a window (phone_kots.h): the
// KOT it just sent or its cancel took back, printed at once, and the Orders
// screen's print of a ticket. Each prints the slip the one rule gives
// (kot_paper.h), and a print that reaches paper is reported back.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "base/result.h"
#include "core/db.h"
#include "core/raw_json.h"

namespace orders {

// Asked: the cashier pressed for the KOT to print. Auto: it prints when the
// counter prints KOTs by itself (phone_kots_print), as decided now, not by
// what a window read of the settings when it opened.
enum class PrintWhen { Asked, Auto };
base::Result<PrintWhen> read_print_when(std::string_view word);

// Takes a KOT just sent, or a cancel's take-back, to print at once: null
// when it is not to print now (Auto and the counter prints none by itself,
// or another route prints it); {kot, lines}, its slip, which is on its way
// to paper until reported; or, when nothing of it is to print,
// nothing_to_print_json.
base::Result<core::RawJson> claim_kot_print(db::Connection& conn, std::int64_t kot_id, PrintWhen when);

// What the window printed of it (phone_kots.h: report_kot_print_within).
// Answers whether the failed prints changed.
base::Result<bool> report_kot_print(db::Connection& conn, std::int64_t kot_id,
                                    std::optional<std::span<const std::int64_t>> unprinted);

// The Orders screen's print of a ticket:
// - {kind: "paper", kot}: what it put on the kitchen's paper, to print again;
// - {kind: "alerts", key}: it waits in the failed prints, which print it;
// - {kind: "claimed", kot, lines}: it never reached paper (sent without
//   printing, or waiting for a counter window): its slip, on its way to
//   paper until reported, and no longer waiting for a window;
// - {kind: "busy", kotNo}: another window is printing it now;
// - {kind: "unwanted", ...nothing_to_print_json}: nothing of it to print.
base::Result<core::RawJson> reprint_kot(db::Connection& conn, std::int64_t kot_id);

}  // namespace orders
