/*
 * Runs the queries of the order lists and turns their rows into JSON. A list function hands its
 * suffix and arguments to run_list, which completes the shared select, binds the arguments and
 * reads the rows into OrderSummary values. reply_order_summaries then passes on an error or writes
 * the array. The select, map_order_summary_rows and kOrderSummary describe the same fields, so a
 * new field needs a place in all three.
 */
#include "orders/order_lists.h"

#include "core/record.h"

#include <utility>

namespace core::json_read {
namespace {
using orders::OrderSummary;
// Only written: one order of a list.
const Record<OrderSummary> kOrderSummary{"OrderSummary",
                                         {
                                             required<&OrderSummary::id>("id"),
                                             required<&OrderSummary::order_type>("orderType"),
                                             optional<&OrderSummary::table_id>("tableId"),
                                             optional<&OrderSummary::table_name>("tableName"),
                                             required<&OrderSummary::status>("status"),
                                             required<&OrderSummary::customer_name>("customerName"),
                                             required<&OrderSummary::customer_phone>("customerPhone"),
                                             required<&OrderSummary::total>("total"),
                                             optional<&OrderSummary::bill_no>("billNo"),
                                             optional<&OrderSummary::payment_mode>("paymentMode"),
                                             required<&OrderSummary::created_at>("createdAt"),
                                             required<&OrderSummary::item_count>("itemCount"),
                                             optional<&OrderSummary::waiter_name>("waiterName"),
                                             required<&OrderSummary::is_nc>("isNc"),
                                             required<&OrderSummary::is_credit>("isCredit"),
                                         }};
}  // namespace
}  // namespace core::json_read

namespace orders {

namespace {

// Runs the summary select with one suffix.
template <class... A>
base::Result<core::RawJson> run_list(db::Connection& conn, std::string_view suffix, const A&... args) {
  // The arguments are bound in the order given, the first to ?1, so a caller must list them as its
  // suffix numbers them.
  auto stmt = TRY(conn.prepare(std::string(kOrderSummarySelectSql) + std::string(suffix)));
  TRY(stmt.bind_all(args...));
  // The query's result goes on without TRY, because reply_order_summaries deals with both its
  // error and its rows.
  return reply_order_summaries(query_order_summaries(stmt));
}

}  // namespace

// Positions count from 0 and follow the select: 3 is the table's name, 11 the sum of quantities,
// 12 the waiter's name. A column put in the middle of the select shifts every number after it.
base::Result<OrderSummary> map_order_summary_rows(const db::Statement& row) {
  OrderSummary s;
  s.id = TRY(row.get_int64(0));
  s.order_type = TRY(row.get_text(1));
  s.table_id = TRY(row.get_opt_int64(2));
  // The table's name comes from a left join, so an order without a table has NULL here; the
  // waiter's name below works the same way.
  s.table_name = TRY(row.get_opt_text(3));
  s.status = TRY(row.get_text(4));
  s.customer_name = TRY(row.get_text(5));
  s.customer_phone = TRY(row.get_text(6));
  s.total = TRY(row.get_int64(7));
  s.bill_no = TRY(row.get_opt_text(8));
  s.payment_mode = TRY(row.get_opt_text(9));
  s.created_at = TRY(row.get_text(10));
  // The select turns the sum of no lines into 0, so this column needs no optional.
  s.item_count = TRY(row.get_int64(11));
  s.waiter_name = TRY(row.get_opt_text(12));
  s.is_nc = TRY(row.get_bool(13));
  s.is_credit = TRY(row.get_bool(14));
  return s;
}

base::Result<std::vector<OrderSummary>> query_order_summaries(db::Statement& stmt) {
  std::vector<OrderSummary> out;
  while (TRY(stmt.step())) out.push_back(TRY(map_order_summary_rows(stmt)));
  // The summaries own their text, so they stay valid when the statement is rewound.
  stmt.reset();
  return out;
}

std::string serialize_order_summaries(const std::vector<OrderSummary>& summaries) {
  // Starts as an array so that no summaries give `[]`; a default JSON value would be written as
  // `null`.
  core::OrderedJson list = core::OrderedJson::array();
  for (const auto& s : summaries) list.push_back(core::json_read::write_record(core::json_read::kOrderSummary, s));
  // Text that is not UTF-8 is written with U+FFFD rather than failing the list.
  return base::write_json(list);
}

base::Result<core::RawJson> reply_order_summaries(base::Result<std::vector<OrderSummary>> result) {
  if (!result) return base::fail(std::move(result).error());
  return core::RawJson{serialize_order_summaries(*result)};
}

base::Result<core::RawJson> open_orders(db::Connection& conn) { return run_list(conn, kOpenOrdersSuffixSql); }

base::Result<core::RawJson> table_orders(db::Connection& conn, std::int64_t table_id) {
  return run_list(conn, kTableOrdersSuffixSql, table_id);
}

base::Result<core::RawJson> running_orders(db::Connection& conn) { return run_list(conn, kRunningOrdersSuffixSql); }

base::Result<core::RawJson> list_orders(db::Connection& conn, const std::string& from, const std::string& to,
                                        const std::optional<std::string>& status) {
  // An empty `status` is bound as NULL and lifts the filter, while an empty string is compared
  // like any other status.
  return run_list(conn, kListOrdersSuffixSql, from, to, status);
}

}  // namespace orders
