#include "orders/phone_kots.h"

#include <fmt/format.h>

#include <string>
#include <vector>

#include "base/text.h"
#include "core/settings.h"
#include "core/sql_text.h"
#include "orders/kot_paper.h"
#include "orders/kot_print.h"
#include "orders/print_claims.h"
#include "orders/unprinted.h"

namespace orders {

namespace {

// A ticket made before this modifier waited too long.
const std::string kWaitModifier = fmt::format("-{} seconds", kPhoneKotWaitSeconds);

constexpr const char* kAnyStationSql = "SELECT EXISTS (SELECT 1 FROM printers)";
// No window holds it (print_claims.h; the claims whose hold ran out are
// ended first).
constexpr char kFreeSql[] = "NOT EXISTS (SELECT 1 FROM print_claims c WHERE c.kot_id = phone_kot_prints.kot_id)";
constexpr auto kOldestFreeSql =
    core::sql_join("SELECT kot_id FROM phone_kot_prints WHERE ", kFreeSql, " ORDER BY id LIMIT 1");
constexpr auto kOldestFreeOfWaiterSql =
    core::sql_join("SELECT kot_id FROM phone_kot_prints WHERE ", kFreeSql, " AND user_id IS ?1 ORDER BY id LIMIT 1");
constexpr auto kWaitedTooLongSql = core::sql_join("SELECT kot_id FROM phone_kot_prints WHERE ", kFreeSql,
                                                  " AND created_at <= datetime('now','localtime', ?1) ORDER BY id");
constexpr auto kAllFreeSql = core::sql_join("SELECT kot_id FROM phone_kot_prints WHERE ", kFreeSql, " ORDER BY id");
constexpr const char* kCountSql = "SELECT COUNT(*) FROM phone_kot_prints";
constexpr const char* kCountOfWaiterSql = "SELECT COUNT(*) FROM phone_kot_prints WHERE user_id IS ?1";
constexpr const char* kInsertSql = "INSERT INTO phone_kot_prints (kot_id, user_id) VALUES (?1, ?2)";
constexpr const char* kLeaveSql = "DELETE FROM phone_kot_prints WHERE kot_id = ?1";

// A ticket stops waiting without being printed: to the failed prints, whole
// and saying why, when the kitchen still wants some of it. One whose dishes
// were all cancelled, taken back or served meanwhile is nothing the cashier
// must act on: the cancel or the take-back that ended them is in the audit
// log already, and a served ticket was in the kitchen's hands.
base::Status to_failed_prints(db::Connection& conn, std::int64_t kot_id,
                              std::string_view why = kPhoneKotNotPrintedInTime) {
  if (TRY(kot_slip(conn, kot_id, {})).ticket) {
    TRY(keep_unprinted_within(conn, {.kot = true, .id = kot_id}, {}, why));
  }
  return stop_waiting(conn, kot_id);
}

// The tickets no window holds that `select` finds go to the failed prints,
// saying `why`. Answers whether any did.
base::Result<bool> send_on(db::Connection& conn, db::Statement select, std::string_view why) {
  std::vector<std::int64_t> found;
  while (TRY(select.step())) found.push_back(TRY(select.get_int64(0)));
  select.reset();
  for (const std::int64_t kot_id : found) TRY(to_failed_prints(conn, kot_id, why));
  return !found.empty();
}

// Tickets no window holds that waited past the bound.
base::Result<bool> send_on_waited_too_long(db::Connection& conn) {
  auto select = TRY(conn.prepare(kWaitedTooLongSql));
  TRY(select.bind(1, kWaitModifier));
  return send_on(conn, std::move(select), kPhoneKotNotPrintedInTime);
}

// The counter stopped printing phone KOTs: no window would print what waits,
// and dropping it would leave the kitchen without it and nobody the wiser.
// Every ticket no window holds goes to the failed prints; one a window holds
// is that window's to report, and goes here once its hold runs out.
base::Result<bool> send_on_printing_stopped(db::Connection& conn) {
  return send_on(conn, TRY(conn.prepare(kAllFreeSql)), kPhoneKotPrintingStopped);
}

// Sends the oldest ticket no window holds (`oldest` found it) on its way
// (to_failed_prints); false when every ticket is held.
base::Result<bool> make_room(db::Connection& conn, std::optional<std::int64_t> oldest) {
  if (!oldest) return false;
  TRY(to_failed_prints(conn, *oldest));
  return true;
}

}  // namespace

base::Result<bool> phone_kots_print(db::Connection& conn) {
  if (TRY(core::setting_is(conn, "print_kot", "0"))) return false;
  // The bill printer is a receipt printer when the kind chosen names one:
  // a USB printer by its name, a network printer by its address; the print
  // dialog, and a kind left without its name, are no such printer.
  const std::string kind = TRY(core::get_setting(conn, "printer_type"));
  if (kind != "dialog") {
    const std::string named = TRY(core::get_setting(conn, kind == "usb" ? "printer_name" : "printer_host"));
    if (!base::is_blank(named)) return true;
  }
  return db::query_bool(conn, kAnyStationSql);
}

base::Status stop_waiting(db::Connection& conn, std::int64_t kot_id) { return db::execute(conn, kLeaveSql, kot_id); }

base::Result<bool> keep_phone_kot(db::Connection& conn, const Kot& kot, std::optional<std::int64_t> waiter) {
  bool changed = TRY(end_lapsed_claims_within(conn));
  if (!TRY(phone_kots_print(conn))) return TRY(send_on_printing_stopped(conn)) || changed;
  changed = TRY(send_on_waited_too_long(conn)) || changed;
  bool room = true;
  if (TRY(db::query_int64(conn, kCountOfWaiterSql, waiter)) >= kMaxPhoneKotPrintsPerWaiter) {
    room = TRY(make_room(conn, TRY(db::query_optional_int64(conn, kOldestFreeOfWaiterSql, waiter))));
    changed = changed || room;
  }
  if (room && TRY(db::query_int64(conn, kCountSql)) >= kMaxPhoneKotPrints) {
    room = TRY(make_room(conn, TRY(db::query_optional_int64(conn, kOldestFreeSql))));
    changed = changed || room;
  }
  // Every ticket in the way is being printed now: this one cannot wait.
  if (!room) {
    TRY(keep_unprinted_within(conn, {.kot = true, .id = kot.id}, {}, kPhoneKotNotPrintedInTime));
    return true;
  }
  TRY(db::execute(conn, kInsertSql, kot.id, waiter));
  return changed;
}

base::Result<PhoneKotClaim> claim_phone_kot(db::Connection& conn) {
  auto tx = TRY(db::Transaction::begin(conn));
  PhoneKotClaim claim;
  // A window's look is what ends the holds of windows that died mid-print,
  // every 30 seconds while any is open.
  claim.unprinted_changed = TRY(end_lapsed_claims_within(conn));
  if (!TRY(phone_kots_print(conn))) {
    claim.unprinted_changed = TRY(send_on_printing_stopped(conn)) || claim.unprinted_changed;
  } else {
    claim.unprinted_changed = TRY(send_on_waited_too_long(conn)) || claim.unprinted_changed;
    // The first print of the ticket, of what the kitchen wants of it now;
    // one it wants nothing of is passed over for good.
    while (const auto next = TRY(db::query_optional_int64(conn, kOldestFreeSql))) {
      Slip slip = TRY(kot_slip(conn, *next, {}));
      TRY(begin_slip(conn, slip));
      if (slip.ticket) {
        claim.claim = TRY(take_claim(conn, {.kot = true, .id = *next}));
        claim.kot = std::move(slip.ticket);
        claim.may_stop_unprinted = std::move(slip.may_stop_unprinted);
        break;
      }
      TRY(stop_waiting(conn, *next));
    }
  }
  TRY(tx.commit());
  return claim;
}

base::Result<bool> release_phone_kot(db::Connection& conn, std::int64_t kot_id, std::int64_t claim,
                                     std::optional<std::span<const std::int64_t>> unprinted, const PrintDoubt& doubt) {
  auto tx = TRY(db::Transaction::begin(conn));
  const bool kept = TRY(report_kot_print_within(conn, kot_id, claim, unprinted, doubt));
  TRY(tx.commit());
  return kept;
}

}  // namespace orders
