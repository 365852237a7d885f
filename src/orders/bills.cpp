#include "orders/bills.h"

#include <fmt/format.h>

#include "core/open_order.h"
#include "core/sql_text.h"

#include "orders/bill_no.h"
#include "orders/coupon_minimum.h"
#include "orders/load.h"
#include "orders/lookup.h"

namespace orders {

namespace {

constexpr auto kMarkPrintedSql = core::sql_join(
    "UPDATE orders SET status='printed', print_count = print_count + 1, revision = revision + 1 "
    "WHERE id=?1 AND status IN ",
    core::kOpenOrderStatuses);
constexpr const char* kReopenSql = "UPDATE orders SET status='running' WHERE id=?1 AND status='printed'";
// A reprint counts the copies; it changes what devices hold only when it
// takes off a coupon the bill no longer reaches.
constexpr const char* kCountReprintSql = "UPDATE orders SET print_count = print_count + 1 WHERE id=?1";
constexpr const char* kTotalSql = "SELECT total FROM orders WHERE id=?1";
constexpr const char* kTotalAndBillNoSql = "SELECT total, coalesce(bill_no, '') FROM orders WHERE id=?1";
constexpr auto kCancelSql = core::sql_join(
    "UPDATE orders SET status='cancelled', cancel_reason=?1, revision = revision + 1 WHERE id=?2 AND status IN ",
    core::kOpenOrderStatuses);

}  // namespace

base::Result<Order> print_order_bill(db::Connection& conn, std::int64_t order_id) {
  {
    auto tx = TRY(db::Transaction::begin(conn));
    const std::string status = TRY(order_status(conn, order_id));
    TRY(require_open(status));
    // The paper shows no coupon the bill does not reach; a bill printed
    // before with its coupon prints again as the guest holds it.
    TRY(put_coupon_on_paper(conn, order_id));
    TRY(assign_bill_no(conn, order_id));
    TRY(db::execute(conn, kMarkPrintedSql, order_id));
    TRY(tx.commit());
  }
  return load_order(conn, order_id);
}

base::Status reopen_printed_bill(db::Connection& conn, std::int64_t order_id) {
  return db::execute(conn, kReopenSql, order_id);
}

base::Result<core::RawJson> print_bill(db::Connection& conn, std::int64_t order_id) {
  return reply_order(print_order_bill(conn, order_id));
}

base::Result<core::RawJson> reprint_bill(db::Connection& conn, std::int64_t order_id,
                                         const std::optional<core::Approval>& approval) {
  return reply_order([&]() -> base::Result<Order> {
    {
      auto tx = TRY(db::Transaction::begin(conn));
      TRY(db::execute(conn, kCountReprintSql, order_id));
      if (conn.changes() == 0) return base::not_found("Order", order_id);
      // The duplicate of an open bill is paper in the guest's hand as much
      // as the first: it shows the coupon the bill settles with. A closed
      // bill's figures are final.
      const bool open = core::is_open_order_status(TRY(order_status(conn, order_id)));
      if (open && TRY(put_coupon_on_paper(conn, order_id))) TRY(core::raise_order_revision(conn, order_id));
      if (approval) {
        auto [total, bill_no] = TRY(db::query_row(
            conn, kTotalAndBillNoSql,
            [](db::Statement& s) -> base::Result<std::pair<std::int64_t, std::string>> {
              return std::pair{TRY(s.get_int64(0)), TRY(s.get_text(1))};
            },
            order_id));
        TRY(core::record_approved(
            conn, *approval,
            {.action = "reprint", .order_id = order_id, .amount = total, .detail = std::move(bill_no)}));
      }
      TRY(tx.commit());
    }
    return load_order(conn, order_id);
  }());
}

base::Result<std::optional<Kot>> cancel_open_order(db::Connection& conn, std::int64_t order_id,
                                                   const std::string& reason,
                                                   const std::optional<core::Approval>& approval) {
  auto tx = TRY(db::Transaction::begin(conn));
  TRY(db::execute(conn, kCancelSql, reason, order_id));
  if (conn.changes() == 0) {
    TRY(order_status(conn, order_id));
    // Settled, cancelled or merged since the cashier read it: a conflict, as require_open answers.
    return base::conflict("Only running orders can be cancelled.");
  }
  auto kot = TRY(take_back_kot(conn, order_id));
  if (approval) {
    const std::int64_t total = TRY(db::query_int64(conn, kTotalSql, order_id));
    TRY(core::record_approved(conn, *approval,
                              {.action = "cancel", .order_id = order_id, .amount = total, .detail = reason}));
  }
  TRY(tx.commit());
  return kot;
}

base::Result<core::RawJson> cancel_order(db::Connection& conn, std::int64_t order_id, const std::string& reason,
                                         const std::optional<core::Approval>& approval) {
  const auto kot = TRY(cancel_open_order(conn, order_id, reason, approval));
  return core::RawJson{kot ? serialize_kot(*kot) : std::string("null")};
}

}  // namespace orders
