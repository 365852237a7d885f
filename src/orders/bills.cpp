#include "orders/bills.h"

#include <fmt/format.h>

#include "core/open_order.h"
#include "core/sql_text.h"

#include "orders/bill_no.h"
#include "orders/load.h"
#include "orders/lookup.h"

namespace orders {

namespace {

constexpr auto kMarkPrintedSql = core::sql_join(
    "UPDATE orders SET status='printed', print_count = print_count + 1, revision = revision + 1 "
    "WHERE id=?1 AND status IN ", core::kOpenOrderStatuses);
// A reprint only counts the copies: it changes nothing any device holds.
constexpr const char* kCountReprintSql = "UPDATE orders SET print_count = print_count + 1 WHERE id=?1";
constexpr auto kCancelSql = core::sql_join(
    "UPDATE orders SET status='cancelled', cancel_reason=?1, revision = revision + 1 WHERE id=?2 AND status IN ",
    core::kOpenOrderStatuses);

}  // namespace

core::Result<Order> print_order_bill(db::Connection& conn, std::int64_t order_id) {
  {
    auto tx = TRY(db::Transaction::begin(conn));
    const std::string status = TRY(order_status(conn, order_id));
    TRY(require_open(status));
    TRY(assign_bill_no(conn, order_id));
    TRY(db::execute(conn, kMarkPrintedSql, order_id));
    TRY(tx.commit());
  }
  return load_order(conn, order_id);
}

core::Result<core::RawJson> print_bill(core::AppState& state, std::int64_t order_id) {
  core::Result<Order> order = [&] {
    auto locked = state.lock();
    return print_order_bill(locked.db(), order_id);
  }();
  return reply_order(order);
}

core::Result<core::RawJson> reprint_bill(core::AppState& state, std::int64_t order_id) {
  core::Result<Order> order = [&]() -> core::Result<Order> {
    auto locked = state.lock();
    TRY(db::execute(locked.db(), kCountReprintSql, order_id));
    return load_order(locked.db(), order_id);
  }();
  return reply_order(order);
}

core::Status cancel_order(core::AppState& state, std::int64_t order_id, const std::string& reason) {
  auto locked = state.lock();
  TRY(db::execute(locked.db(), kCancelSql, reason, order_id));
  if (locked->changes() == 0) {
    TRY(order_status(locked.db(), order_id));
    return core::fail("Only running orders can be cancelled.");
  }
  return {};
}

}  // namespace orders
