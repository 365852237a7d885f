#include "orders/kitchen.h"
#include "orders/lookup.h"

#include <algorithm>
#include <iterator>

#include "core/sql_text.h"
#include "core/stored_values.h"

namespace orders {

namespace {

constexpr auto kKitchenFilterSql = core::sql_join(" WHERE ", kKitchenListSql, " ORDER BY k.id");
constexpr std::string_view kOrderKotsFilterSql = " WHERE k.order_id = ?1 ORDER BY k.id";

constexpr std::string_view kSetKotStatusSql =
    "UPDATE kots SET status = ?2, "
    "ready_at = CASE WHEN ?2 = 'ready' THEN datetime('now','localtime') ELSE ready_at END "
    "WHERE id = ?1";

}  // namespace

base::Result<std::vector<Kot>> list_kds_kots(db::Connection& conn) {
  auto select = TRY(conn.prepare(std::string(kKotSelectSql) + std::string(kKitchenFilterSql)));
  return read_kots(conn, select);
}

base::Status update_kot_status(db::Connection& conn, std::int64_t kot_id, std::string_view status) {
  if (std::ranges::find(core::kKotStatuses, status) == std::end(core::kKotStatuses)) {
    return base::fail("Unknown KOT status.");
  }
  return db::execute(conn, kSetKotStatusSql, kot_id, status);
}

base::Result<std::vector<Kot>> load_order_kots(db::Connection& conn, std::int64_t order_id) {
  auto select = TRY(conn.prepare(std::string(kKotSelectSql) + std::string(kOrderKotsFilterSql)));
  TRY(select.bind(1, order_id));
  return read_kots(conn, select);
}

base::Result<core::RawJson> list_kots(db::Connection& conn, std::int64_t order_id) {
  TRY(order_status(conn, order_id));
  return core::RawJson{serialize_kots(TRY(load_order_kots(conn, order_id)))};
}

}  // namespace orders
