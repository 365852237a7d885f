#pragma once
// A coupon's smallest bill holds for as long as the coupon is on the bill, not
// only when the cashier applies it: a bill whose dishes were taken off, or
// split away, below that minimum would otherwise keep the discount it never
// earned and be settled short. The bill is measured as the coupon's refusal
// measures it, by its subtotal (the lines before any discount), so that a
// bill the coupon would be refused on is exactly a bill it comes off. The one
// judgement, which every way that changes a bill's dishes, prints it or
// settles it calls: the counter's save and the phones' (through
// upsert_order), splitting and merging, printing the bill (a duplicate of an
// open one too) and settling it.
// Moving to another table changes no dish.
//
// A bill printed with its coupon is in the guest's hand: it is settled, and
// printed again, at the total printed on it, whatever the offer asks by then.
// Its coupon is judged again only when its dishes (or its discount) change.
// The order row keeps that mark (`coupon_on_paper`), set when the bill is
// printed with a coupon and cleared by the next change of what the coupon
// was judged on.

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "base/result.h"
#include "core/db.h"

namespace orders {

// The coupon taken off a bill, and the smallest bill it asks (paise).
struct DroppedCoupon {
  std::string code;
  std::int64_t min_bill = 0;
  bool operator==(const DroppedCoupon&) const = default;
};

// Why the coupon is looked at.
enum class CouponCheck {
  // Its dishes or its discount changed (a save that changed them, a split, a
  // merge): judged afresh, printed or not, and no longer on paper.
  Changed,
  // Nothing it was judged on changed (printing, settling, a save that changed
  // neither): a coupon on a printed bill stays.
  Unchanged,
};

// Takes the coupon off order `order_id` when the subtotal the bill
// calculation last wrote is below the coupon's smallest bill: the discount
// goes to none and the code to empty, and the bill is recalculated. Answers
// the coupon taken off, or none when the bill has no coupon, reaches its
// minimum, carries a code no offer has any more (nothing says what it asks),
// or, looked at `Unchanged`, stands on a printed bill. A manual discount is
// never touched. Two offers may share a code (a happy hour past midnight is
// kept as two): the lower minimum counts. The caller holds the database lock
// and the transaction, after the bill was last recalculated.
base::Result<std::optional<DroppedCoupon>> drop_unmet_coupon(db::Connection& conn, std::int64_t order_id,
                                                             CouponCheck why);

// The coupon a bill about to print shows: judged as drop_unmet_coupon judges
// it, looked at `Unchanged` (a coupon the guest already holds printed stays),
// then the one it keeps, if any, marked as printed on its bill. Answers the
// coupon taken off. Printing the bill and printing a duplicate of an open
// one call it in their transaction, so that every paper the guest holds
// shows a coupon the bill settles with.
base::Result<std::optional<DroppedCoupon>> put_coupon_on_paper(db::Connection& conn, std::int64_t order_id);

// What a coupon is judged on: the bill's dishes (line, quantity, price and
// add-ons of each line still on it) and its discount. A save compares it
// before and after it writes; a note or a customer is no part of it.
struct CouponGround {
  std::vector<std::tuple<std::int64_t, std::int64_t, std::int64_t, std::string>> dishes;
  std::string discount_type;
  double discount_value = 0;
  std::string coupon_code;
  bool operator==(const CouponGround&) const = default;
};

// Order `order_id`'s ground as stored; an order that does not exist has an
// empty one.
base::Result<CouponGround> coupon_ground(db::Connection& conn, std::int64_t order_id);

}  // namespace orders
