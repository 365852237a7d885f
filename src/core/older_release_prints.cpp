#include "core/older_release_prints.h"

#include <optional>

#include "core/migrate.h"
#include "core/schema.h"
#include "core/sql_text.h"

namespace core {

namespace {

constexpr const char* kKeptThroughSql = "SELECT through_kot_id FROM kot_paper_kept WHERE id = 1";
constexpr const char* kNewestKotSql = "SELECT COALESCE(MAX(id), 0) FROM kots";
constexpr const char* kKeptThroughThisSql =
    "INSERT INTO kot_paper_kept (id, through_kot_id) VALUES (1, ?1) "
    "ON CONFLICT (id) DO UPDATE SET through_kot_id = excluded.through_kot_id";

// A bill whose status still says printed had nothing saved on it since it
// last printed (every save and merge makes it running again), so the coupon
// it carries is the one on the guest's paper, unless it was split since:
// what is left of it is on no paper. A split leaves it printed; the bill
// split off names it and was made after it was first numbered (a bill split
// before it printed has its split made earlier). This program prints every
// bill with its coupon marked, and of the bills it leaves printed takes the
// mark off only by such a split, so any other bill printed with its coupon
// and unmarked was printed by a release before the mark. Only the printed
// bills are read, through the index by status, and for each unmarked one
// with a coupon only the orders made since it was numbered.
constexpr const char* kPrintedCouponsSql =
    "UPDATE orders SET coupon_on_paper = 1 WHERE status = 'printed' AND coupon_code <> '' AND coupon_on_paper = 0 "
    "AND NOT EXISTS (SELECT 1 FROM orders s WHERE s.created_at >= COALESCE(orders.billed_at, '') "
    "AND s.split_from = orders.id)";

// On a file whose paper record the release before this one began, its
// first start took the last day's tickets only: the tickets below the first
// one on paper, more than a day old, were printed as sent and have no row.
// The day keeps out the tickets that release itself sent without printing,
// should its first start have found none of the last day's. On a file whose
// record this start began, every such ticket has its row already.
constexpr auto kBeforeRecordSql = sql_join(
    "INSERT INTO kot_paper (kot_item_id, qty) SELECT ki.id, ki.qty FROM kots k JOIN kot_items ki ON ki.kot_id = k.id "
    "WHERE k.id < (SELECT fi.kot_id FROM kot_items fi WHERE fi.id = (SELECT MIN(kot_item_id) FROM kot_paper)) "
    "AND k.created_at < datetime('now','localtime','-24 hours') AND NOT ",
    kKotLineWaitsSql, " ORDER BY ki.id");

constexpr const char* kOlderTicketsSql = "SELECT EXISTS (SELECT 1 FROM kots WHERE id > ?1)";
constexpr auto kOlderTicketsOnPaperSql = sql_join(
    "INSERT INTO kot_paper (kot_item_id, qty) SELECT ki.id, ki.qty FROM kot_items ki WHERE ki.kot_id > ?1 "
    "AND NOT EXISTS (SELECT 1 FROM kot_paper p WHERE p.kot_item_id = ki.id) AND NOT ",
    kKotLineWaitsSql, " ORDER BY ki.id");

}  // namespace

base::Status account_for_kots_through(db::Connection& conn, std::int64_t kot_id) {
  return db::execute(conn, kKeptThroughThisSql, kot_id);
}

base::Status add_kot_paper_kept(db::Connection& conn) {
  if (TRY(table_exists(conn, "kot_paper_kept"))) return {};
  // All of it or nothing: a table made without the tickets from before the
  // record would keep this start from ever taking them.
  auto tx = TRY(db::Transaction::begin(conn));
  TRY(conn.exec(kSchemaKotPaperKept));
  TRY(conn.exec(kBeforeRecordSql));
  TRY(account_for_kots_through(conn, TRY(db::query_int64(conn, kNewestKotSql))));
  return tx.commit();
}

base::Status mark_older_release_bills(db::Connection& conn) { return conn.exec(kPrintedCouponsSql); }

base::Status take_older_release_tickets(db::Connection& conn) {
  const std::optional<std::int64_t> through = TRY(db::query_optional_int64(conn, kKeptThroughSql));
  if (through && !TRY(db::query_bool(conn, kOlderTicketsSql, *through))) return {};
  auto tx = TRY(db::Transaction::begin(conn));
  // A record with no row says nothing of which tickets were whose: it
  // accounts for them all from now, as on its first start.
  if (through) TRY(db::execute(conn, kOlderTicketsOnPaperSql, *through));
  TRY(account_for_kots_through(conn, TRY(db::query_int64(conn, kNewestKotSql))));
  return tx.commit();
}

}  // namespace core
