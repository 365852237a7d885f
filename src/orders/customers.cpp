#include "orders/customers.h"

#include <fmt/format.h>

#include <algorithm>
#include <string>
#include <unordered_set>
#include <vector>

#include "base/json_write.h"
#include "base/text.h"
#include "core/json_rows.h"
#include "core/number.h"
#include "core/record.h"
#include "orders/lookup.h"

namespace orders {
namespace {
// One customer with the figures of their paid bills.
struct CustomerRow {
  std::string address;
  std::string created_at;
  std::int64_t due = 0;
  std::int64_t id = 0;
  std::optional<std::string> last_visit;
  std::string name;
  std::string notes;
  std::string phone;
  std::int64_t points = 0;
  std::int64_t spent = 0;
  std::int64_t visits = 0;
};
// One bill of a customer.
struct CustomerOrder {
  std::optional<std::string> bill_no;
  std::string created_at;
  std::int64_t credit_paid = 0;
  std::int64_t id = 0;
  std::int64_t is_credit = 0;  // written as the number it is stored as
  std::string order_type;
  std::optional<std::string> payment_mode;
  std::string status;
  std::int64_t total = 0;
};
}  // namespace
}  // namespace orders

namespace core::json_read {
namespace {
using orders::CustomerOrder;
using orders::CustomerRow;
// Only written; keys in name order, as the page has always had them.
const Record<CustomerRow> kCustomerRow{"CustomerRow",
                                       {
                                           required<&CustomerRow::address>("address"),
                                           required<&CustomerRow::created_at>("createdAt"),
                                           required<&CustomerRow::due>("due"),
                                           required<&CustomerRow::id>("id"),
                                           optional<&CustomerRow::last_visit>("lastVisit"),
                                           required<&CustomerRow::name>("name"),
                                           required<&CustomerRow::notes>("notes"),
                                           required<&CustomerRow::phone>("phone"),
                                           required<&CustomerRow::points>("points"),
                                           required<&CustomerRow::spent>("spent"),
                                           required<&CustomerRow::visits>("visits"),
                                       }};
const Record<CustomerOrder> kCustomerOrder{"CustomerOrder",
                                           {
                                               optional<&CustomerOrder::bill_no>("billNo"),
                                               required<&CustomerOrder::created_at>("createdAt"),
                                               required<&CustomerOrder::credit_paid>("creditPaid"),
                                               required<&CustomerOrder::id>("id"),
                                               required<&CustomerOrder::is_credit>("isCredit"),
                                               required<&CustomerOrder::order_type>("orderType"),
                                               optional<&CustomerOrder::payment_mode>("paymentMode"),
                                               required<&CustomerOrder::status>("status"),
                                               required<&CustomerOrder::total>("total"),
                                           }};
}  // namespace
}  // namespace core::json_read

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
constexpr const char* kCustomerCountSql = "SELECT COUNT(*) FROM customers";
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

// The customers a statement of kCustomerSelectSql finds, in its order.
base::Result<core::OrderedJson> read_customers(db::Connection& conn, const std::string& sql,
                                               std::span<const db::Value> params) {
  auto stmt = TRY(conn.prepare(sql));
  TRY(stmt.bind_values(params));
  core::OrderedJson list = core::OrderedJson::array();
  while (TRY(stmt.step())) {
    const CustomerRow row{TRY(stmt.get_text(3)),  TRY(stmt.get_text(5)),     TRY(stmt.get_int64(9)),
                          TRY(stmt.get_int64(0)), TRY(stmt.get_opt_text(8)), TRY(stmt.get_text(2)),
                          TRY(stmt.get_text(4)),  TRY(stmt.get_text(1)),     TRY(stmt.get_int64(10)),
                          TRY(stmt.get_int64(7)), TRY(stmt.get_int64(6))};
    list.push_back(core::json_read::write_record(core::json_read::kCustomerRow, row));
  }
  return list;
}

}  // namespace

base::Result<core::RawJson> find_customer(db::Connection& conn, std::string_view phone) {
  const std::string sql = std::string(kCustomerSelectSql) + std::string(kFindCustomerSuffixSql);
  const db::Value params[] = {std::string(base::trim(phone))};
  const auto found = TRY(read_customers(conn, sql, params));
  if (found.empty()) return core::RawJson{"null"};
  return core::RawJson{base::write_json(found.front())};
}

