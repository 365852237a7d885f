#pragma once
// Loyalty points. A customer's balance is never stored: it is the sum of the
// customer's point moves, so every earning, redemption and hand adjustment is
// one row of `loyalty_moves`.
//
// The rules are plain functions over the setting texts so that settlement and
// the screens agree on them; the database steps take a connection whose
// caller holds the AppState mutex.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "core/audit_log.h"
#include "core/db.h"
#include "core/raw_json.h"

namespace orders {

// ---- rules ----

// Paise per point from `loyalty_point_value` (rupees): rounded half away from
// zero, at least 1, at most the largest 64-bit value; 100 when the text is not
// a number.
std::int64_t point_value_paise(std::string_view setting);
// Points that pay `amount` paise at `value` paise a point, rounded up. `value`
// must be at least 1; division first, so no sum can overflow.
std::int64_t points_needed(std::int64_t amount, std::int64_t value);
// `loyalty_min_redeem` as a signed integer; 0 when the text is not one.
std::int64_t min_redeem_points(std::string_view setting);
// Points a bill earns on `amount` paise paid by other means than points, at
// `loyalty_earn_per_100` points per 100 rupees (0 when the text is not a
// number): rounded down, never below 0, at most the largest 64-bit value.
std::int64_t points_earned(std::int64_t amount, std::string_view earn_per_100_setting);
// Whether a customer with `balance` points may pay with `needed` points.
base::Status check_redemption(std::int64_t needed, std::int64_t balance, std::int64_t minimum);

// ---- settlement steps ----

// The order's customer, or none; an unknown order id fails with "Order {id}
// was not found."
base::Result<std::optional<std::int64_t>> order_customer_id(db::Connection& conn, std::int64_t order_id);
// The order's total less its stored payments of mode `loyalty`.
base::Result<std::int64_t> payable_without_loyalty(db::Connection& conn, std::int64_t order_id);
// Redeems points for `loyalty_amount` paise, the sum of the settlement's
// payments of mode `loyalty` (0 does nothing); the caller's transaction keeps
// or drops the move together with the settlement.
base::Status redeem_loyalty(db::Connection& conn, std::int64_t order_id, std::int64_t loyalty_amount);
// Earns points once per order on what was paid without points. Missing or
// unreadable settings earn nothing; only database errors fail.
base::Status earn_loyalty(db::Connection& conn, std::int64_t order_id);

// ---- commands ----

// Adds (positive) or removes (negative) points by hand, whether or not the
// scheme is switched on; answers the new balance. Points are given away like
// a discount: with an `approval`, its audit entry (action "discount",
// "Loyalty points +50 · {name or phone} · {note}") is written with the move.
base::Result<std::int64_t> adjust_points(db::Connection& conn, std::int64_t customer_id, std::int64_t points,
                                         const std::string& note,
                                         const std::optional<core::Approval>& approval = std::nullopt);
// The customer's newest 200 moves, newest first, with the bill number of the
// order each names.
base::Result<core::RawJson> loyalty_history(db::Connection& conn, std::int64_t customer_id);

}  // namespace orders
