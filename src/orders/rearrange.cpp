#include "orders/rearrange.h"

#include <fmt/format.h>

#include <algorithm>
#include <string>

#include "core/open_order.h"
#include "core/number.h"
#include "core/sql_text.h"

#include "orders/bills.h"
#include "orders/calc.h"
#include "orders/coupon_minimum.h"
#include "orders/holdings.h"
#include "orders/line_count.h"
#include "orders/load.h"
#include "orders/lookup.h"

namespace orders {

namespace {

constexpr const char* kOrderTableSql = "SELECT table_id, status FROM orders WHERE id = ?1";
constexpr auto kMoveTableSql = core::sql_join(
    "UPDATE orders SET table_id = ?1, order_type = 'dine_in', revision = revision + 1 "
    "WHERE table_id = ?2 AND status IN ",
    core::kOpenOrderStatuses);
constexpr const char* kMoveOneSql =
    "UPDATE orders SET table_id = ?1, order_type = 'dine_in', revision = revision + 1 WHERE id = ?2";

constexpr const char* kStatusAndPaxSql = "SELECT status, pax FROM orders WHERE id = ?1";
constexpr const char* kMoveLinesSql = "UPDATE order_items SET order_id = ?1 WHERE order_id = ?2";
constexpr const char* kMoveKotsSql = "UPDATE kots SET order_id = ?1 WHERE order_id = ?2";
constexpr const char* kRetireMergedSql =
    "UPDATE orders SET status = 'merged', cancel_reason = ?1, total = 0, revision = revision + 1 WHERE id = ?2";
constexpr const char* kMergeTargetSql = "UPDATE orders SET pax = ?1, revision = revision + 1 WHERE id = ?2";

constexpr const char* kOrderQtysSql = "SELECT qty FROM order_items WHERE order_id = ?1 ORDER BY id";
// Everything else of the new bill takes the column defaults: running, no
// discount, no charges, no bill number, created now.
constexpr const char* kInsertSplitOrderSql =
    "INSERT INTO orders (order_type, table_id, customer_name, customer_phone, customer_address, customer_id, "
    "waiter_id, user_id, split_from) "
    "SELECT order_type, table_id, customer_name, customer_phone, customer_address, customer_id, waiter_id, "
    "user_id, id FROM orders WHERE id = ?1";
constexpr const char* kSourceLineSql = "SELECT qty, kot_qty FROM order_items WHERE id = ?1 AND order_id = ?2";
constexpr const char* kCopyLineSql =
    "INSERT INTO order_items (order_id, item_id, name, price, tax_rate, qty, kot_qty, note, variant_id, "
    "variant_name, addons, addon_total) "
    "SELECT ?1, item_id, name, price, tax_rate, ?2, ?3, note, variant_id, variant_name, addons, addon_total "
    "FROM order_items WHERE id = ?4";
constexpr const char* kReduceLineSql = "UPDATE order_items SET qty = ?1, kot_qty = ?2 WHERE id = ?3";
// A line left at 0 but with units the kitchen has stays until a KOT takes them back.
constexpr const char* kDropEmptyLinesSql = "DELETE FROM order_items WHERE order_id = ?1 AND qty = 0 AND kot_qty = 0";
// The original bill lost lines to the new one.

struct StatusAndPax {
  std::string status;
  std::int64_t pax = 0;
};

base::Result<StatusAndPax> merge_side(db::Connection& conn, std::int64_t order_id) {
  auto side = TRY(db::query_optional_row(
      conn, kStatusAndPaxSql,
      [](db::Statement& s) -> base::Result<StatusAndPax> {
        return StatusAndPax{TRY(s.get_text(0)), TRY(s.get_int64(1))};
      },
      order_id));
  if (!side) return base::not_found("Order", order_id);
  // Closed since the merge was asked for: a conflict, as require_open answers.
  if (!core::is_open_order_status(side->status)) {
    return base::conflict(fmt::format("Order #{} is already {}.", order_id, side->status));
  }
  return std::move(*side);
}

}  // namespace

base::Status move_order_to_table(db::Connection& conn, std::int64_t order_id, std::int64_t table_id) {
  struct Current {
    std::optional<std::int64_t> table_id;
    std::string status;
  };
  const auto current = TRY(db::query_optional_row(
      conn, kOrderTableSql,
      [](db::Statement& s) -> base::Result<Current> {
        return Current{TRY(s.get_opt_int64(0)), TRY(s.get_text(1))};
      },
      order_id));
  if (!current) return base::not_found("Order", order_id);
  if (TRY(core::table_is_taken(conn, table_id))) {
    return base::fail("That table is not free. Use Merge to combine tables.");
  }
  TRY(require_open(current->status));
  // The bill is never left moved with figures its paper does not show.
  auto tx = TRY(db::Transaction::begin(conn));
  const BillTotals before = TRY(stored_bill(conn, order_id));
  if (current->table_id) {
    // Everyone open at the source table moves together.
    TRY(db::execute(conn, kMoveTableSql, table_id, *current->table_id));
  } else {
    TRY(db::execute(conn, kMoveOneSql, table_id, order_id));
  }
  // A pick-up or delivery order that became dine-in now bears the service
  // charge, and a dine-in bill the service charge set now: a printed bill
  // whose figures changed is printed again before it is settled. One whose
  // figures stand is still the guest's paper, whatever table it names.
  if (TRY(recalc_order(conn, order_id)) != before) TRY(reopen_printed_bill(conn, order_id));
  return tx.commit();
}

base::Result<Order> merge_order_into(db::Connection& conn, std::int64_t from_id, std::int64_t into_id) {
  {
    auto tx = TRY(db::Transaction::begin(conn));
    const auto from = TRY(merge_side(conn, from_id));
    const auto into = TRY(merge_side(conn, into_id));
    const std::int64_t into_lines = TRY(stored_line_count(conn, into_id));
    TRY(check_line_count(into_lines + TRY(stored_line_count(conn, from_id)), into_lines));
    TRY(db::execute(conn, kMoveLinesSql, into_id, from_id));
    TRY(db::execute(conn, kMoveKotsSql, into_id, from_id));
    TRY(db::execute(conn, kRetireMergedSql, fmt::format("{}{}", core::kMergedIntoReason, into_id), from_id));
    const std::int64_t pax = TRY(core::Paise(into.pax).plus(from.pax, kNumbersTooLarge));
    TRY(db::execute(conn, kMergeTargetSql, pax, into_id));
    // A printed target has new lines now and must be printed again.
    TRY(reopen_printed_bill(conn, into_id));
    TRY(recalc_order(conn, into_id));
    TRY(drop_unmet_coupon(conn, into_id, CouponCheck::Changed));
    TRY(tx.commit());
  }
  return load_order(conn, into_id);
}

base::Result<Order> split_order_lines(db::Connection& conn, std::int64_t order_id,
                                      const std::vector<SplitLine>& lines) {
  std::int64_t new_id = 0;
  {
    auto tx = TRY(db::Transaction::begin(conn));
    const std::string status = TRY(order_status(conn, order_id));
    std::int64_t requested = 0;
    // Each line named is a line of the new bill, a line named twice twice over.
    std::int64_t new_lines = 0;
    for (const auto& line : lines) {
      if (line.qty <= 0) continue;
      requested = TRY(core::Paise(requested).plus(line.qty, kNumbersTooLarge));
      ++new_lines;
    }
    std::int64_t on_order = 0;
    {
      auto stmt = TRY(conn.prepare(kOrderQtysSql));
      TRY(stmt.bind(1, order_id));
      while (TRY(stmt.step())) {
        on_order = TRY(core::Paise(on_order).plus(TRY(stmt.get_int64(0)), kNumbersTooLarge));
      }
    }
    // The requested numbers count before they are capped by what each line holds.
    if (requested == 0) return base::fail("Choose at least one item for the new bill.");
    if (requested >= on_order) return base::fail("Leave at least one item on the original bill.");
    TRY(require_open(status));
    TRY(check_line_count(new_lines, 0));

    TRY(db::execute(conn, kInsertSplitOrderSql, order_id));
    new_id = conn.last_insert_rowid();
    for (const auto& line : lines) {
      if (line.qty <= 0) continue;
      // Read afresh each time: a line named twice splits what is left of it.
      const auto source = TRY(db::query_optional_row(
          conn, kSourceLineSql,
          [](db::Statement& s) -> base::Result<std::pair<std::int64_t, std::int64_t>> {
            return std::pair{TRY(s.get_int64(0)), TRY(s.get_int64(1))};
          },
          line.line_id, order_id));
      if (!source) return base::not_found("Order line", line.line_id);
      const auto [qty, kot_qty] = *source;
      // Units the kitchen already has move first.
      const std::int64_t take = std::min(line.qty, qty);
      const std::int64_t sent = std::min(kot_qty, take);
      const std::int64_t qty_left = TRY(core::Paise(qty).minus(take, kNumbersTooLarge));
      const std::int64_t kot_left = TRY(core::Paise(kot_qty).minus(sent, kNumbersTooLarge));
      TRY(db::execute(conn, kCopyLineSql, new_id, take, sent, line.line_id));
      // The dishes the kitchen has of them go to the new bill with them.
      TRY(move_holdings(conn, line.line_id, conn.last_insert_rowid(), sent));
      TRY(db::execute(conn, kReduceLineSql, qty_left, kot_left, line.line_id));
    }
    TRY(db::execute(conn, kDropEmptyLinesSql, order_id));
    TRY(core::raise_order_revision(conn, order_id));
    TRY(recalc_order(conn, order_id));
    // The dishes split away may take the first bill below its coupon's minimum.
    TRY(drop_unmet_coupon(conn, order_id, CouponCheck::Changed));
    TRY(recalc_order(conn, new_id));
    TRY(tx.commit());
  }
  return load_order(conn, new_id);
}

base::Result<core::RawJson> merge_orders(db::Connection& conn, std::int64_t from_id, std::int64_t into_id) {
  if (from_id == into_id) return base::fail("Pick a different order to merge.");
  return reply_order(merge_order_into(conn, from_id, into_id));
}

base::Result<core::RawJson> split_order(db::Connection& conn, std::int64_t order_id,
                                        const std::vector<SplitLine>& lines) {
  return reply_order(split_order_lines(conn, order_id, lines));
}

}  // namespace orders
