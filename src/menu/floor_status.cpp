/*
 * Reads the live floor with one SQL statement and turns its rows into TableStatus records, which
 * table_status answers as JSON. Open orders are grouped by table and joined from the left, so a
 * free table still has a row, with no order and a count of 0. If several orders are open on a
 * table, the id, status, start time and waiter come from the one with the lowest id, while the
 * total and the count cover them all.
 */
#include "menu/floor_status.h"

#include "core/open_order.h"
#include "core/sql_text.h"

namespace menu {

namespace {

// The open orders are aggregated once for the whole floor; only the pending
// KOT test and the booking lookup run per table. A booking shows while it is
// today and at most an hour past, compared by whole minutes.
constexpr auto kTableStatusSql = core::sql_join(R"sql(
SELECT t.id, t.area_id, t.name, t.seats,
       o.id, o.status, open_orders.total, o.created_at,
       EXISTS (SELECT 1 FROM order_items oi JOIN orders po ON po.id = oi.order_id
               WHERE po.table_id = t.id AND po.status IN )sql",
                                                core::kOpenOrderStatuses, R"sql( AND oi.qty <> oi.kot_qty),
       COALESCE(open_orders.order_count, 0),
       (SELECT r.customer_name || ' ' || substr(r.reserved_for, 12, 5) FROM reservations r
        WHERE r.table_id = t.id AND r.status = 'booked'
          AND substr(r.reserved_for, 1, 10) = date('now', 'localtime')
          AND r.reserved_for >= strftime('%Y-%m-%d %H:%M', 'now', 'localtime', '-60 minutes')
        ORDER BY r.reserved_for, r.id LIMIT 1),
       u.name
FROM dining_tables t
LEFT JOIN (SELECT table_id, MIN(id) AS first_id, COUNT(*) AS order_count, SUM(total) AS total
           FROM orders
           WHERE status IN )sql",
                                                core::kOpenOrderStatuses, R"sql( AND table_id IS NOT NULL
           GROUP BY table_id) open_orders ON open_orders.table_id = t.id
LEFT JOIN orders o ON o.id = open_orders.first_id
LEFT JOIN users u ON u.id = o.waiter_id
ORDER BY t.area_id, t.sort, t.id
)sql");

// The column numbers follow the SELECT list of kTableStatusSql from 0, so a column added or moved
// there must be changed here too. The optional getters stand where the left joins or the booking
// lookup can give NULL.
base::Result<TableStatus> read_status(const db::Statement& row) {
  TableStatus status;
  status.id = TRY(row.get_int64(0));
  status.area_id = TRY(row.get_int64(1));
  status.name = TRY(row.get_text(2));
  status.seats = TRY(row.get_int64(3));
  status.order_id = TRY(row.get_opt_int64(4));
  status.status = TRY(row.get_opt_text(5));
  status.total = TRY(row.get_opt_int64(6));
  status.started_at = TRY(row.get_opt_text(7));
  status.pending_kot = TRY(row.get_bool(8));
  status.order_count = TRY(row.get_int64(9));
  status.reservation = TRY(row.get_opt_text(10));
  status.waiter_name = TRY(row.get_opt_text(11));
  return status;
}

}  // namespace

// A failure while preparing, stepping or reading returns at once, so the caller gets the whole
// floor or an error, not a shortened list.
base::Result<std::vector<TableStatus>> load_table_status(db::Connection& conn) {
  auto stmt = TRY(conn.prepare(kTableStatusSql));
  std::vector<TableStatus> rows;
  while (TRY(stmt.step())) rows.push_back(TRY(read_status(stmt)));
  return rows;
}

base::Result<core::RawJson> table_status(db::Connection& conn) { return to_raw_json(TRY(load_table_status(conn))); }

}  // namespace menu