base::Result<CustomerPage> customer_page(db::Connection& conn, std::string_view query, std::int64_t limit) {
  limit = std::clamp<std::int64_t>(limit, 1, kCustomerListCap);
  const std::string_view text = base::trim(query);
  const std::string pattern = "%" + std::string(text) + "%";
  // One snapshot for every step, whatever the till writes meanwhile.
  std::optional<db::Transaction> tx;
  if (conn.is_open() && sqlite3_get_autocommit(conn.raw())) tx.emplace(TRY(db::Transaction::begin(conn)));
  // Nothing typed matches every customer (a phone is never NULL): a long
  // book is counted, not read through for its ids, when the list opens.
  const bool everyone = text.empty();
  std::vector<std::int64_t> matching;
  std::size_t matched = everyone ? static_cast<std::size_t>(TRY(db::query_int64(conn, kCustomerCountSql))) : 0;
  if (!everyone || matched <= kSortAllMatches) {
    matching = TRY(db::query_int64s(conn, kMatchingCustomersSql, pattern));
    matched = matching.size();
  }
  std::vector<std::int64_t> chosen;
  if (matched <= kSortAllMatches) {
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
      if ((!everyone && !wanted.contains(id)) || !seen.insert(id).second) continue;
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
  const db::Value params[] = {base::write_json(nlohmann::json(chosen)), limit};
  auto listed = TRY(read_customers(conn, sql, params));
  if (tx) TRY(tx->commit());
  const auto more = static_cast<std::int64_t>(matched - listed.size());
  return CustomerPage{std::move(listed), more};
}

base::Result<core::RawJson> list_customers(db::Connection& conn, std::string_view query,
                                           std::optional<std::int64_t> limit) {
  auto page = TRY(customer_page(conn, query, limit.value_or(kCustomerListCap)));
  if (!limit) return core::RawJson{base::write_json(page.rows)};
  core::OrderedJson out = core::OrderedJson::object();
  out["more"] = page.more;
  out["rows"] = std::move(page.rows);
  return core::RawJson{base::write_json(out)};
}

base::Result<core::RawJson> customer_orders(db::Connection& conn, std::int64_t customer_id) {
  TRY(require_customer(conn, customer_id));
  auto stmt = TRY(conn.prepare(kCustomerOrdersSql));
  TRY(stmt.bind(1, customer_id));
  core::OrderedJson list = core::OrderedJson::array();
  while (TRY(stmt.step())) {
    const CustomerOrder order{TRY(stmt.get_opt_text(1)), TRY(stmt.get_text(8)),  TRY(stmt.get_int64(7)),
                              TRY(stmt.get_int64(0)),    TRY(stmt.get_int64(6)), TRY(stmt.get_text(2)),
                              TRY(stmt.get_opt_text(5)), TRY(stmt.get_text(3)),  TRY(stmt.get_int64(4))};
    list.push_back(core::json_read::write_record(core::json_read::kCustomerOrder, order));
  }
  return core::RawJson{base::write_json(list)};
}

base::Result<core::RawJson> list_dues(db::Connection& conn) {
  return core::RawJson{TRY(core::query_json_text(conn, kDuesSql))};
}

base::Status receive_due(db::Connection& conn, std::int64_t order_id, const std::string& mode, std::int64_t amount) {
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
      [](db::Statement& s) -> base::Result<CreditBill> {
        return CreditBill{TRY(s.get_int64(0)), TRY(s.get_int64(1)), TRY(s.get_bool(2))};
      },
      order_id));
  if (!bill) return base::not_found("Order", order_id);
  if (!bill->is_credit) return base::fail(fmt::format("Order {} is not a credit bill.", order_id));
  const std::int64_t due = TRY(core::Paise(bill->total).minus(bill->credit_paid));
  if (amount < 1 || amount > due) return base::fail(fmt::format("Enter an amount between 1 and {}.", due / 100));
  TRY(db::execute(conn, kInsertCreditPaymentSql, order_id, mode, amount));
  TRY(db::execute(conn, kRaiseCreditPaidSql, amount, order_id));
  return tx.commit();
}

}  // namespace orders
