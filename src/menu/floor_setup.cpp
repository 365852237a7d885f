#include "menu/floor_setup.h"

#include <algorithm>
#include <string>

#include "base/text.h"
#include "core/open_order.h"

namespace menu {

namespace {

constexpr std::int64_t kMaxTablesPerArea = 200;

constexpr const char* kDeleteAllTablesSql = "DELETE FROM dining_tables";
constexpr const char* kDeleteAllAreasSql = "DELETE FROM areas";
constexpr const char* kInsertAreaSql = "INSERT INTO areas (name, sort) VALUES (?1, ?2)";
constexpr const char* kInsertTableSql =
    "INSERT INTO dining_tables (area_id, name, seats, sort) VALUES (?1, ?2, ?3, ?4)";
constexpr const char* kDeleteAllItemsSql = "DELETE FROM items";
constexpr const char* kDeleteAllCategoriesSql = "DELETE FROM categories";

}  // namespace

base::Result<std::int64_t> setup_tables(db::Connection& conn, const std::vector<AreaPlan>& plans) {
  // One hold of the lock from the check to the commit: no order can be opened
  // on a table that is about to go.
  if (TRY(core::count_open_orders(conn)) > 0) {
    return base::fail("Settle or cancel the running orders before replacing tables.");
  }
  auto tx = TRY(db::Transaction::begin(conn));
  // Past orders and reservations keep their rows; their table link empties.
  TRY(db::execute(conn, kDeleteAllTablesSql));
  TRY(db::execute(conn, kDeleteAllAreasSql));
  std::int64_t area_sort = 0;
  std::int64_t total = 0;
  for (const auto& plan : plans) {
    const std::string name(base::trim(plan.name));
    if (name.empty() || plan.count <= 0) continue;
    TRY(db::execute(conn, kInsertAreaSql, name, area_sort));
    const std::int64_t area_id = conn.last_insert_rowid();
    const std::string prefix(base::trim(plan.prefix));
    const std::int64_t count = std::min(plan.count, kMaxTablesPerArea);
    const std::int64_t seats = std::max<std::int64_t>(plan.seats, 1);
    for (std::int64_t k = 1; k <= count; ++k) {
      TRY(db::execute(conn, kInsertTableSql, area_id, prefix + std::to_string(k), seats, k));
    }
    total += count;
    ++area_sort;
  }
  TRY(tx.commit());
  return total;
}

base::Status clear_menu(db::Connection& conn) {
  if (TRY(core::count_open_orders(conn)) > 0) {
    return base::fail("Settle or cancel the running orders before clearing the menu.");
  }
  auto tx = TRY(db::Transaction::begin(conn));
  // Variants, add-on links and recipes go with their items.
  TRY(db::execute(conn, kDeleteAllItemsSql));
  TRY(db::execute(conn, kDeleteAllCategoriesSql));
  return tx.commit();
}

}  // namespace menu
