#include "orders/print_claims.h"

#include <fmt/format.h>

#include <string>
#include <utility>
#include <vector>

#include "core/sql_text.h"
#include "orders/kitchen.h"
#include "orders/kot_paper.h"
#include "orders/phone_kots.h"

namespace orders {

namespace {

// A claim taken before this modifier has run out of its hold.
const std::string kHoldModifier = fmt::format("-{} seconds", kPrintingHoldSeconds);

constexpr auto kClaimOfSql = core::sql_join("SELECT id FROM print_claims WHERE ", kUnprintedKeySql);
constexpr const char* kTakeSql = "INSERT INTO print_claims (kot_id, order_id) VALUES (?1, ?2)";
constexpr auto kEndSql = core::sql_join("DELETE FROM print_claims WHERE ", kUnprintedKeySql, " AND id = ?3");
constexpr const char* kLapsedSql =
    "SELECT id, kot_id FROM print_claims WHERE since <= datetime('now','localtime', ?1) ORDER BY id";
constexpr const char* kEndByIdSql = "DELETE FROM print_claims WHERE id = ?1";
constexpr const char* kEndAllSql = "DELETE FROM print_claims";
// The KOTs with a line on its way to paper (through the index of the lines on
// their way) that a claim of the last run holds, or that no claim holds and
// that do not wait in the failed prints already but for a press of a release
// before the claims (`printing_since`): a print a printer may hold part of
// waits there as the window reported it (kot_paper.h: PrintDoubt), with the
// lines the printer never got beside it.
constexpr const char* kLeftOnTheWaySql =
    "SELECT DISTINCT ki.kot_id FROM kot_paper p JOIN kot_items ki ON ki.id = p.kot_item_id "
    "WHERE p.printing_qty IS NOT NULL AND (EXISTS (SELECT 1 FROM print_claims c WHERE c.kot_id = ki.kot_id) OR NOT "
    "EXISTS (SELECT 1 FROM unprinted_jobs u WHERE u.kot_id = ki.kot_id AND u.printing_since IS NULL)) "
    "ORDER BY ki.kot_id";
// The places of a KOT's lines on their way to paper.
constexpr const char* kOnTheWaySql =
    "SELECT place FROM (SELECT ROW_NUMBER() OVER (ORDER BY ki.id) - 1 AS place, p.printing_qty FROM kot_items ki "
    "LEFT JOIN kot_paper p ON p.kot_item_id = ki.id WHERE ki.kot_id = ?1) WHERE printing_qty IS NOT NULL "
    "ORDER BY place";
constexpr auto kInKitchenTimeSql =
    core::sql_join("SELECT EXISTS (SELECT 1 FROM kots k WHERE k.id = ?1 AND k.created_at >= ", kKitchenCutOffSql, ")");

// A print of the KOT is on its way and no window will report it: the
// failed prints keep it, with the lines that went, saying that it may not
// have printed, and a take-back left off it while it was on its way goes
// there to stop those dishes (kot_paper.h), listed before it: printed
// first, the stop says it may stop what never printed, and the ticket
// prints without those dishes. It waits for a window no more.
// One too old for the kitchen to cook from is let go as never printed, as
// every slip of it would be nothing now. Answers whether the failed prints
// changed.
base::Result<bool> print_fate_unknown(db::Connection& conn, std::int64_t kot_id) {
  const std::vector<std::int64_t> places = TRY(db::query_int64s(conn, kOnTheWaySql, kot_id));
  if (places.empty()) return false;
  TRY(stop_waiting(conn, kot_id));
  if (!TRY(db::query_bool(conn, kInKitchenTimeSql, kot_id))) {
    TRY(drop_slip(conn, kot_id));
    return false;
  }
  TRY(take_backs_due_on_doubt(conn, kot_id));
  TRY(keep_unprinted_within(conn, {.kot = true, .id = kot_id}, places, kPrintMayNotHavePrinted));
  return true;
}

}  // namespace

base::Result<std::optional<std::int64_t>> claim_of(db::Connection& conn, const UnprintedKey& key) {
  return db::query_optional_int64(conn, kClaimOfSql, key.kot, key.id);
}

base::Result<std::int64_t> take_claim(db::Connection& conn, const UnprintedKey& key) {
  if (TRY(claim_of(conn, key))) {
    return base::conflict(fmt::format("{} {} is being printed by another counter window.",
                                      key.kot ? "KOT" : "The bill of order", key.id));
  }
  TRY(db::execute(conn, kTakeSql, key.kot_id(), key.order_id()));
  return conn.last_insert_rowid();
}

base::Result<bool> end_claim(db::Connection& conn, const UnprintedKey& key, std::int64_t claim) {
  TRY(db::execute(conn, kEndSql, key.kot, key.id, claim));
  return conn.changes() > 0;
}

base::Result<bool> end_lapsed_claims_within(db::Connection& conn) {
  std::vector<std::pair<std::int64_t, std::optional<std::int64_t>>> lapsed;
  {
    auto stmt = TRY(conn.prepare(kLapsedSql));
    TRY(stmt.bind(1, kHoldModifier));
    while (TRY(stmt.step())) lapsed.emplace_back(TRY(stmt.get_int64(0)), TRY(stmt.get_opt_int64(1)));
  }
  for (const auto& [claim, kot_id] : lapsed) {
    TRY(db::execute(conn, kEndByIdSql, claim));
    if (kot_id) TRY(print_fate_unknown(conn, *kot_id));
  }
  // Every window shows the entries it held as pressed no more.
  return !lapsed.empty();
}

base::Result<bool> end_lapsed_claims(db::Connection& conn) {
  auto tx = TRY(db::Transaction::begin(conn));
  const bool changed = TRY(end_lapsed_claims_within(conn));
  TRY(tx.commit());
  return changed;
}

base::Status end_prints_of_last_run(db::Connection& conn) {
  auto tx = TRY(db::Transaction::begin(conn));
  const std::vector<std::int64_t> left = TRY(db::query_int64s(conn, kLeftOnTheWaySql));
  TRY(conn.exec(kEndAllSql));
  for (const std::int64_t kot_id : left) TRY(print_fate_unknown(conn, kot_id));
  return tx.commit();
}

base::Result<bool> dismiss_unknown_print(db::Connection& conn, std::int64_t kot_id) {
  if (TRY(claim_of(conn, {.kot = true, .id = kot_id}))) return false;
  return end_slip(conn, kot_id, std::nullopt);
}

}  // namespace orders
