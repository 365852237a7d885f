#pragma once
// Customers as the billing screens see them (visits, spending, dues and points
// over their paid bills), their bills, and the credit bills that still have
// money due. Every function takes a connection whose caller holds the
// AppState mutex or a reader.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "core/json_write.h"
#include "core/db.h"
#include "core/raw_json.h"

namespace orders {

// The customer with this phone (trimmed of white space), or null.
base::Result<core::RawJson> find_customer(db::Connection& conn, std::string_view phone);
// The most customers a list holds.
inline constexpr std::int64_t kCustomerListCap = 500;

// The first `limit` (1 to 500) customers whose phone or name contains `query`
// (trimmed; SQLite LIKE, so ASCII letters match in either case), latest paid
// visit first, those without one last, then by name; and how many more match.
struct CustomerPage {
  core::OrderedJson rows;
  std::int64_t more = 0;
};
base::Result<CustomerPage> customer_page(db::Connection& conn, std::string_view query, std::int64_t limit);
// The list's first 500 rows alone; with a `limit`, {"more": N, "rows": [...]}.
base::Result<core::RawJson> list_customers(db::Connection& conn, std::string_view query,
                                           std::optional<std::int64_t> limit = std::nullopt);
// Every order of the customer, whatever its status, newest first; at most 200.
base::Result<core::RawJson> customer_orders(db::Connection& conn, std::int64_t customer_id);
// Paid credit bills with money still due, oldest settlement first, written
// straight to text.
base::Result<core::RawJson> list_dues(db::Connection& conn);
// Records `amount` paise received against a credit bill: the payment row and
// the raised `credit_paid` are written together or not at all.
base::Status receive_due(db::Connection& conn, std::int64_t order_id, const std::string& mode, std::int64_t amount);

}  // namespace orders
