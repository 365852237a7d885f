// How long the day summary, the header counts and the quick search take on a
// year of a busy restaurant (100,000 settled bills, 400,000 lines), measured
// in-process through the real command table on a database opened as the till
// opens it (WAL, synchronous = FULL); then the header counts and the kitchen
// list again, with an evening's kitchen on top of that year.
//
// Usage: build/lumvaro_day_search_bench [--runs N]

#include <fmt/format.h>

#include <cstdint>
#include <future>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "backoffice/day_close_commands.h"
#include "backoffice/purchase_commands.h"
#include "backoffice/search_commands.h"
#include "base/result.h"
#include "bench_support.h"
#include "till.h"
#include "core/app_state.h"
#include "core/db.h"
#include "core/dispatcher.h"
#include "core/migrate.h"
#include "host/app.h"
#include "orders/bills.h"
#include "orders/kitchen.h"
#include "orders/kot.h"
#include "orders/kot_commands.h"
#include "orders/rearrange.h"
#include "temp_dir.h"
#include "year_seed.h"

namespace {

using bench::Clock;
using bench::ms_since;
using bench::Row;
using bench::Till;
using testing_support::TempDir;

constexpr int kWarmUp = 3;

struct Case {
  std::string name;
  const char* command;
  nlohmann::json args;
};

constexpr int kEveningBills = 40;
constexpr int kEveningSplits = 10;
constexpr int kEveningServedTickets = 300;

// An evening's kitchen: a ticket for each bill of the year, served; 300
// tickets of the day already served; 40 bills on the floor, each of four
// dishes sent on two tickets; the first ten split a dish off to a new bill,
// and six are cancelled, four of them after a split.
base::Status seed_evening_kitchen(db::Connection& conn) {
  TRY(
      conn.exec("INSERT INTO kots (order_id, kot_no, status, created_at) "
                "SELECT id, 1, 'served', created_at FROM orders ORDER BY id"));
  TRY(conn.exec(
      "INSERT INTO orders (order_type, status, created_at) "
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300) "
      "SELECT 'takeaway', 'paid', datetime('now','localtime','-3 hours') FROM n;"
      "INSERT INTO kots (order_id, kot_no, status, created_at) "
      "SELECT id, id, 'served', created_at FROM orders WHERE created_at >= datetime('now','localtime','-4 hours');"
      "INSERT INTO kot_items (kot_id, name, qty) SELECT k.id, i.name, 2 FROM kots k, items i "
      "WHERE k.created_at >= datetime('now','localtime','-4 hours') AND i.id <= 3"));
  std::vector<std::int64_t> bills;
  for (int b = 0; b < kEveningBills; ++b) {
    TRY(db::execute(conn, "INSERT INTO orders (order_type, table_id) VALUES ('dine_in', ?1)",
                    std::int64_t{1 + b % 18}));
    const std::int64_t order = conn.last_insert_rowid();
    for (int ticket = 0; ticket < 2; ++ticket) {
      for (int dish = 0; dish < 2; ++dish) {
        TRY(db::execute(conn,
                        "INSERT INTO order_items (order_id, item_id, name, price, tax_rate, qty) "
                        "SELECT ?1, id, name, price, tax_rate, ?2 FROM items WHERE id = ?3",
                        order, std::int64_t{1 + dish}, std::int64_t{1 + (b + 2 * ticket + dish) % 20}));
      }
      TRY(orders::create_kot(conn, order));
    }
    bills.push_back(order);
  }
  for (int b = 0; b < kEveningSplits; ++b) {
    const std::int64_t line =
        TRY(db::query_int64(conn, "SELECT MAX(id) FROM order_items WHERE order_id = ?1", bills[b]));
    TRY(orders::split_order_lines(conn, bills[b], {{line, 1}}));
  }
  for (const int b : {0, 2, 4, 6, 20, 30}) TRY(orders::cancel_open_order(conn, bills[b], "guests left"));
  return {};
}

constexpr int kBusyBills = 250;
constexpr int kBusyTicketsPerBill = 4;

