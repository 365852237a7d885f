#pragma once
// A migrated restaurant database in a fresh directory, reached through the real
// command table, for the menu and floor tests. Orders are written with plain
// SQL: the tests only need their status, table, totals and lines.

#include <optional>
#include <string_view>

#include "command_db.h"
#include "menu/floor_commands.h"
#include "menu/menu_commands.h"

namespace menu::testing {

class MenuDb : public ::testing_support::CommandDb {
 protected:
  MenuDb() : CommandDb({floor_commands, menu_commands}) {}

  std::int64_t add_area(std::string_view name, std::int64_t sort = 0) {
    return insert("INSERT INTO areas (name, sort) VALUES (?1, ?2)", name, sort);
  }
  std::int64_t add_table(std::int64_t area_id, std::string_view name, std::int64_t sort = 0) {
    return insert("INSERT INTO dining_tables (area_id, name, sort) VALUES (?1, ?2, ?3)", area_id, name, sort);
  }

  // An order with plain SQL; answers its id.
  std::int64_t add_order(std::string_view status, std::optional<std::int64_t> table_id, std::int64_t total = 0,
                         std::optional<std::int64_t> id = std::nullopt) {
    auto locked = state_->lock();
    auto done = db::execute(locked.db(),
                            "INSERT INTO orders (id, order_type, table_id, status, total) "
                            "VALUES (?1, 'dine_in', ?2, ?3, ?4)",
                            id, table_id, status, total);
    EXPECT_TRUE(done) << done.error();
    return locked->last_insert_rowid();
  }

  void add_line(std::int64_t order_id, std::string_view name, std::int64_t qty, std::int64_t kot_qty,
                std::optional<std::int64_t> item_id = std::nullopt) {
    auto locked = state_->lock();
    auto done = db::execute(locked.db(),
                            "INSERT INTO order_items (order_id, item_id, name, price, tax_rate, qty, kot_qty) "
                            "VALUES (?1, ?2, ?3, 10000, 5, ?4, ?5)",
                            order_id, item_id, name, qty, kot_qty);
    EXPECT_TRUE(done) << done.error();
  }

  core::AppState& state() { return *state_; }

  // Leaves the floor, or the menu, empty of the sample restaurant's rows.
  void empty_floor() { exec("DELETE FROM dining_tables; DELETE FROM areas;"); }
  void empty_menu() { exec("DELETE FROM items; DELETE FROM categories;"); }
};

}  // namespace menu::testing
