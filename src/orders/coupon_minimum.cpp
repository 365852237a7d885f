#include "orders/coupon_minimum.h"

#include <utility>

#include "orders/calc.h"

namespace orders {

namespace {

constexpr const char* kOrderCouponSql = "SELECT coupon_code, subtotal FROM orders WHERE id = ?1";
constexpr const char* kCouponMinimumSql = "SELECT min_bill FROM coupons WHERE code = ?1 ORDER BY min_bill LIMIT 1";
// As the counter clears a discount.
constexpr const char* kTakeCouponOffSql =
    "UPDATE orders SET discount_type = 'percent', discount_value = 0, coupon_code = '' WHERE id = ?1";

}  // namespace

base::Result<std::optional<DroppedCoupon>> drop_unmet_coupon(db::Connection& conn, std::int64_t order_id) {
  auto stored = TRY(db::query_optional_row(
      conn, kOrderCouponSql,
      [](db::Statement& s) -> base::Result<std::pair<std::string, std::int64_t>> {
        return std::pair{TRY(s.get_text(0)), TRY(s.get_int64(1))};
      },
      order_id));
  if (!stored) return base::not_found("Order", order_id);
  auto& [code, subtotal] = *stored;
  if (code.empty()) return std::optional<DroppedCoupon>{};
  const auto minimum = TRY(db::query_optional_int64(conn, kCouponMinimumSql, code));
  if (!minimum || subtotal >= *minimum) return std::optional<DroppedCoupon>{};
  TRY(db::execute(conn, kTakeCouponOffSql, order_id));
  TRY(recalc_order(conn, order_id));
  return std::optional<DroppedCoupon>(DroppedCoupon{std::move(code), *minimum});
}

}  // namespace orders
