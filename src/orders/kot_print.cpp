/*
 * Hands a KOT to one window at a time to print, and takes that window's report of how it went.
 * Claiming and reprinting both first end the claims that ran out, then look for another route that
 * has the KOT, and only then build a slip, begin it and take a claim. The report must name that
 * claim: ending it opens the way to recording the paper and filing what failed. Each public call
 * that writes runs in its own transaction, save report_kot_print_within, which joins its caller's.
 */
#include "orders/kot_print.h"

#include <fmt/format.h>

#include <string>
#include <utility>
#include <vector>

#include "base/json_write.h"
#include "base/text.h"
#include "core/json_write.h"
#include "orders/kot.h"
#include "orders/kot_paper.h"
#include "orders/phone_kots.h"
#include "orders/print_claims.h"
#include "orders/unprinted.h"

namespace orders {

namespace {

// A row here means the failed prints have the KOT, so neither claiming nor reprinting makes a
// second slip of it.
constexpr const char* kInAlertsSql = "SELECT EXISTS (SELECT 1 FROM unprinted_jobs WHERE kot_id = ?1)";
constexpr const char* kWaitsForWindowSql = "SELECT EXISTS (SELECT 1 FROM phone_kot_prints WHERE kot_id = ?1)";
// The places of the lines that never reached paper.
constexpr const char* kNotOnPaperSql =
    "SELECT place FROM (SELECT ki.id, ROW_NUMBER() OVER (ORDER BY ki.id) - 1 AS place, p.qty FROM kot_items ki "
    "LEFT JOIN kot_paper p ON p.kot_item_id = ki.id WHERE ki.kot_id = ?1) WHERE qty IS NULL ORDER BY place";

// A slip with a ticket, as the window prints it.
core::OrderedJson ticket_json(const Slip& slip, std::int64_t claim) {
  // The slip must have a ticket: it is dereferenced unchecked, so both callers test slip.ticket
  // first.
  core::OrderedJson out = core::OrderedJson::object();
  out["kot"] = kot_json(slip.ticket->kot);
  out["lines"] = slip.ticket->places;
  out["claim"] = claim;
  add_may_stop_unprinted(out, slip.may_stop_unprinted);
  return out;
}

}  // namespace

base::Result<PrintWhen> read_print_when(std::string_view word) {
  // The match is exact, so "Auto" or an empty word is an input error.
  if (word == "asked") return PrintWhen::Asked;
  if (word == "auto") return PrintWhen::Auto;
  return base::input_error(fmt::format("\"{}\" says neither \"asked\" nor \"auto\".", base::utf8_lossy(word)));
}

base::Result<KotPrintAnswer> claim_kot_print(db::Connection& conn, std::int64_t kot_id, PrintWhen when) {
  auto tx = TRY(db::Transaction::begin(conn));
  // The number is not used here; the call stands for its error, which ends the request before
  // anything is written.
  TRY(kot_no(conn, kot_id));
  // Lapsed claims end before the checks below, so a print whose hold just ran out is found in the
  // failed prints and not taken again.
  KotPrintAnswer out{core::RawJson{"null"}, TRY(end_lapsed_claims_within(conn))};
  const bool elsewhere = (when == PrintWhen::Auto && !TRY(phone_kots_print(conn))) ||
                         // The failed prints or a window print it, once; a window printing it now reports it.
                         TRY(db::query_bool(conn, kInAlertsSql, kot_id)) ||
                         TRY(db::query_bool(conn, kWaitsForWindowSql, kot_id)) ||
                         TRY(claim_of(conn, {.kot = true, .id = kot_id}));
  if (!elsewhere) {
    const Slip slip = TRY(kot_slip(conn, kot_id, {}));
    TRY(begin_slip(conn, slip));
    // The claim is taken only for a slip with a ticket; otherwise there is nothing for a window to
    // report.
    const core::OrderedJson json = slip.ticket ? ticket_json(slip, TRY(take_claim(conn, {.kot = true, .id = kot_id})))
                                               : TRY(nothing_to_print_json(conn, kot_id, slip));
    out.answer = core::RawJson{base::write_json(json)};
  }
  // Commits even when the answer stays null, since ending lapsed claims may have written.
  TRY(tx.commit());
  return out;
}

base::Result<bool> report_kot_print_within(db::Connection& conn, std::int64_t kot_id, std::int64_t claim,
                                           std::optional<std::span<const std::int64_t>> unprinted,
                                           const PrintDoubt& doubt) {
  // Comes first: a late report with an ended claim must not touch the paper or the waiting list,
  // which may by now belong to another print.
  if (!TRY(end_claim(conn, {.kot = true, .id = kot_id}, claim))) return false;
  // Printed, or in the failed prints: no window is to print it again.
  TRY(stop_waiting(conn, kot_id));
  bool changed = TRY(end_slip(conn, kot_id, unprinted, doubt));
  if (unprinted) {
    // A print left in doubt waits saying so, by what the program knows of it, not by what the page said.
    const bool in_doubt = TRY(print_in_doubt(conn, kot_id));
    TRY(keep_unprinted_within(conn, {.kot = true, .id = kot_id}, *unprinted,
                              in_doubt ? print_doubt_sentence(doubt.end) : std::string_view{}));
    // Set whatever end_slip answered, as the failed prints were just written; an empty list counts
    // too, being a report that nothing printed.
    changed = true;
  }
  return changed;
}

base::Result<bool> report_kot_print(db::Connection& conn, std::int64_t kot_id, std::int64_t claim,
                                    std::optional<std::span<const std::int64_t>> unprinted, const PrintDoubt& doubt) {
  auto tx = TRY(db::Transaction::begin(conn));
  TRY(kot_no(conn, kot_id));
  const bool changed = TRY(report_kot_print_within(conn, kot_id, claim, unprinted, doubt));
  TRY(tx.commit());
  return changed;
}

base::Result<core::RawJson> reprint_kot(db::Connection& conn, std::int64_t kot_id) {
  auto tx = TRY(db::Transaction::begin(conn));
  const std::int64_t number = TRY(kot_no(conn, kot_id));
  TRY(end_lapsed_claims_within(conn));
  core::OrderedJson out = core::OrderedJson::object();
  if (TRY(claim_of(conn, {.kot = true, .id = kot_id}))) {
    out["kind"] = "busy";
    out["kotNo"] = number;
  } else if (TRY(db::query_bool(conn, kInAlertsSql, kot_id))) {
    out["kind"] = "alerts";
    out["key"] = fmt::format("kot:{}", kot_id);
  } else {
    // Places count from 0 over all the KOT's lines before the printed ones are dropped: of lines
    // with ids 10, 11 and 12, if only 11 has no paper, this gives 1, not 0.
    const std::vector<std::int64_t> never = TRY(db::query_int64s(conn, kNotOnPaperSql, kot_id));
    Slip slip;
    if (!never.empty()) {
      slip = TRY(kot_slip(conn, kot_id, never));
      TRY(begin_slip(conn, slip));
      // This window prints it now: no other waits to.
      TRY(stop_waiting(conn, kot_id));
    }
    if (slip.ticket) {
      out = ticket_json(slip, TRY(take_claim(conn, {.kot = true, .id = kot_id})));
      // The kind is set after the assignment above, which replaces the whole object and would lose
      // it.
      out["kind"] = "claimed";
    } else if (auto paper = TRY(kot_on_paper(conn, kot_id))) {
      out["kind"] = "paper";
      out["kot"] = kot_json(*paper);
    } else {
      out = TRY(nothing_to_print_json(conn, kot_id, slip));
      out["kind"] = "unwanted";
    }
  }
  TRY(tx.commit());
  return core::RawJson{base::write_json(out)};
}

}  // namespace orders
