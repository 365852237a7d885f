/*
 * Judges an order's coupon against its smallest bill and keeps the mark that says the coupon
 * stands on a printed bill. The judgement reads the stored subtotal, so the order must be
 * recalculated before it. Printing goes through the same judgement and then sets the mark, while a
 * separate snapshot of dishes and discount lets a save tell whether either changed.
 */
#include "orders/coupon_minimum.h"

#include <utility>

#include "orders/calc.h"

namespace orders {

namespace {

constexpr const char* kOrderCouponSql = "SELECT coupon_code, subtotal, coupon_on_paper FROM orders WHERE id = ?1";
constexpr const char* kCouponMinimumSql = "SELECT min_bill FROM coupons WHERE code = ?1 ORDER BY min_bill LIMIT 1";
// As the counter clears a discount.
constexpr const char* kTakeCouponOffSql =
    "UPDATE orders SET discount_type = 'percent', discount_value = 0, coupon_code = '', coupon_on_paper = 0 "
    "WHERE id = ?1";
constexpr const char* kOffPaperSql = "UPDATE orders SET coupon_on_paper = 0 WHERE id = ?1 AND coupon_on_paper <> 0";
// The comparison yields 1 or 0, so a bill without a coupon has its mark cleared by the same
// statement.
constexpr const char* kOnPaperSql = "UPDATE orders SET coupon_on_paper = (coupon_code <> '') WHERE id = ?1";
constexpr const char* kDiscountSql = "SELECT discount_type, discount_value, coupon_code FROM orders WHERE id = ?1";
// The fixed order lets two snapshots be compared line by line.
constexpr const char* kDishesSql =
    "SELECT id, qty, price, addons FROM order_items WHERE order_id = ?1 AND qty > 0 ORDER BY id";

struct StoredCoupon {
  std::string code;
  std::int64_t subtotal = 0;
  bool on_paper = false;
};

}  // namespace

base::Result<std::optional<DroppedCoupon>> drop_unmet_coupon(db::Connection& conn, std::int64_t order_id,
                                                             CouponCheck why) {
  auto stored = TRY(db::query_optional_row(
      conn, kOrderCouponSql,
      [](db::Statement& s) -> base::Result<StoredCoupon> {
        return StoredCoupon{TRY(s.get_text(0)), TRY(s.get_int64(1)), TRY(s.get_bool(2))};
      },
      order_id));
  if (!stored) return base::not_found("Order", order_id);
  if (why == CouponCheck::Changed) {
    // Runs before the early returns below, so a bill that keeps its coupon loses the mark too.
    TRY(db::execute(conn, kOffPaperSql, order_id));
  } else if (stored->on_paper) {
    // The guest holds this total.
    return std::optional<DroppedCoupon>{};
  }
  if (stored->code.empty()) return std::optional<DroppedCoupon>{};
  const auto minimum = TRY(db::query_optional_int64(conn, kCouponMinimumSql, stored->code));
  // Reaching the minimum exactly is enough: a subtotal of 52000 keeps the coupon at a minimum of
  // 52000 and loses it at 52001.
  if (!minimum || stored->subtotal >= *minimum) return std::optional<DroppedCoupon>{};
  TRY(db::execute(conn, kTakeCouponOffSql, order_id));
  // The stored totals still include the discount until this runs; a 26000 bill at 5 % with 5000
  // off goes from 22100 to 27300.
  TRY(recalc_order(conn, order_id));
  return std::optional<DroppedCoupon>(DroppedCoupon{std::move(stored->code), *minimum});
}

base::Result<std::optional<DroppedCoupon>> put_coupon_on_paper(db::Connection& conn, std::int64_t order_id) {
  auto dropped = TRY(drop_unmet_coupon(conn, order_id, CouponCheck::Unchanged));
  // Has to follow the judgement, which may just have emptied the code.
  TRY(db::execute(conn, kOnPaperSql, order_id));
  return dropped;
}

base::Result<CouponGround> coupon_ground(db::Connection& conn, std::int64_t order_id) {
  CouponGround ground;
  auto discount = TRY(db::query_optional_row(
      conn, kDiscountSql,
      [](db::Statement& s) -> base::Result<std::tuple<std::string, double, std::string>> {
        return std::tuple{TRY(s.get_text(0)), TRY(s.get_double(1)), TRY(s.get_text(2))};
      },
      order_id));
  // A missing order is no error here, unlike in drop_unmet_coupon, so a save can take the snapshot
  // before its order exists.
  if (!discount) return ground;
  std::tie(ground.discount_type, ground.discount_value, ground.coupon_code) = std::move(*discount);
  auto stmt = TRY(conn.prepare(kDishesSql));
  TRY(stmt.bind(1, order_id));
  while (TRY(stmt.step())) {
    ground.dishes.emplace_back(TRY(stmt.get_int64(0)), TRY(stmt.get_int64(1)), TRY(stmt.get_int64(2)),
                               TRY(stmt.get_text(3)));
  }
  return ground;
}

}  // namespace orders
