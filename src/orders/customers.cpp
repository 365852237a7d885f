#include "orders/customers.h"

#include <fmt/format.h>

#include <string>

#include "base/text.h"
#include "core/number.h"
#include "core/settings.h"
#include "orders/lookup.h"

namespace orders {

namespace {

// The figures count paid bills only; the balance is the sum of point moves.
constexpr std::string_view kCustomerSelectSql =
    "SELECT c.id, c.phone, c.name, c.address, c.notes, c.created_at, "
    "COUNT(o.id) AS visits, COALESCE(SUM(o.total),0) AS spent, MAX(o.created_at) AS last_visit, "
    "COALESCE(SUM(CASE WHEN o.is_credit = 1 THEN o.total - o.credit_paid END),0) AS due, "
    "(SELECT COALESCE(SUM(l.points),0) FROM loyalty_moves l WHERE l.customer_id = c.id) AS points "
    "FROM customers c LEFT JOIN orders o ON o.customer_id = c.id AND o.status = 'paid'";
constexpr std::string_view kFindCustomerSuffixSql = " WHERE c.phone = ?1 GROUP BY c.id ORDER BY c.id";
constexpr std::string_view kListCustomersSuffixSql =
    " WHERE c.phone LIKE ?1 OR c.name LIKE ?1 GROUP BY c.id "
    "ORDER BY last_visit IS NULL, last_visit DESC, c.name, c.id LIMIT 500";

constexpr const char* kCustomerOrdersSql =
    "SELECT id, bill_no, order_type, status, total, payment_mode, is_credit, credit_paid, created_at "
    "FROM orders WHERE customer_id = ?1 ORDER BY id DESC LIMIT 200";
constexpr const char* kDuesSql =
    "SELECT o.id, o.bill_no, o.total, o.credit_paid, o.total - o.credit_paid AS due, o.settled_at, "
    "c.id AS customer_id, c.name AS customer_name, c.phone AS customer_phone "
    "FROM orders o JOIN customers c ON c.id = o.customer_id "
    "WHERE o.status = 'paid' AND o.is_credit = 1 AND o.credit_paid < o.total "
    "ORDER BY o.settled_at, o.id";

constexpr const char* kCreditBillSql = "SELECT total, credit_paid, is_credit FROM orders WHERE id=?1";
constexpr const char* kInsertCreditPaymentSql =
    "INSERT INTO credit_payments (order_id, mode, amount) VALUES (?1, ?2, ?3)";
constexpr const char* kRaiseCreditPaidSql =
    "UPDATE orders SET credit_paid = credit_paid + ?1, revision = revision + 1 WHERE id=?2";

core::Result<nlohmann::json> rows(db::Connection& conn, std::string_view sql, std::span<const db::Value> params) {
  return nlohmann::json(TRY(core::query_json(conn, sql, params)));
}

}  // namespace

core::Result<nlohmann::json> find_customer(db::Connection& conn, std::string_view phone) {
  const std::string sql = std::string(kCustomerSelectSql) + std::string(kFindCustomerSuffixSql);
  const db::Value params[] = {std::string(core::trim(phone))};
  auto found = TRY(core::query_json(conn, sql, params));
  if (found.empty()) return nlohmann::json(nullptr);
  return std::move(found.front());
}

core::Result<nlohmann::json> list_customers(db::Connection& conn, std::string_view query) {
  const std::string sql = std::string(kCustomerSelectSql) + std::string(kListCustomersSuffixSql);
  const db::Value params[] = {"%" + std::string(core::trim(query)) + "%"};
  return rows(conn, sql, params);
}

core::Result<nlohmann::json> customer_orders(db::Connection& conn, std::int64_t customer_id) {
  TRY(require_customer(conn, customer_id));
  const db::Value params[] = {customer_id};
  return rows(conn, kCustomerOrdersSql, params);
}

core::Result<nlohmann::json> list_dues(db::Connection& conn) { return rows(conn, kDuesSql, {}); }

core::Status receive_due(db::Connection& conn, std::int64_t order_id, const std::string& mode, std::int64_t amount) {
  // One transaction: a payment row without its raised `credit_paid` would
  // make the cashier take the same money again.
  auto tx = TRY(db::Transaction::begin(conn));
  struct CreditBill {
    std::int64_t total = 0;
    std::int64_t credit_paid = 0;
    bool is_credit = false;
  };
  const auto bill = TRY(db::query_optional_row(
      conn, kCreditBillSql,
      [](db::Statement& s) -> core::Result<CreditBill> {
        return CreditBill{TRY(s.get_int64(0)), TRY(s.get_int64(1)), TRY(s.get_bool(2))};
      },
      order_id));
  if (!bill) return core::not_found("Order", order_id);
  if (!bill->is_credit) return core::fail(fmt::format("Order {} is not a credit bill.", order_id));
  const auto due = core::checked_sub(bill->total, bill->credit_paid);
  if (!due) return core::fail(core::kNumberTooLarge);
  if (amount < 1 || amount > *due) return core::fail(fmt::format("Enter an amount between 1 and {}.", *due / 100));
  TRY(db::execute(conn, kInsertCreditPaymentSql, order_id, mode, amount));
  TRY(db::execute(conn, kRaiseCreditPaidSql, amount, order_id));
  return tx.commit();
}


core::Result<nlohmann::json> find_customer(core::AppState& state, std::string_view phone) {
  auto locked = state.lock();
  return find_customer(locked.db(), phone);
}

core::Result<nlohmann::json> list_customers(core::AppState& state, std::string_view query) {
  auto locked = state.lock();
  return list_customers(locked.db(), query);
}

core::Result<nlohmann::json> customer_orders(core::AppState& state, std::int64_t customer_id) {
  auto locked = state.lock();
  return customer_orders(locked.db(), customer_id);
}

core::Result<nlohmann::json> list_dues(core::AppState& state) {
  auto locked = state.lock();
  return list_dues(locked.db());
}

core::Status receive_due(core::AppState& state, std::int64_t order_id, const std::string& mode, std::int64_t amount) {
  auto locked = state.lock();
  return receive_due(locked.db(), order_id, mode, amount);
}

}  // namespace orders
