#pragma once
// A migrated database in a fresh directory with the customer, dues and
// loyalty commands registered, for their tests. Customers, orders and
// payments are written with plain SQL: the tests only need the columns these
// commands read.

#include <fmt/format.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "command_db.h"
#include "orders/customer_commands.h"
#include "orders/order_row_test_support.h"

namespace orders::testing {

class CustomerDb : public ::testing_support::CommandDb {
 protected:
  CustomerDb() : CommandDb({customer_commands}) {}

  // Runs `f` on the locked connection.
  template <class F>
  auto with_db(F&& f) {
    auto locked = state_->lock();
    return f(locked.db());
  }

  void set(std::string_view key, std::string_view value) { set_setting(key, value); }

  std::int64_t add_customer(std::string_view phone, std::string_view name = "") {
    return with_db([&](db::Connection& c) {
      EXPECT_TRUE(db::execute(c, "INSERT INTO customers (phone, name) VALUES (?1, ?2)", phone, name));
      return c.last_insert_rowid();
    });
  }
  // A settled takeaway bill of 1 May 2024 unless the row says otherwise.
  std::int64_t add_order(const OrderRow& o) {
    return with_db([&](db::Connection& c) {
      return insert_order_row(c, o, {.order_type = "takeaway", .status = "paid", .created_at = "2024-05-01 12:00:00"});
    });
  }
  void add_payment(std::int64_t order_id, std::string_view mode, std::int64_t amount) {
    exec(fmt::format("INSERT INTO payments (order_id, mode, amount) VALUES ({}, '{}', {})", order_id, mode, amount));
  }
  void add_points(std::int64_t customer_id, std::int64_t points) {
    exec(fmt::format("INSERT INTO loyalty_moves (customer_id, points, kind) VALUES ({}, {}, 'adjust')", customer_id,
                     points));
  }
};

}  // namespace orders::testing
