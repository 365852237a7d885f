#pragma once
// A migrated restaurant database in a fresh directory, reached through the real
// command table, for the order, bill and rearranging tests. Rows that a test
// only needs to exist are written with plain SQL; orders the test is about are
// usually saved the way the page saves them.

#include <fmt/format.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "command_db.h"
#include "orders/customer_commands.h"
#include "orders/kot_commands.h"
#include "orders/order_commands.h"
#include "orders/order_list_commands.h"
#include "orders/order_row_test_support.h"

namespace orders::order_testing {

class OrderDb : public ::testing_support::CommandDb {
 protected:
  OrderDb() : CommandDb({order_commands, kot_commands, order_list_commands, customer_commands}) {}

  void SetUp() override {
    CommandDb::SetUp();
    // The sample restaurant's tables, by name.
    t1_ = std::stoll(rows("SELECT id FROM dining_tables WHERE name = 'T1'"));
    t2_ = std::stoll(rows("SELECT id FROM dining_tables WHERE name = 'T2'"));
  }

  // Saves an order through `save_order`; answers the Order as parsed JSON,
  // failing the test on a refusal.
  nlohmann::json save(const nlohmann::json& input) {
    const std::string answer = call("save_order", nlohmann::json{{"input", input}}.dump());
    if (answer.starts_with("error: ") || answer == "not registered") {
      ADD_FAILURE() << answer << "\n for: " << input.dump();
      return nlohmann::json::object();
    }
    return nlohmann::json::parse(answer);
  }

  // An order row as stored data, with the status the test needs.
  std::int64_t add_order(std::string_view status, std::optional<std::int64_t> table_id,
                         std::string_view order_type = "dine_in") {
    auto locked = state_->lock();
    return testing::insert_order_row(locked.db(), {.table_id = table_id}, {.order_type = order_type, .status = status});
  }
  std::int64_t add_line(std::int64_t order_id, std::string_view name, std::int64_t price, std::int64_t qty,
                        std::int64_t kot_qty = 0, double tax_rate = 5) {
    return insert(
        "INSERT INTO order_items (order_id, name, price, tax_rate, qty, kot_qty) VALUES (?1, ?2, ?3, ?4, ?5, ?6)",
        order_id, name, price, tax_rate, qty, kot_qty);
  }

  core::AppState& state() { return *state_; }
  std::int64_t t1() const { return t1_; }
  std::int64_t t2() const { return t2_; }

 private:
  std::int64_t t1_ = 0;
  std::int64_t t2_ = 0;
};

// A line as the page sends it.
inline nlohmann::json line(std::string_view name, std::int64_t price, std::int64_t qty, double tax_rate = 5) {
  return {{"name", name}, {"price", price}, {"taxRate", tax_rate}, {"qty", qty}};
}

}  // namespace orders::order_testing