// A busy evening on top of that: 250 more bills on the floor, each sending
// four tickets of two or three dishes (1,000 open tickets), some started,
// some ready; every fifth bill splits a whole line and part of another off
// to a new bill, every tenth is merged into the next, and every twenty-fifth
// is cancelled, after its split.
base::Status seed_busy_evening(db::Connection& conn) {
  std::vector<std::int64_t> bills;
  for (int b = 0; b < kBusyBills; ++b) {
    TRY(db::execute(conn, "INSERT INTO orders (order_type, table_id) VALUES ('dine_in', ?1)",
                    std::int64_t{1 + b % 18}));
    const std::int64_t order = conn.last_insert_rowid();
    for (int ticket = 0; ticket < kBusyTicketsPerBill; ++ticket) {
      if (ticket % 2 == 1) {
        // More of what the bill already has, and a dish new to it.
        TRY(db::execute(conn, "UPDATE order_items SET qty = qty + 1 WHERE order_id = ?1", order));
      }
      TRY(db::execute(conn,
                      "INSERT INTO order_items (order_id, item_id, name, price, tax_rate, qty) "
                      "SELECT ?1, id, name, price, tax_rate, ?2 FROM items WHERE id = ?3",
                      order, std::int64_t{1 + ticket % 3}, std::int64_t{1 + (b + ticket) % 20}));
      const auto kot = TRY(orders::create_kot(conn, order));
      if (kot && (b + ticket) % 4 == 1) TRY(orders::update_kot_status(conn, kot->id, "preparing"));
      if (kot && (b + ticket) % 4 == 2) TRY(orders::update_kot_status(conn, kot->id, "ready"));
    }
    bills.push_back(order);
  }
  for (int b = 0; b < kBusyBills; b += 5) {
    const std::int64_t first =
        TRY(db::query_int64(conn, "SELECT MIN(id) FROM order_items WHERE order_id = ?1", bills[b]));
    const std::int64_t last =
        TRY(db::query_int64(conn, "SELECT MAX(id) FROM order_items WHERE order_id = ?1", bills[b]));
    const std::int64_t whole = TRY(db::query_int64(conn, "SELECT qty FROM order_items WHERE id = ?1", last));
    TRY(orders::split_order_lines(conn, bills[b], {{first, 1}, {last, whole}}));
  }
  for (int b = 0; b + 1 < kBusyBills; b += 10) TRY(orders::merge_order_into(conn, bills[b], bills[b + 1]));
  for (int b = 3; b < kBusyBills; b += 25) TRY(orders::cancel_open_order(conn, bills[b], "guests left"));
  return {};
}

base::Status run(int runs) {
  TempDir dir;
  auto till = TRY(Till::open(dir / "lumvaro.db", "com.lumvaro.day-search-bench",
                             {backoffice::day_close_commands, backoffice::purchase_commands,
                              backoffice::search_commands, orders::kot_commands}));
  {
    const auto start = Clock::now();
    auto locked = till->state().lock();
    TRY(bench::seed_year(*locked));
    fmt::print("seeded a year ({} settled bills) in {:.0f} ms\n", bench::kYearSettledOrders, ms_since(start));
  }

  const std::vector<Case> cases = {
      {"day_summary, one day of about 274 bills", "day_summary", {{"date", "2025-06-15"}}},
      {"day_summary, a day without bills", "day_summary", {{"date", "2026-01-01"}}},
      {"header_status", "header_status", nlohmann::json::object()},
      {"quick_search \"T1\" (a table name)", "quick_search", {{"query", "T1"}}},
      {"quick_search \"LM050000\" (a bill number)", "quick_search", {{"query", "LM050000"}}},
      {"quick_search \"9800001234\" (a phone)", "quick_search", {{"query", "9800001234"}}},
      {"quick_search \"Paneer\" (an item)", "quick_search", {{"query", "Paneer"}}},
      {"quick_search \"zzz\" (no hit: every pattern scans)", "quick_search", {{"query", "zzz"}}},
      {"quick_search \"%\" (every group full)", "quick_search", {{"query", "%"}}},
  };
  std::vector<Row> rows;
  const auto time_cases = [&](const std::vector<Case>& timed) -> base::Status {
    for (const auto& c : timed) {
      Row row{c.name, {}};
      for (int i = 0; i < kWarmUp + runs; ++i) {
        const auto start = Clock::now();
        TRY(till->call(c.command, c.args));
        if (i >= kWarmUp) row.samples.push_back(ms_since(start));
      }
      rows.push_back(std::move(row));
    }
    return {};
  };
  TRY(time_cases(cases));
  {
    auto locked = till->state().lock();
    TRY(seed_evening_kitchen(locked.db()));
  }
  const std::string evening =
      fmt::format("an evening's kitchen ({} bills, {} split, 6 cancelled; {} served tickets today, a year's before)",
                  kEveningBills, kEveningSplits, kEveningServedTickets);
  TRY(time_cases({
      {"header_status, " + evening, "header_status", nlohmann::json::object()},
      {"kds_list, " + evening, "kds_list", nlohmann::json::object()},
  }));
  {
    const auto start = Clock::now();
    auto locked = till->state().lock();
    TRY(seed_busy_evening(locked.db()));
    fmt::print("seeded a busy evening ({} tickets) in {:.0f} ms\n", kBusyBills * kBusyTicketsPerBill, ms_since(start));
  }
  const std::string busy = fmt::format("a busy evening on top ({} open tickets, split, merged and cancelled bills)",
                                       kBusyBills * kBusyTicketsPerBill);
  TRY(time_cases({
      {"header_status, " + busy, "header_status", nlohmann::json::object()},
      {"kds_list, " + busy, "kds_list", nlohmann::json::object()},
  }));
  bench::print_table(rows);
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  return bench::exit_code("day_search", run(bench::count_flag(argc, argv, "--runs", 30)));
}
