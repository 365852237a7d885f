#include "orders/settle.h"

#include <fmt/format.h>

#include "core/number.h"
#include "core/settings.h"
#include "orders/bill_no.h"
#include "orders/calc.h"
#include "orders/coupon_minimum.h"
#include "orders/load.h"
#include "orders/lookup.h"
#include "orders/loyalty.h"
#include "orders/stock_deduction.h"

namespace orders {

namespace {

// A negative payment would pay the bill down with money nobody handed over,
// and a negative payment in points would even hand points out.
constexpr const char* kNegativePayment = "Payment amounts cannot be negative.";
constexpr const char* kCreditNeedsCustomer = "Add the customer's mobile number before giving credit.";
constexpr const char* kPaidNeedsNoApproval = "A paid bill needs no approval.";

constexpr const char* kMarkCreditSql = "UPDATE orders SET is_credit=1 WHERE id=?1";
constexpr const char* kMarkNoChargeSql = "UPDATE orders SET is_nc=1, nc_reason=?1, tip=0 WHERE id=?2";
constexpr const char* kTotalAndTipSql = "SELECT total, tip FROM orders WHERE id=?1";
// What an approved credit or NC bill records: the amount given on credit or
// written off, and the customer's phone or the reason.
constexpr const char* kCreditAuditSql = "SELECT total, customer_phone FROM orders WHERE id=?1";
constexpr const char* kNoChargeAuditSql = "SELECT subtotal, nc_reason FROM orders WHERE id=?1";
constexpr const char* kDeletePaymentsSql = "DELETE FROM payments WHERE order_id=?1";
constexpr const char* kInsertPaymentSql = "INSERT INTO payments (order_id, mode, amount) VALUES (?1, ?2, ?3)";
constexpr const char* kMarkPaidSql =
    "UPDATE orders SET status='paid', payment_mode=?1, settled_at=?2, revision = revision + 1 WHERE id=?3";

// Sums amounts without ever wrapping round to a small or negative figure.
base::Result<std::int64_t> checked_sum(const std::vector<Payment>& payments, bool loyalty_only) {
  std::int64_t sum = 0;
  for (const auto& p : payments) {
    if (loyalty_only && p.mode != "loyalty") continue;
    sum = TRY(core::Paise(sum).plus(p.amount));
  }
  return sum;
}

// Stores the payments, redeems and earns points; answers the payment mode.
base::Result<std::string> settle_payments(db::Connection& conn, std::int64_t order_id,
                                          const std::vector<Payment>& payments) {
  for (const auto& p : payments) {
    if (p.amount < 0) return base::fail(kNegativePayment);
  }
  const std::int64_t paid = TRY(checked_sum(payments, false));
  const auto [total, tip] = TRY(db::query_row(
      conn, kTotalAndTipSql,
      [](db::Statement& s) -> base::Result<std::pair<std::int64_t, std::int64_t>> {
        return std::pair{TRY(s.get_int64(0)), TRY(s.get_int64(1))};
      },
      order_id));
  const std::int64_t due = TRY(core::Paise(total).plus(tip));
  if (paid != due) return base::fail(fmt::format("Payment {} does not match bill total {}.", paid, due));

  TRY(db::execute(conn, kDeletePaymentsSql, order_id));
  const Payment* only = nullptr;
  int non_zero = 0;
  for (const auto& p : payments) {
    if (p.amount == 0) continue;
    TRY(db::execute(conn, kInsertPaymentSql, order_id, p.mode, p.amount));
    only = &p;
    ++non_zero;
  }
  TRY(redeem_loyalty(conn, order_id, TRY(checked_sum(payments, true))));
  // Two payments of one mode are still a part payment.
  std::string mode = non_zero == 1 ? only->mode : "part";
  TRY(earn_loyalty(conn, order_id));
  return mode;
}

base::Status record_settlement(db::Connection& conn, std::int64_t order_id, SettleKind kind,
                               const core::Approval& approval) {
  const bool credit = kind == SettleKind::Credit;
  auto [amount, detail] = TRY(db::query_row(
      conn, credit ? kCreditAuditSql : kNoChargeAuditSql,
      [](db::Statement& s) -> base::Result<std::pair<std::int64_t, std::string>> {
        return std::pair{TRY(s.get_int64(0)), TRY(s.get_text(1))};
      },
      order_id));
  return core::record_approved(
      conn, approval,
      {.action = credit ? "credit" : "nc", .order_id = order_id, .amount = amount, .detail = std::move(detail)});
}

}  // namespace

base::Result<Order> settle_order(db::Connection& conn, std::int64_t order_id, const std::vector<Payment>& payments,
                                 SettleKind kind, const std::optional<std::string>& nc_reason,
                                 const std::optional<core::Approval>& approval) {
  if (approval && kind == SettleKind::Paid) return base::input_error(kPaidNeedsNoApproval);
  {
    auto tx = TRY(db::Transaction::begin(conn));
    const std::string status = TRY(order_status(conn, order_id));
    TRY(require_open(status));
    // Before any figure is read: a bill stored below its coupon's minimum (an
    // older release's, or a minimum raised since) is settled without it,
    // unless the guest holds it printed with the coupon.
    TRY(drop_unmet_coupon(conn, order_id, CouponCheck::Unchanged));

    std::string payment_mode;
    switch (kind) {
      case SettleKind::Credit:
        if (!TRY(order_customer_id(conn, order_id))) return base::fail(kCreditNeedsCustomer);
        TRY(db::execute(conn, kMarkCreditSql, order_id));
        payment_mode = "credit";
        break;
      case SettleKind::NoCharge:
        TRY(db::execute(conn, kMarkNoChargeSql, nc_reason.value_or(""), order_id));
        TRY(recalc_order(conn, order_id));
        payment_mode = "nc";
        break;
      case SettleKind::Paid: payment_mode = TRY(settle_payments(conn, order_id, payments)); break;
    }

    // An order printed before keeps the number on its printed bill.
    TRY(assign_bill_no(conn, order_id));
    const std::string now = TRY(core::now_local(conn));
    TRY(db::execute(conn, kMarkPaidSql, payment_mode, now, order_id));
    TRY(deduct_stock(conn, order_id));
    if (approval) TRY(record_settlement(conn, order_id, kind, *approval));
    TRY(tx.commit());
  }
  // A failed reload comes after the commit: the bill stays settled.
  return load_order(conn, order_id);
}

base::Result<SettleKind> settle_kind(const std::optional<std::string>& word) {
  if (!word || *word == "paid") return SettleKind::Paid;
  if (*word == "credit") return SettleKind::Credit;
  if (*word == "nc") return SettleKind::NoCharge;
  return base::fail(fmt::format("A bill is settled as \"paid\", \"credit\" or \"nc\", not \"{}\".", *word));
}

base::Result<core::RawJson> settle_order(db::Connection& conn, std::int64_t order_id,
                                         const std::vector<Payment>& payments, const std::optional<std::string>& kind,
                                         const std::optional<std::string>& nc_reason,
                                         const std::optional<core::Approval>& approval) {
  return reply_order(settle_order(conn, order_id, payments, TRY(settle_kind(kind)), nc_reason, approval));
}

}  // namespace orders
