#pragma once
// Moving an order towards its end: printing the bill (which numbers it),
// counting a duplicate print, and cancelling. Settlement lives with payments.

#include <cstdint>
#include <optional>
#include <string>

#include "base/result.h"
#include "core/audit_log.h"
#include "core/db.h"
#include "core/raw_json.h"
#include "orders/kot.h"
#include "orders/order_records.h"

namespace orders {

// Numbers the bill (keeping a number it has), takes off a coupon whose
// minimum the bill no longer reaches unless it is on a bill printed before
// and nothing it was judged on changed since (orders/coupon_minimum.h),
// marks the order printed, counts the print and marks a coupon it prints
// with as on paper, in one transaction; then reloads it. An order that is no
// longer open is refused with "Order is already {status}." before a number is
// taken, so a cancelled or merged order never uses up an invoice number.
base::Result<Order> print_order_bill(db::Connection& conn, std::int64_t order_id);

// A printed bill is the paper in the guest's hand, and is settled as that
// paper shows it. A change after which the bill may no longer be what the
// paper shows (a save, a merge, a move that changed its figures) makes it a
// running bill again, to be printed before it is settled; its bill number
// stays. A running order stays as it is. The caller holds the database lock,
// inside the change's transaction, and raises the order's revision with the
// change.
base::Status reopen_printed_bill(db::Connection& conn, std::int64_t order_id);

// print_order_bill's order as the command answers it.
base::Result<core::RawJson> print_bill(db::Connection& conn, std::int64_t order_id);
// Counts a duplicate print of any order, settled ones included. The
// duplicate of an open order shows its coupon as printing the bill does: a
// coupon the bill no longer reaches comes off (unless the guest holds it
// printed already), and the one it keeps is marked as on paper. With an
// `approval`, writes its audit entry (action "reprint", the order, its total
// and bill number) in the same transaction.
base::Result<core::RawJson> reprint_bill(db::Connection& conn, std::int64_t order_id,
                                         const std::optional<core::Approval>& approval = std::nullopt);
// Cancels an open order and, in the same transaction, takes back from the
// kitchen every dish it was sent (take_back_kot): a kitchen working from
// printed tickets would otherwise go on cooking it. Answers that KOT, or
// nothing when the kitchen had none of the order. Its lines and bill number
// stay; its earlier KOTs stay too, and stay listed for the kitchen. With an
// `approval`, the cancel's audit entry (action "cancel", the order, its total
// and the reason) is written in that transaction too. An order no longer open
// is refused as a conflict ("Only running orders can be cancelled.").
base::Result<std::optional<Kot>> cancel_open_order(db::Connection& conn, std::int64_t order_id,
                                                   const std::string& reason,
                                                   const std::optional<core::Approval>& approval = std::nullopt);
// cancel_open_order as the command answers it: the KOT taking the dishes
// back, for the counter to print, or null.
base::Result<core::RawJson> cancel_order(db::Connection& conn, std::int64_t order_id, const std::string& reason,
                                         const std::optional<core::Approval>& approval = std::nullopt);

}  // namespace orders
