#pragma once
// The short order lists of the floor, takeaway and history screens: one
// summary select over `orders`, completed by each list with its own condition
// and order. The open lists hold the orders that are still open.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "core/db.h"
#include "core/open_order.h"
#include "core/raw_json.h"
#include "core/sql_text.h"

namespace orders {

// One order of a list.
struct OrderSummary {
  std::int64_t id = 0;
  std::string order_type;
  std::optional<std::int64_t> table_id;
  std::optional<std::string> table_name;
  std::string status;
  std::string customer_name;
  std::string customer_phone;
  std::int64_t total = 0;  // paise
  std::optional<std::string> bill_no;
  std::optional<std::string> payment_mode;
  std::string created_at;
  std::int64_t item_count = 0;  // sum of the line quantities
  std::optional<std::string> waiter_name;
  bool is_nc = false;
  bool is_credit = false;
};

// The columns of OrderSummary in order; each list appends one of the suffixes
// below, which begin with a blank.
inline constexpr std::string_view kOrderSummarySelectSql =
    "SELECT o.id, o.order_type, o.table_id, t.name, o.status, o.customer_name, o.customer_phone, o.total, "
    "o.bill_no, o.payment_mode, o.created_at, "
    "(SELECT COALESCE(SUM(qty),0) FROM order_items oi WHERE oi.order_id = o.id), "
    "w.name, o.is_nc, o.is_credit "
    "FROM orders o "
    "LEFT JOIN dining_tables t ON t.id = o.table_id "
    "LEFT JOIN users w ON w.id = o.waiter_id";

inline constexpr auto kOpenOrdersSuffixSql =
    core::sql_join(" WHERE o.status IN ", core::kOpenOrderStatuses, " AND o.order_type <> 'dine_in' ORDER BY o.id");
inline constexpr auto kTableOrdersSuffixSql =
    core::sql_join(" WHERE o.status IN ", core::kOpenOrderStatuses, " AND o.table_id = ?1 ORDER BY o.id");
// Orders without a table have a NULL name and come first; names compare byte
// by byte, so "T10" sorts before "T2".
inline constexpr auto kRunningOrdersSuffixSql =
    core::sql_join(" WHERE o.status IN ", core::kOpenOrderStatuses, " ORDER BY t.name, o.id");
// Both business dates are included; ?3 NULL lists every status.
inline constexpr std::string_view kListOrdersSuffixSql =
    " WHERE date(o.created_at) BETWEEN ?1 AND ?2 AND (?3 IS NULL OR o.status = ?3) ORDER BY o.id DESC";

// Reads one row of the summary select by column position.
base::Result<OrderSummary> map_order_summary_rows(const db::Statement& row);
// Steps through every row of a prepared, bound summary statement; the first
// row that cannot be read ends it with that error (no partial list).
base::Result<std::vector<OrderSummary>> query_order_summaries(db::Statement& stmt);

// A compact JSON array of summaries, keys in declared order.
std::string serialize_order_summaries(const std::vector<OrderSummary>& summaries);
// The list as the command's JSON answer, or its error text.
base::Result<core::RawJson> reply_order_summaries(base::Result<std::vector<OrderSummary>> result);

// Bodies of the four list commands.
base::Result<core::RawJson> open_orders(db::Connection& conn);
base::Result<core::RawJson> table_orders(db::Connection& conn, std::int64_t table_id);
base::Result<core::RawJson> running_orders(db::Connection& conn);
base::Result<core::RawJson> list_orders(db::Connection& conn, const std::string& from, const std::string& to,
                                        const std::optional<std::string>& status);

}  // namespace orders
