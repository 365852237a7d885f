// How long saving an order takes, compared in the same run with the least any
// program could do: a bare SQLite transaction inserting the same rows. Both run
// on the till's own settings (WAL, synchronous = FULL: each commit waits for
// the disk), on an empty database and on one holding 50,000 past orders, so a
// save that slows down as the history grows shows up here.
//
// The save is called in process (the same `upsert_order` the page's command
// and the waiters' phones use), so the numbers are the database work alone.
//
// Then a bulk writer's insert of 20,000 orders in one statement, with the
// column rules' triggers and without them, on a plain connection with
// SQLite's defaults and on the till's own.
//
// Usage: build/lumvaro_orders_bench [--saves N]

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "app/setup.h"
#include "base/result.h"
#include "bench_support.h"
#include "history.h"
#include "core/db.h"
#include "core/stored_values.h"
#include "orders/order_records.h"
#include "orders/save.h"
#include "migrated_db.h"
#include "temp_dir.h"

namespace {

using bench::Clock;
using bench::median;
using bench::ms_since;
using bench::percentile;
using bench::print_table;
using bench::Row;

constexpr int kSeededOrders = 50'000;
constexpr int kLinesPerOrder = 12;

// A database as the till opens it.
base::Result<db::Connection> open_till_db(const std::filesystem::path& file) { return app::open_database(file); }

// A takeaway order of twelve lines, some with add-ons, as the page sends it.
orders::OrderInput twelve_line_order() {
  orders::OrderInput in;
  in.order_type = "takeaway";
  in.customer_name = "Asha";
  in.customer_phone = "9822000000";
  for (int i = 0; i < kLinesPerOrder; ++i) {
    orders::OrderItem line;
    line.item_id = i + 1;
    line.name = fmt::format("Item {}", i + 1);
    line.price = 10'000 + i * 1'000;
    line.tax_rate = i % 3 == 0 ? 18 : 5;
    line.qty = 1 + i % 3;
    if (i % 4 == 0) line.addons = {{"Extra Cheese", 3000}, {"Dip", 1500}};
    line.note = i % 5 == 0 ? "less spicy" : "";
    in.items.push_back(std::move(line));
  }
  return in;
}

// The floor: the least work that stores the same rows, in one transaction.
base::Status bare_insert(db::Connection& conn, const orders::OrderInput& in) {
  auto tx = TRY(db::Transaction::begin(conn));
  TRY(db::execute(conn,
                  "INSERT INTO orders (order_type, customer_name, customer_phone, subtotal, total) "
                  "VALUES (?1, ?2, ?3, 0, 0)",
                  in.order_type, in.customer_name, in.customer_phone));
  const std::int64_t id = conn.last_insert_rowid();
  auto insert = TRY(
      conn.prepare("INSERT INTO order_items (order_id, item_id, name, price, tax_rate, qty, note, addons, addon_total) "
                   "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)"));
  for (const auto& line : in.items) {
    std::int64_t addon_total = 0;
    for (const auto& addon : line.addons) addon_total += addon.price;
    TRY(insert.bind_all(id, line.item_id, line.name, line.price, line.tax_rate, line.qty, line.note,
                        orders::addons_to_json(line.addons), addon_total));
    TRY(insert.run());
  }
  return tx.commit();
}

base::Result<Row> time_it(std::string name, int runs, const std::function<base::Status()>& once) {
  Row row{std::move(name), {}};
  for (int i = 0; i < runs; ++i) {
    const auto start = Clock::now();
    TRY(once());
    row.samples.push_back(ms_since(start));
  }
  return row;
}

// The save against the bare insert on one database; `label` names the
// database. Add further order cases for the same database here.
base::Status run_save_cases(db::Connection& conn, std::string_view label, int runs, std::vector<Row>& out) {
  const auto input = twelve_line_order();
  auto save = TRY(time_it(fmt::format("save_order, 12 lines, {}", label), runs, [&]() -> base::Status {
    TRY(orders::upsert_order(conn, input));
    return {};
  }));
  auto bare = TRY(
      time_it(fmt::format("bare transaction, same rows, {}", label), runs, [&] { return bare_insert(conn, input); }));
  fmt::print("{}: save_order takes {:.1f}x the bare insert (medians)\n", label,
             median(save.samples) / median(bare.samples));
  out.push_back(std::move(save));
  out.push_back(std::move(bare));
  return {};
}

constexpr int kBulkOrders = 20'000;
constexpr int kBulkRuns = 5;

// A bulk writer's load: 20,000 orders in one INSERT ... SELECT, each row
// through the rule trigger of `orders` where it is there.
const std::string kBulkInsertSql = fmt::format(
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < {}) "
    "INSERT INTO orders (order_type, status, subtotal, total, created_at) "
    "SELECT 'takeaway', 'paid', 10000, 10500, '2025-06-15 12:00:00' FROM n",
    kBulkOrders);

