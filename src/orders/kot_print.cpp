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
#include "orders/unprinted.h"

namespace orders {

namespace {

constexpr const char* kKotNoSql = "SELECT kot_no FROM kots WHERE id = ?1";
constexpr const char* kInAlertsSql = "SELECT EXISTS (SELECT 1 FROM unprinted_jobs WHERE kot_id = ?1)";
constexpr const char* kAlertsHeldSql =
    "SELECT EXISTS (SELECT 1 FROM unprinted_jobs WHERE kot_id = ?1 AND printing_since > "
    "datetime('now','localtime', ?2))";
constexpr const char* kWaitsForWindowSql = "SELECT EXISTS (SELECT 1 FROM phone_kot_prints WHERE kot_id = ?1)";
constexpr const char* kWindowHeldSql =
    "SELECT EXISTS (SELECT 1 FROM phone_kot_prints WHERE kot_id = ?1 AND printing_since > "
    "datetime('now','localtime', ?2))";
// A window printing it at once, within the hold.
constexpr const char* kPrintingHeldSql =
    "SELECT EXISTS (SELECT 1 FROM kot_paper p JOIN kot_items ki ON ki.id = p.kot_item_id WHERE ki.kot_id = ?1 "
    "AND p.printing_qty IS NOT NULL AND p.printing_since > datetime('now','localtime', ?2))";
constexpr const char* kStopWaitingSql = "DELETE FROM phone_kot_prints WHERE kot_id = ?1";
// The places of the lines that never reached paper.
constexpr const char* kNotOnPaperSql =
    "SELECT place FROM (SELECT ki.id, ROW_NUMBER() OVER (ORDER BY ki.id) - 1 AS place, p.qty FROM kot_items ki "
    "LEFT JOIN kot_paper p ON p.kot_item_id = ki.id WHERE ki.kot_id = ?1) WHERE qty IS NULL ORDER BY place";

core::OrderedJson ticket_json(const KitchenTicket& ticket) {
  core::OrderedJson out = core::OrderedJson::object();
  out["kot"] = kot_json(ticket.kot);
  out["lines"] = ticket.places;
  return out;
}

base::Result<std::int64_t> kot_no(db::Connection& conn, std::int64_t kot_id) {
  const auto no = TRY(db::query_optional_int64(conn, kKotNoSql, kot_id));
  if (!no) return base::not_found("KOT", kot_id);
  return *no;
}

}  // namespace

base::Result<PrintWhen> read_print_when(std::string_view word) {
  if (word == "asked") return PrintWhen::Asked;
  if (word == "auto") return PrintWhen::Auto;
  return base::input_error(fmt::format("\"{}\" says neither \"asked\" nor \"auto\".", base::utf8_lossy(word)));
}

base::Result<core::RawJson> claim_kot_print(db::Connection& conn, std::int64_t kot_id, PrintWhen when) {
  auto tx = TRY(db::Transaction::begin(conn));
  TRY(kot_no(conn, kot_id));
  if (when == PrintWhen::Auto && !TRY(phone_kots_print(conn))) return core::RawJson{"null"};
  // The failed prints or a window print it, once.
  if (TRY(db::query_bool(conn, kInAlertsSql, kot_id)) || TRY(db::query_bool(conn, kWaitsForWindowSql, kot_id))) {
    return core::RawJson{"null"};
  }
  const Slip slip = TRY(kot_slip(conn, kot_id, {}));
  TRY(begin_slip(conn, kot_id, slip));
  const core::OrderedJson out =
      slip.ticket ? ticket_json(*slip.ticket) : TRY(nothing_to_print_json(conn, kot_id, slip));
  TRY(tx.commit());
  return core::RawJson{base::write_json(out)};
}

base::Result<bool> report_kot_print(db::Connection& conn, std::int64_t kot_id,
                                    std::optional<std::span<const std::int64_t>> unprinted) {
  auto tx = TRY(db::Transaction::begin(conn));
  TRY(kot_no(conn, kot_id));
  const bool changed = TRY(report_kot_print_within(conn, kot_id, unprinted));
  TRY(tx.commit());
  return changed;
}

base::Result<core::RawJson> reprint_kot(db::Connection& conn, std::int64_t kot_id) {
  auto tx = TRY(db::Transaction::begin(conn));
  const std::int64_t number = TRY(kot_no(conn, kot_id));
  core::OrderedJson out = core::OrderedJson::object();
  const bool held = TRY(db::query_bool(conn, kAlertsHeldSql, kot_id, kPrintingHoldModifier)) ||
                    TRY(db::query_bool(conn, kWindowHeldSql, kot_id, kPrintingHoldModifier)) ||
                    TRY(db::query_bool(conn, kPrintingHeldSql, kot_id, kPrintingHoldModifier));
  if (held) {
    out["kind"] = "busy";
    out["kotNo"] = number;
  } else if (TRY(db::query_bool(conn, kInAlertsSql, kot_id))) {
    out["kind"] = "alerts";
    out["key"] = fmt::format("kot:{}", kot_id);
  } else {
    std::vector<std::int64_t> never;
    {
      auto stmt = TRY(conn.prepare(kNotOnPaperSql));
      TRY(stmt.bind(1, kot_id));
      while (TRY(stmt.step())) never.push_back(TRY(stmt.get_int64(0)));
    }
    Slip slip;
    if (!never.empty()) {
      slip = TRY(kot_slip(conn, kot_id, never));
      TRY(begin_slip(conn, kot_id, slip));
      // This window prints it now: no other waits to.
      TRY(db::execute(conn, kStopWaitingSql, kot_id));
    }
    if (slip.ticket) {
      out = ticket_json(*slip.ticket);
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
