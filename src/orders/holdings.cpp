/*
 * Writes the changes to kot_holdings when dishes are sent, taken back or split off. Sending and
 * splitting share one upsert, while a take-back leaves choosing the holdings to core and records
 * here what was ended. Several statements make up one change, and a failing one returns at once
 * with the earlier writes done, so the caller's transaction must undo them.
 */
#include "orders/holdings.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "core/kot_holdings.h"
#include "core/sql_text.h"

namespace orders {

namespace {

constexpr auto kFurthestAlongFirstSql = core::sql_join(
    "SELECT h.id, h.kot_item_id, h.qty FROM kot_holdings h JOIN kot_items ki ON ki.id = h.kot_item_id "
    "JOIN kots k ON k.id = ki.kot_id WHERE h.order_item_id = ?1 ORDER BY ",
    core::kKotProgressSql, " DESC, k.id, h.id");

// A second hold of the same pair adds to its row, so repeated splits onto one line add up.
constexpr const char* kHoldSql =
    "INSERT INTO kot_holdings (kot_item_id, order_item_id, qty) VALUES (?1, ?2, ?3) "
    "ON CONFLICT (kot_item_id, order_item_id) DO UPDATE SET qty = qty + excluded.qty";
constexpr const char* kRecordTakeBackSql =
    "INSERT INTO kot_takebacks (kot_item_id, from_kot_item_id, qty) VALUES (?1, ?2, ?3)";
// COALESCE makes a line without holdings count its whole kot_qty as unheld instead of giving null.
constexpr const char* kUnheldSql =
    "SELECT oi.kot_qty - COALESCE((SELECT SUM(h.qty) FROM kot_holdings h WHERE h.order_item_id = oi.id), 0) "
    "FROM order_items oi WHERE oi.id = ?1";

struct Holding {
  std::int64_t id = 0;
  std::int64_t kot_item_id = 0;
  std::int64_t qty = 0;
};

// Reads every row before returning, so the caller can change kot_holdings without a select still
// open on it.
base::Result<std::vector<Holding>> holdings_of(db::Connection& conn, std::string_view sql, std::int64_t line) {
  auto stmt = TRY(conn.prepare(sql));
  TRY(stmt.bind(1, line));
  std::vector<Holding> out;
  while (TRY(stmt.step())) out.push_back({TRY(stmt.get_int64(0)), TRY(stmt.get_int64(1)), TRY(stmt.get_int64(2))});
  return out;
}

}  // namespace

base::Status hold_sent_line(db::Connection& conn, std::int64_t kot_item_id, std::int64_t order_item_id,
                            std::int64_t qty) {
  return db::execute(conn, kHoldSql, kot_item_id, order_item_id, qty);
}

base::Status end_holdings(db::Connection& conn, std::int64_t order_item_id, std::int64_t qty,
                          std::int64_t takeback_kot_item_id) {
  // The rule is the start's too: it ends what an older release took back.
  std::vector<core::EndedHolding> ended;
  TRY(core::end_line_holdings(conn, order_item_id, qty, &ended));
  auto record = TRY(conn.prepare(kRecordTakeBackSql));
  for (const auto& [from, count] : ended) {
    TRY(record.bind_all(takeback_kot_item_id, from, count));
    TRY(record.run());
    qty -= count;
  }
  // What is left came off no holding: taking back 3 with 2 ended writes a last row of 1 with a
  // null source.
  if (qty > 0) {
    TRY(record.bind_all(takeback_kot_item_id, std::optional<std::int64_t>(), qty));
    TRY(record.run());
  }
  return {};
}

base::Status move_holdings(db::Connection& conn, std::int64_t from, std::int64_t to, std::int64_t qty) {
  // With kot_qty 5 and 3 held, moving 3 uses up the 2 unheld and moves 1 holding. The clamp keeps
  // a negative difference from raising qty.
  qty -= std::max<std::int64_t>(0, TRY(db::query_int64(conn, kUnheldSql, from)));
  for (const Holding& holding : TRY(holdings_of(conn, kFurthestAlongFirstSql, from))) {
    if (qty <= 0) break;
    const std::int64_t moved = std::min(qty, holding.qty);
    TRY(db::execute(conn, kHoldSql, holding.kot_item_id, to, moved));
    TRY(core::lessen_holding(conn, holding.id, holding.qty, moved));
    qty -= moved;
  }
  return {};
}

}  // namespace orders
