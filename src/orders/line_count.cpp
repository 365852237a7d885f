/*
 * Counts an order's stored lines and refuses changes that lengthen it past the limit.
 */
#include "orders/line_count.h"

#include <fmt/format.h>

#include <string>

#include "core/stored_values.h"

namespace orders {

namespace {

constexpr const char* kLineCountSql = "SELECT COUNT(*) FROM order_items WHERE order_id = ?1";

std::string too_many_lines_text() {
  return fmt::format("An order can hold at most {} dishes.", core::grouped(core::kMaxOrderLines));
}

}  // namespace

base::Status check_line_count(std::int64_t after, std::int64_t before) {
  // With a limit of 500, going from 510 lines to 505 passes and to 511 fails, so an overlong order
  // can still be shortened.
  if (after > core::kMaxOrderLines && after > before) return base::fail(too_many_lines_text());
  return {};
}

base::Result<std::int64_t> stored_line_count(db::Connection& conn, std::int64_t order_id) {
  return db::query_int64(conn, kLineCountSql, order_id);
}

}  // namespace orders
