#pragma once
// Settling a bill: the only way an order becomes `paid`. The cashier records
// how it was paid (points among the payments), gives it on credit to the
// order's customer, or writes it off as a no-charge bill. Everything a
// settlement writes (payments, points, the bill number, the paid status,
// the stock deduction, the audit entry of an approved NC or credit bill)
// happens in one transaction: a refusal anywhere leaves the order exactly as
// it was.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "core/audit_log.h"
#include "core/db.h"
#include "core/raw_json.h"
#include "orders/order_records.h"

namespace orders {

// How a bill is settled: paid (points among the payments earn and redeem),
// on credit to the order's customer, or written off as no charge.
enum class SettleKind { Paid, Credit, NoCharge };

// The page's word for a settlement: "paid" (also when absent), "credit" or
// "nc". Any other word is refused rather than guessed at: a bill settled the
// wrong way is money in the wrong column.
base::Result<SettleKind> settle_kind(const std::optional<std::string>& word);

// Settles the order and answers it reloaded; the caller holds the database
// lock. A coupon whose minimum the bill does not reach comes off first
// (orders/coupon_minimum.h), so the payments must match the bill without it;
// a bill printed with its coupon, whose dishes have not changed since, keeps
// it and settles at the total printed.
// Credit and no charge ignore `payments`. `nc_reason` is empty when absent.
// With an `approval`, a credit or NC bill writes its audit entry (action
// "credit" or "nc", the order, its total or the subtotal written off, the
// customer's phone or the reason) in the settlement's transaction; a paid
// bill asks no approval and is refused one.
base::Result<Order> settle_order(db::Connection& conn, std::int64_t order_id, const std::vector<Payment>& payments,
                                 SettleKind kind, const std::optional<std::string>& nc_reason,
                                 const std::optional<core::Approval>& approval = std::nullopt);
// The page's `settle_order`: the settlement named by its word, answered as JSON.
base::Result<core::RawJson> settle_order(db::Connection& conn, std::int64_t order_id,
                                         const std::vector<Payment>& payments, const std::optional<std::string>& kind,
                                         const std::optional<std::string>& nc_reason,
                                         const std::optional<core::Approval>& approval = std::nullopt);

}  // namespace orders
