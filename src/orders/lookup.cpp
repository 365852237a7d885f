/*
 * Looks up ids with queries whose result may be empty, so a missing row becomes the not-found
 * sentence while a database error passes through `TRY` unchanged.
 */
#include "orders/lookup.h"

namespace orders {

namespace {
constexpr const char* kOrderStatusSql = "SELECT status FROM orders WHERE id = ?1";
constexpr const char* kCustomerSql = "SELECT id FROM customers WHERE id = ?1";
}  // namespace

base::Result<std::string> order_status(db::Connection& conn, std::int64_t order_id) {
  auto status = TRY(db::query_optional_text(conn, kOrderStatusSql, order_id));
  if (!status) return base::not_found("Order", order_id);
  return std::move(*status);
}

base::Status require_customer(db::Connection& conn, std::int64_t customer_id) {
  // The id read back is dropped; its presence is the answer.
  if (!TRY(db::query_optional_int64(conn, kCustomerSql, customer_id))) return base::not_found("Customer", customer_id);
  return {};
}

}  // namespace orders
