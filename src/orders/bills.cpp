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
    "WHERE id=?1 AND status IN ",
    core::kOpenOrderStatuses);
// A reprint only counts the copies: it changes nothing any device holds.
constexpr const char* kCountReprintSql = "UPDATE orders SET print_count = print_count + 1 WHERE id=?1";
constexpr auto kCancelSql = core::sql_join(
    "UPDATE orders SET status='cancelled', cancel_reason=?1, revision = revision + 1 WHERE id=?2 AND status IN ",
    core::kOpenOrderStatuses);

}  // namespace

base::Result<Order> print_order_bill(db::Connection& conn, std::int64_t order_id) {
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

base::Result<core::RawJson> print_bill(db::Connection& conn, std::int64_t order_id) {
  return reply_order(print_order_bill(conn, order_id));
}

base::Result<core::RawJson> reprint_bill(db::Connection& conn, std::int64_t order_id) {
  return reply_order([&]() -> base::Result<Order> {
    TRY(db::execute(conn, kCountReprintSql, order_id));
    return load_order(conn, order_id);
  }());
}

base::Result<std::optional<Kot>> cancel_open_order(db::Connection& conn, std::int64_t order_id,
                                                   const std::string& reason) {
  auto tx = TRY(db::Transaction::begin(conn));
  TRY(db::execute(conn, kCancelSql, reason, order_id));
  if (conn.changes() == 0) {
    TRY(order_status(conn, order_id));
    return base::fail("Only running orders can be cancelled.");
  }
  auto kot = TRY(take_back_kot(conn, order_id));
  TRY(tx.commit());
  return kot;
}

base::Result<core::RawJson> cancel_order(db::Connection& conn, std::int64_t order_id, const std::string& reason) {
  const auto kot = TRY(cancel_open_order(conn, order_id, reason));
  return core::RawJson{kot ? serialize_kot(*kot) : std::string("null")};
}

}  // namespace orders
