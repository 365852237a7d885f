#pragma once
// The KOTs and bills the bill printer did not take. The page prints; when
// the printer refuses, the failure is kept here, in the restaurant's
// database, so that a reload of the page, a restart of the program or a
// power cut forgets none of them, and every counter window shows the same
// list until each entry is printed or the cashier dismisses it.
//
// An entry is known by its key, as the page names it: "kot:12" for KOT 12,
// "bill:34" for the bill of order 34 (a new bill of the same order takes the
// old one's place). A KOT's entry keeps the places of its lines still to
// print: a KOT whose kitchen stations took their part before the bill
// printer failed is printed again without giving any station its dishes
// twice. A bill's entry keeps only its order: the bill is read again before
// it is printed, so the paper is always the bill the program holds then.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "core/db.h"
#include "core/raw_json.h"
#include "orders/kitchen.h"
#include "orders/kot_paper.h"

namespace orders {

// A printer off for a whole evening while phones keep sending: the list
// keeps the newest this many, and counts the ones that gave way.
inline constexpr std::int64_t kMaxUnprinted = 100;

// The event every counter window reloads the list on.
inline constexpr std::string_view kUnprintedChanged = "unprinted-changed";

struct UnprintedKey {
  bool kot = false;     // a KOT; else an order's bill
  std::int64_t id = 0;  // the KOT's or the order's id

  // The key as the columns of a row that names it hold it: its KOT, or its
  // order, the other null.
  std::optional<std::int64_t> kot_id() const { return kot ? std::optional(id) : std::nullopt; }
  std::optional<std::int64_t> order_id() const { return kot ? std::nullopt : std::optional(id); }
};

// How every statement that finds the one row of a key, in a table with the
// columns `kot_id` and `order_id`, names it: ?1 whether it is a KOT, ?2 its
// KOT's or order's id.
inline constexpr char kUnprintedKeySql[] = "CASE WHEN ?1 THEN kot_id ELSE order_id END = ?2";

// "kot:12" or "bill:34"; anything else is refused as input.
base::Result<UnprintedKey> read_unprinted_key(std::string_view key);

// Keeps a print the bill printer did not take; for a KOT, `lines` are the
// places of its lines still to print (none: all of them). An entry of the
// same key takes the new failure in its place; a new one past the cap takes
// the place of the oldest that no press is printing. Answers whether the
// list changed.
base::Result<bool> keep_unprinted(db::Connection& conn, const UnprintedKey& key, std::span<const std::int64_t> lines);
// The same inside the caller's transaction; `said`, when not empty, is the
// program's own sentence for why the entry waits instead of the printer's
// failure.
base::Result<bool> keep_unprinted_within(db::Connection& conn, const UnprintedKey& key,
                                         std::span<const std::int64_t> lines, std::string_view said = {});

// The list, oldest first, with how many gave way:
// {"entries":[{key, kind, kot|order, lines, reason, said, printing}], "overflow": n};
// `printing` while a press holds it (print_claims.h).
base::Result<core::RawJson> list_unprinted(db::Connection& conn);

// Holds the entry for a press that prints it, under a claim (print_claims.h),
// and answers it as the list does with the `claim` the press's report names,
// but a KOT with only the slip (kot_paper.h) of its lines still to print
// now, which is on its way to paper until the press reports, and
// `mayBeOnPaper`: whether an earlier print of it may have put part of it on
// the kitchen's paper (a printer that took part of it, or took it and reset
// the connection, or a window that never reported), which the slip tells
// the kitchen, and `mayStopUnprinted` when it has any (kot_paper.h). A KOT
// nothing of which is to print is not held but let go, and answered as
// {key, kind, kotNo, unwanted, changed, waiting} (nothing_to_print_json). A
// KOT whose print in doubt waits for the stop of something taken back from
// it, its own slip not settled yet, is neither held nor changed, and
// answered as {key, kind, kotNo, printFirst}: that stop's ticket number
// (kot_paper.h: stop_to_print_first). Nothing when it is gone or a window
// holds it. Answers too whether the list changed (print_claims.h: a print
// whose hold ran out went there meanwhile).
struct UnprintedClaim {
  std::optional<core::RawJson> entry;
  bool changed = false;
};
base::Result<UnprintedClaim> claim_unprinted(db::Connection& conn, const UnprintedKey& key);

// A press that did not print, naming its `claim`: the entry keeps what is
// left of it (`lines` for a KOT, as `keep_unprinted` takes them), why, and
// the program's own sentence for `reason` "said"; a KOT's lines of `doubt`
// stay on their way to paper, and the entry says why instead (kot_paper.h).
// A press of a print in doubt that did not print leaves what is left of it
// in doubt, and the entry saying so as it did.
// An entry dismissed meanwhile stays gone; what the press printed of a KOT
// is on the kitchen's paper all the same. A claim that no longer holds the
// entry changes nothing. Answers whether the list changed.
base::Result<bool> release_unprinted(db::Connection& conn, const UnprintedKey& key, std::int64_t claim,
                                     std::span<const std::int64_t> lines, std::string_view reason,
                                     std::string_view said, const PrintDoubt& doubt = {});

// The entry leaves:
// - a KOT `printed` by the press that holds it under `claim`: what the press
//   took is on the kitchen's paper; a report that names no claim holding it
//   changes nothing;
// - a bill `printed`, by its press (whose `claim` ends) or another way (its
//   order's bill printed again, no claim): the guest has it;
// - dismissed by the cashier (not `printed`): a KOT's print whose fate was
//   unknown is on paper (print_claims.h), and one a press holds now is that
//   press's to report.
// Answers whether the list changed.
base::Result<bool> drop_unprinted(db::Connection& conn, const UnprintedKey& key, bool printed,
                                  std::optional<std::int64_t> claim);

// The places of a KOT's lines an entry keeps, as stored; a text that is not
// such a list (never written by us) keeps the whole KOT, which prints too
// much rather than too little.
std::vector<std::int64_t> stored_places(std::string_view text);

// The cashier has seen that some gave way: the count starts again.
base::Result<bool> dismiss_unprinted_overflow(db::Connection& conn);

}  // namespace orders
