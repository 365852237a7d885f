#pragma once
// An order written straight into the database with plain SQL, for tests that
// need an order to exist with exactly the columns they look at. Each fixture
// says what a row it writes usually is (a running dine-in order made now, a
// settled takeaway bill of a fixed day); a test names only what differs.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/db.h"

namespace orders::testing {

struct OrderRow {
  std::optional<std::string> order_type = std::nullopt;  // unset: the fixture's usual type
  std::optional<std::int64_t> table_id = std::nullopt;
  std::optional<std::int64_t> customer_id = std::nullopt;
  std::optional<std::string> status = std::nullopt;  // unset: the fixture's usual status
  std::optional<std::int64_t> waiter_id = std::nullopt;
  std::int64_t total = 0;
  std::int64_t tip = 0;
  bool is_credit = false;
  std::int64_t credit_paid = 0;
  std::optional<std::string> created_at = std::nullopt;  // unset: the fixture's usual time
  std::optional<std::string> settled_at = std::nullopt;
  std::optional<std::string> bill_no = std::nullopt;
};

// What a fixture's rows are unless a test says otherwise.
struct OrderRowDefaults {
  std::string_view order_type;
  std::string_view status;
  std::optional<std::string_view> created_at = std::nullopt;  // none: now, in local time
};

inline constexpr std::string_view kInsertOrderRowSql =
    "INSERT INTO orders (order_type, table_id, customer_id, status, waiter_id, total, tip, is_credit, credit_paid, "
    "created_at, settled_at, bill_no) "
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, COALESCE(?10, datetime('now','localtime')), ?11, ?12)";

// Writes the row; answers its id, failing the test when the insert fails.
inline std::int64_t insert_order_row(db::Connection& conn, const OrderRow& o, const OrderRowDefaults& usual) {
  const std::optional<std::string> created_at = o.created_at       ? o.created_at
                                                : usual.created_at ? std::optional<std::string>(*usual.created_at)
                                                                   : std::nullopt;
  auto done = db::execute(conn, kInsertOrderRowSql, o.order_type.value_or(std::string(usual.order_type)), o.table_id,
                          o.customer_id, o.status.value_or(std::string(usual.status)), o.waiter_id, o.total, o.tip,
                          o.is_credit, o.credit_paid, created_at, o.settled_at, o.bill_no);
  EXPECT_TRUE(done) << done.error();
  return conn.last_insert_rowid();
}

// A KOT of the order sending one dish, held by a line of the order made for
// it as a sent line holds its dishes (orders/holdings.h); answers its id.
inline std::int64_t insert_sent_ticket(db::Connection& conn, std::int64_t order_id, std::int64_t kot_no = 1) {
  auto done = db::execute(conn, "INSERT INTO kots (order_id, kot_no) VALUES (?1, ?2)", order_id, kot_no);
  EXPECT_TRUE(done) << done.error();
  const std::int64_t kot = conn.last_insert_rowid();
  done = db::execute(conn,
                     "INSERT INTO order_items (order_id, name, price, tax_rate, qty, kot_qty) "
                     "VALUES (?1, 'Dal Tadka', 10000, 5, 1, 1)",
                     order_id);
  EXPECT_TRUE(done) << done.error();
  const std::int64_t line = conn.last_insert_rowid();
  done = db::execute(conn, "INSERT INTO kot_items (kot_id, name, qty) VALUES (?1, 'Dal Tadka', 1)", kot);
  EXPECT_TRUE(done) << done.error();
  done = db::execute(conn, "INSERT INTO kot_holdings (kot_item_id, order_item_id, qty) VALUES (?1, ?2, 1)",
                     conn.last_insert_rowid(), line);
  EXPECT_TRUE(done) << done.error();
  return kot;
}

}  // namespace orders::testing
