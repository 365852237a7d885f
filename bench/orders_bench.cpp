// How long saving an order takes, compared in the same run with the least any
// program could do: a bare SQLite transaction inserting the same rows. Both run
// on the till's own settings (WAL, synchronous = FULL: each commit waits for
// the disk), on an empty database and on one holding 50,000 past orders, so a
// save that slows down as the history grows shows up here.
//
// The save is called in process (the same `upsert_order` the page's command
// and the waiters' phones use), so the numbers are the database work alone.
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
  print_table(rows);
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  return bench::exit_code("orders", run(bench::count_flag(argc, argv, "--saves", 200)));
}
