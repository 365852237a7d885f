#include "orders/stock_deduction.h"

#include <utility>
#include <vector>

namespace orders {

namespace {

constexpr const char* kStockDeductedSql = "SELECT stock_deducted FROM orders WHERE id=?1";
// A recipe row without a variant applies to every variant of its item; a row
// for one variant only to lines of that variant. Cancelled quantities (0 or
// below) use nothing.
constexpr const char* kStockUseSql =
    "SELECT r.stock_item_id, SUM(oi.qty * r.qty) "
    "FROM order_items oi JOIN recipes r "
    "  ON r.item_id = oi.item_id AND (r.variant_id IS NULL OR r.variant_id = oi.variant_id) "
    "WHERE oi.order_id = ?1 AND oi.qty > 0 "
    "GROUP BY r.stock_item_id ORDER BY r.stock_item_id";
constexpr const char* kInsertSaleMoveSql =
    "INSERT INTO stock_moves (stock_item_id, qty, reason, ref_id) VALUES (?1, ?2, 'sale', ?3)";
constexpr const char* kLowerStockSql = "UPDATE stock_items SET qty = qty - ?1 WHERE id = ?2";
constexpr const char* kMarkDeductedSql = "UPDATE orders SET stock_deducted = 1 WHERE id=?1";

struct StockUse {
  std::int64_t stock_item_id = 0;
  double qty = 0;
};

base::Result<std::vector<StockUse>> stock_use(db::Connection& conn, std::int64_t order_id) {
  auto stmt = TRY(conn.prepare(kStockUseSql));
  TRY(stmt.bind_all(order_id));
  std::vector<StockUse> uses;
  while (TRY(stmt.step())) uses.push_back({TRY(stmt.get_int64(0)), TRY(stmt.get_double(1))});
  return uses;
}

}  // namespace

base::Status deduct_stock(db::Connection& conn, std::int64_t order_id) {
  if (TRY(db::query_int64(conn, kStockDeductedSql, order_id)) != 0) return {};
  // Every use is read before the first write, so the writes cannot disturb
  // the query still stepping over the lines.
  const std::vector<StockUse> uses = TRY(stock_use(conn, order_id));
  for (const auto& use : uses) {
    TRY(db::execute(conn, kInsertSaleMoveSql, use.stock_item_id, -use.qty, order_id));
    TRY(db::execute(conn, kLowerStockSql, use.qty, use.stock_item_id));
  }
  return db::execute(conn, kMarkDeductedSql, order_id);
}

}  // namespace orders
