#pragma once
// A coupon's smallest bill holds for as long as the coupon is on the bill, not
// only when the cashier applies it: a bill whose dishes were taken off, or
// split away, below that minimum would otherwise keep the discount it never
// earned and be settled short. The bill is measured as the coupon's refusal
// measures it, by its subtotal (the lines before any discount), so that a
// bill the coupon would be refused on is exactly a bill it comes off. The one
// judgement, which every way that changes a bill's dishes, prints it or
// settles it calls: the counter's save and the phones' (through
// upsert_order), splitting and merging, printing the bill and settling it.
// Moving to another table changes no dish.

#include <cstdint>
#include <optional>
#include <string>

#include "base/result.h"
#include "core/db.h"

namespace orders {

// The coupon taken off a bill, and the smallest bill it asks (paise).
struct DroppedCoupon {
  std::string code;
  std::int64_t min_bill = 0;
  bool operator==(const DroppedCoupon&) const = default;
};

// Takes the coupon off order `order_id` when the subtotal the bill
// calculation last wrote is below the coupon's smallest bill: the discount
// goes to none and the code to empty, and the bill is recalculated. Answers
// the coupon taken off, or none when the bill has no coupon, reaches its
// minimum, or carries a code no offer has any more (nothing says what it
// asks). A manual discount is never touched. Two offers may share a code (a
// happy hour past midnight is kept as two): the lower minimum counts. The
// caller holds the database lock and the transaction, after the bill was last
// recalculated.
base::Result<std::optional<DroppedCoupon>> drop_unmet_coupon(db::Connection& conn, std::int64_t order_id);

}  // namespace orders