base::Status exec_raw(sqlite3* conn, const std::string& sql) {
  char* error = nullptr;
  if (sqlite3_exec(conn, sql.c_str(), nullptr, nullptr, &error) == SQLITE_OK) return {};
  std::string text = error ? error : sqlite3_errmsg(conn);
  sqlite3_free(error);
  return base::fail(text);
}

// The bulk insert `runs` times, each in a transaction rolled back after it.
base::Result<Row> time_bulk_insert(sqlite3* conn, std::string name) {
  return time_it(std::move(name), kBulkRuns, [&]() -> base::Status {
    TRY(exec_raw(conn, "BEGIN"));
    const auto inserted = exec_raw(conn, kBulkInsertSql);
    TRY(exec_raw(conn, "ROLLBACK"));
    return inserted;
  });
}

// With the rule triggers and without them, on `conn`; `label` names the connection.
base::Status run_bulk_cases(sqlite3* conn, std::string_view label, std::vector<Row>& out) {
  auto with = TRY(time_bulk_insert(conn, fmt::format("bulk insert of 20,000 orders, {}", label)));
  for (const core::RuleTrigger& trigger : core::rule_triggers()) {
    TRY(exec_raw(conn, fmt::format("DROP TRIGGER IF EXISTS \"{}\"", trigger.name)));
  }
  auto without = TRY(time_bulk_insert(conn, fmt::format("the same without the rule triggers, {}", label)));
  fmt::print("{}: the bulk insert takes {:.1f}x as long with the rules (medians)\n", label,
             median(with.samples) / median(without.samples));
  out.push_back(std::move(with));
  out.push_back(std::move(without));
  return {};
}

// A bulk writer on a connection of its own with SQLite's defaults, as a tool
// or a test opens the file, and on the till's own connection.
base::Status run_bulk(const testing_support::TempDir& dir, std::vector<Row>& rows) {
  testing_support::open_migrated_db(dir / "plain.db").close();
  sqlite3* plain = nullptr;
  if (sqlite3_open_v2((dir / "plain.db").c_str(), &plain, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
    sqlite3_close(plain);
    return base::fail("the plain connection could not be opened");
  }
  const auto plain_done = run_bulk_cases(plain, "plain connection", rows);
  sqlite3_close(plain);
  TRY(plain_done);
  auto till = TRY(open_till_db(dir / "till.db"));
  return run_bulk_cases(till.raw(), "the till's connection", rows);
}

base::Status run(int runs) {
  testing_support::TempDir dir;
  std::vector<Row> rows;
  {
    auto conn = TRY(open_till_db(dir / "empty.db"));
    TRY(run_save_cases(conn, "empty database", runs, rows));
  }
  {
    auto conn = TRY(open_till_db(dir / "history.db"));
    const auto start = Clock::now();
    TRY(conn.exec("PRAGMA synchronous = OFF"));
    TRY(bench::seed_history(conn, {kSeededOrders, std::chrono::minutes(14)}));
    TRY(conn.exec("PRAGMA synchronous = FULL"));
    fmt::print("seeded {} past orders in {:.0f} ms\n", kSeededOrders, ms_since(start));
    TRY(run_save_cases(conn, "50,000 past orders", runs, rows));
    // What the triggers that hold each column's rule cost a save.
    testing_support::drop_rule_triggers(conn);
    TRY(run_save_cases(conn, "50,000 past orders, without the rule triggers", runs, rows));
  }
  TRY(run_bulk(dir, rows));
  print_table(rows);
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  return bench::exit_code("orders", run(bench::count_flag(argc, argv, "--saves", 200)));
}
