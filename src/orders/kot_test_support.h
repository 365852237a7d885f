#pragma once
// A migrated restaurant database in a fresh directory, reached through the real
// command table, for the KOT, kitchen and order-list tests. Orders, lines and
// KOTs are written with plain SQL so each test states exactly the rows it needs.

#include <fmt/format.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "command_db.h"
#include "orders/kot_commands.h"
#include "orders/order_list_commands.h"
#include "orders/order_row_test_support.h"

namespace orders::testing {

struct LineRow {
  std::string_view name = "Paneer Tikka";
  std::int64_t qty = 1;
  std::int64_t kot_qty = 0;
  std::optional<std::int64_t> item_id = std::nullopt;
  std::string_view variant_name = "";
  std::string_view note = "";
  std::string_view addons = "[]";
};

class KotDb : public ::testing_support::CommandDb {
 protected:
  KotDb() : CommandDb({kot_commands, order_list_commands}) {}

  std::int64_t add_area(std::string_view name) { return insert("INSERT INTO areas (name) VALUES (?1)", name); }
  std::int64_t add_table(std::int64_t area_id, std::string_view name) {
    return insert("INSERT INTO dining_tables (area_id, name) VALUES (?1, ?2)", area_id, name);
  }
  std::int64_t add_user(std::string_view name) {
    return insert("INSERT INTO users (name, pin_hash, role) VALUES (?1, ?2, 'captain')", name,
                  fmt::format("hash-of-{}", name));
  }
  std::int64_t add_printer(std::string_view name) {
    return insert("INSERT INTO printers (name, host) VALUES (?1, '10.0.0.9')", name);
  }
  std::int64_t add_category(std::string_view name, std::optional<std::int64_t> printer_id) {
    return insert("INSERT INTO categories (name, printer_id) VALUES (?1, ?2)", name, printer_id);
  }
  std::int64_t add_item(std::int64_t category_id, std::string_view name) {
    return insert("INSERT INTO items (category_id, name, price, tax_rate) VALUES (?1, ?2, 10000, 5)", category_id,
                  name);
  }

  // A running dine-in order made now unless the row says otherwise.
  std::int64_t add_order(const OrderRow& o = {}) {
    auto locked = state_->lock();
    return insert_order_row(locked.db(), o, {.order_type = "dine_in", .status = "running"});
  }
  std::int64_t add_line(std::int64_t order_id, const LineRow& l = {}) {
    return insert(
        "INSERT INTO order_items (order_id, item_id, name, price, tax_rate, qty, kot_qty, variant_name, note, addons) "
        "VALUES (?1, ?2, ?3, 10000, 5, ?4, ?5, ?6, ?7, ?8)",
        order_id, l.item_id, l.name, l.qty, l.kot_qty, l.variant_name, l.note, l.addons);
  }
  // A stored KOT made `age` ago (an SQLite date modifier such as "-13 hours";
  // "+0 seconds" for now).
  std::int64_t add_kot(std::int64_t order_id, std::int64_t kot_no, std::string_view age = "+0 seconds",
                       std::string_view status = "new") {
    return insert(
        "INSERT INTO kots (order_id, kot_no, created_at, status) "
        "VALUES (?1, ?2, datetime('now','localtime', ?3), ?4)",
        order_id, kot_no, age, status);
  }
  std::int64_t add_kot_item(std::int64_t kot_id, std::string_view name, std::int64_t qty) {
    return insert("INSERT INTO kot_items (kot_id, name, qty) VALUES (?1, ?2, ?3)", kot_id, name, qty);
  }

  core::AppState& state() { return *state_; }
};

}  // namespace orders::testing
