#pragma once
// A migrated restaurant database in a fresh directory, reached through the real
// command table, for the menu and floor tests. Orders are written with plain
// SQL: the tests only need their status, table, totals and lines.

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

#include "core/app_state.h"
#include "core/db.h"
#include "core/dispatcher.h"
#include "core/migrate.h"
#include "menu/commands.h"
#include "shell/app.h"
#include "temp_dir.h"

namespace menu::testing {

class MenuDb : public ::testing::Test {
 protected:
  void SetUp() override {
    auto conn = db::Connection::open(dir_ / "lumvaro.db");
    ASSERT_TRUE(conn) << conn.error();
    // Durability is not under test here; without fsync each test runs in milliseconds.
    ASSERT_TRUE(conn->exec("PRAGMA foreign_keys = ON; PRAGMA synchronous = OFF;"));
    auto migrated = core::migrate_db(*conn);
    ASSERT_TRUE(migrated) << migrated.error();
    state_ = std::make_shared<core::AppState>(std::move(*conn));
    app_ = shell::make_app("com.lumvaro.menu-test");
    ASSERT_TRUE(app_.manage(state_));
    register_commands(dispatcher_);
  }

  // Invokes a command the way the page does and returns its one answer: the
  // JSON text, or the error sentence prefixed with "error: ".
  std::string call(std::string_view name, std::string_view args_json = "{}") {
    auto promise = std::make_shared<std::promise<shell::Answer>>();
    auto future = promise->get_future();
    shell::Invocation invocation{std::string(name),
                                 nlohmann::json::parse(args_json),
                                 {},
                                 shell::Reply([promise](shell::Answer a) { promise->set_value(std::move(a)); })};
    if (!dispatcher_.invoke(app_, invocation)) return "not registered";
    auto answer = future.get();
    if (answer.kind == shell::Answer::Kind::Error) return "error: " + answer.text;
    return answer.text;
  }

  void exec(std::string_view sql) {
    auto locked = state_->lock();
    auto status = locked->exec(sql);
    ASSERT_TRUE(status) << status.error() << "\n in: " << sql;
  }

  // Every row of a query: columns joined by '|', rows by '\n'.
  std::string rows(std::string_view sql) {
    auto locked = state_->lock();
    auto stmt = locked->prepare(sql);
    if (!stmt) return "ERROR: " + stmt.error();
    std::string out;
    while (true) {
      auto more = stmt->step();
      if (!more) return "ERROR: " + more.error();
      if (!*more) break;
      if (!out.empty()) out += '\n';
      for (int c = 0; c < stmt->column_count(); ++c) {
        if (c > 0) out += '|';
        out += std::visit(
            [](const auto& v) -> std::string {
              using V = std::decay_t<decltype(v)>;
              if constexpr (std::is_same_v<V, std::nullptr_t>) {
                return "NULL";
              } else if constexpr (std::is_same_v<V, std::string>) {
                return v;
              } else if constexpr (std::is_same_v<V, db::Blob>) {
                return "blob";
              } else {
                return fmt::format("{}", v);
              }
            },
            stmt->get_value(c));
      }
    }
    return out;
  }

  // Runs one statement with bound values; answers the last inserted row id.
  template <class... A>
  std::int64_t insert(std::string_view sql, const A&... args) {
    auto locked = state_->lock();
    auto done = db::execute(locked.db(), sql, args...);
    EXPECT_TRUE(done) << done.error() << "\n in: " << sql;
    return locked->last_insert_rowid();
  }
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

 private:
  ::testing_support::TempDir dir_;
  std::shared_ptr<core::AppState> state_;
  shell::AppHandle app_;
  core::Dispatcher dispatcher_;
};

}  // namespace menu::testing
