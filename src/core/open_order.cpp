/*
 * Counts open orders and raises an order's revision, each with one SQL statement. The status list
 * of both counts is joined in at compile time from kOpenOrderStatuses, so a change there reaches
 * both.
 */
#include "core/open_order.h"

#include "core/sql_text.h"

namespace core {

namespace {
constexpr auto kOpenOrdersOnTableSql =
    sql_join("SELECT COUNT(*) FROM orders WHERE table_id = ?1 AND status IN ", kOpenOrderStatuses);
constexpr auto kOpenOrdersSql = sql_join("SELECT COUNT(*) FROM orders WHERE status IN ", kOpenOrderStatuses);
constexpr const char* kRaiseRevisionSql = "UPDATE orders SET revision = revision + 1 WHERE id = ?1";
}  // namespace

// The addition happens inside the UPDATE, so the caller need not read the current revision first.
base::Status raise_order_revision(db::Connection& conn, std::int64_t order_id) {
  return db::execute(conn, kRaiseRevisionSql, order_id);
}

base::Result<bool> table_is_taken(db::Connection& conn, std::int64_t table_id) {
  return TRY(db::query_int64(conn, kOpenOrdersOnTableSql, table_id)) > 0;
}

base::Result<std::int64_t> count_open_orders(db::Connection& conn) { return db::query_int64(conn, kOpenOrdersSql); }

}  // namespace core
