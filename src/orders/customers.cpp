#include "orders/customers.h"

#include <fmt/format.h>

#include <algorithm>
#include <string>
#include <unordered_set>
#include <vector>

#include "base/text.h"
#include "core/json_rows.h"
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
// The rows of the customers chosen for the list, in the list's order.
constexpr std::string_view kChosenCustomersSuffixSql =
    " WHERE c.id IN (SELECT value FROM json_each(?1)) GROUP BY c.id "
    "ORDER BY last_visit IS NULL, last_visit DESC, c.name, c.id LIMIT ?2";
constexpr const char* kMatchingCustomersSql = "SELECT id FROM customers WHERE phone LIKE ?1 OR name LIKE ?1";
// Paid bills of known customers, newest first, from their own index: the
// first bill met of each customer is its latest paid visit.
constexpr const char* kLatestVisitsSql =
    "SELECT customer_id, created_at FROM orders INDEXED BY idx_orders_paid_customer_created "
    "WHERE status = 'paid' AND customer_id IS NOT NULL ORDER BY created_at DESC";
// Customers without a paid visit come last, by name.
constexpr const char* kUnvisitedCustomersSql =
    "SELECT c.id FROM customers c WHERE (c.phone LIKE ?1 OR c.name LIKE ?1) AND NOT EXISTS "
    "(SELECT 1 FROM orders o WHERE o.customer_id = c.id AND o.status = 'paid') "
    "ORDER BY c.name, c.id LIMIT ?2";
// Up to this many matches the figures of every one are worked out and sorted;
// past it the latest visits are read newest first until the list is full.
constexpr std::size_t kSortAllMatches = 1000;

constexpr const char* kCustomerOrdersSql =
    "SELECT id, bill_no, order_type, status, total, payment_mode, is_credit, credit_paid, created_at "
    "FROM orders WHERE customer_id = ?1 ORDER BY id DESC LIMIT 200";
// Read from the credit bills' own index, already in the order wanted (the +
// keeps SQLite off the index of every paid bill).
constexpr const char* kDuesSql =
    "SELECT o.id, o.bill_no, o.total, o.credit_paid, o.total - o.credit_paid AS due, o.settled_at, "
    "c.id AS customer_id, c.name AS customer_name, c.phone AS customer_phone "
    "FROM orders o JOIN customers c ON c.id = o.customer_id "
    "WHERE +o.status = 'paid' AND o.is_credit = 1 AND o.credit_paid < o.total "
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

namespace {

std::string id_list(const std::vector<std::int64_t>& ids) {
  std::string text = "[";
  for (std::size_t i = 0; i < ids.size(); ++i) text += (i ? "," : "") + std::to_string(ids[i]);
  return text + "]";
}

}  // namespace

core::Result<CustomerPage> customer_page(db::Connection& conn, std::string_view query, std::int64_t limit) {
  limit = std::clamp<std::int64_t>(limit, 1, kCustomerListCap);
  const std::string pattern = "%" + std::string(core::trim(query)) + "%";
  // One snapshot for every step, whatever the till writes meanwhile.
  std::optional<db::Transaction> tx;
  if (conn.is_open() && sqlite3_get_autocommit(conn.raw())) tx.emplace(TRY(db::Transaction::begin(conn)));
  std::vector<std::int64_t> matching;
  {
    auto stmt = TRY(conn.prepare(kMatchingCustomersSql));
    TRY(stmt.bind(1, pattern));
    while (TRY(stmt.step())) matching.push_back(TRY(stmt.get_int64(0)));
  }
  std::vector<std::int64_t> chosen;
  if (matching.size() <= kSortAllMatches) {
    chosen = matching;
  } else {
    const std::unordered_set<std::int64_t> wanted(matching.begin(), matching.end());
    std::unordered_set<std::int64_t> seen;
    std::string kth_visit;
    bool walked_all = true;
    auto stmt = TRY(conn.prepare(kLatestVisitsSql));
    while (TRY(stmt.step())) {
      const std::int64_t id = TRY(stmt.get_int64(0));
      std::string visit = TRY(stmt.get_text(1));
      // Full once past the last visit that could still tie with the list's last row.
      if (std::ssize(chosen) >= limit && visit < kth_visit) {
        walked_all = false;
        break;
      }
      if (!wanted.contains(id) || !seen.insert(id).second) continue;
      chosen.push_back(id);
      if (std::ssize(chosen) == limit) kth_visit = std::move(visit);
    }
    if (walked_all && std::ssize(chosen) < limit) {
      auto unvisited = TRY(conn.prepare(kUnvisitedCustomersSql));
      TRY(unvisited.bind_all(pattern, limit - std::ssize(chosen)));
      while (TRY(unvisited.step())) chosen.push_back(TRY(unvisited.get_int64(0)));
    }
  }
  const std::string sql = std::string(kCustomerSelectSql) + std::string(kChosenCustomersSuffixSql);
  const db::Value params[] = {id_list(chosen), limit};
  auto listed = TRY(core::query_json(conn, sql, params));
  if (tx) TRY(tx->commit());
  const auto more = static_cast<std::int64_t>(matching.size() - listed.size());
  return CustomerPage{nlohmann::json(std::move(listed)), more};
}

core::Result<nlohmann::json> list_customers(db::Connection& conn, std::string_view query) {
  return TRY(customer_page(conn, query, kCustomerListCap)).rows;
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
  const std::int64_t due = TRY(core::Paise(bill->total).minus(bill->credit_paid));
  if (amount < 1 || amount > due) return core::fail(fmt::format("Enter an amount between 1 and {}.", due / 100));
  TRY(db::execute(conn, kInsertCreditPaymentSql, order_id, mode, amount));
  TRY(db::execute(conn, kRaiseCreditPaidSql, amount, order_id));
  return tx.commit();
}


core::Result<nlohmann::json> find_customer(core::AppState& state, std::string_view phone) {
  auto locked = state.lock();
  return find_customer(locked.db(), phone);
}

core::Result<nlohmann::json> list_customers(core::AppState& state, std::string_view query,
                                            std::optional<std::int64_t> limit) {
  auto reading = state.read();
  if (!limit) return list_customers(reading.db(), query);
  auto page = TRY(customer_page(reading.db(), query, *limit));
  return nlohmann::json{{"rows", std::move(page.rows)}, {"more", page.more}};
}

core::Result<nlohmann::json> customer_orders(core::AppState& state, std::int64_t customer_id) {
  auto reading = state.read();
  return customer_orders(reading.db(), customer_id);
}

core::Result<core::RawJson> list_dues(core::AppState& state) {
  auto reading = state.read();
  return core::RawJson{TRY(core::query_json_text(reading.db(), kDuesSql))};
}

core::Status receive_due(core::AppState& state, std::int64_t order_id, const std::string& mode, std::int64_t amount) {
  auto locked = state.lock();
  return receive_due(locked.db(), order_id, mode, amount);
}

}  // namespace orders
