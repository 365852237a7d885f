#pragma once
// A migrated restaurant database in a fresh directory, reached through the real
// command table, for the order, bill and rearranging tests. Rows that a test
// only needs to exist are written with plain SQL; orders the test is about are
// usually saved the way the page saves them.

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cstdint>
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
#include "orders/commands.h"
#include "shell/app.h"
#include "temp_dir.h"

namespace orders::order_testing {

class OrderDb : public ::testing::Test {
 protected:
  void SetUp() override {
    auto conn = db::Connection::open(dir_ / "lumvaro.db");
    ASSERT_TRUE(conn) << conn.error();
    // Durability is not under test here; without fsync each test runs in milliseconds.
    ASSERT_TRUE(conn->exec("PRAGMA foreign_keys = ON; PRAGMA synchronous = OFF;"));
    auto migrated = core::migrate_db(*conn);
    ASSERT_TRUE(migrated) << migrated.error();
    state_ = std::make_shared<core::AppState>(std::move(*conn));
    app_ = shell::make_app("com.lumvaro.order-test");
    ASSERT_TRUE(app_.manage(state_));
    register_commands(dispatcher_);
    // The sample restaurant's tables, by name.
    t1_ = std::stoll(rows("SELECT id FROM dining_tables WHERE name = 'T1'"));
    t2_ = std::stoll(rows("SELECT id FROM dining_tables WHERE name = 'T2'"));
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

  void set_setting(std::string_view key, std::string_view value) {
    insert("INSERT INTO settings (key, value) VALUES (?1, ?2) ON CONFLICT(key) DO UPDATE SET value = excluded.value",
           key, value);
  }

  // An order row as stored data, with the status the test needs.
  std::int64_t add_order(std::string_view status, std::optional<std::int64_t> table_id,
                         std::string_view order_type = "dine_in") {
    return insert("INSERT INTO orders (order_type, table_id, status) VALUES (?1, ?2, ?3)", order_type, table_id,
                  status);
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
  ::testing_support::TempDir dir_;
  std::shared_ptr<core::AppState> state_;
  shell::AppHandle app_;
  core::Dispatcher dispatcher_;
  std::int64_t t1_ = 0;
  std::int64_t t2_ = 0;
};

// A line as the page sends it.
inline nlohmann::json line(std::string_view name, std::int64_t price, std::int64_t qty, double tax_rate = 5) {
  return {{"name", name}, {"price", price}, {"taxRate", tax_rate}, {"qty", qty}};
}

}  // namespace orders::order_testing
