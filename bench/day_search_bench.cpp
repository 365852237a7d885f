// How long the day summary, the header counts and the quick search take on a
// year of a busy restaurant (100,000 settled bills, 400,000 lines), measured
// in-process through the real command table on a database opened as the till
// opens it (WAL, synchronous = FULL); then the header counts and the kitchen
// list again, with an evening's kitchen on top of that year.
//
// Usage: build/lumvaro_day_search_bench [--runs N]

#include <fmt/format.h>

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
#include "orders/kot_commands.h"
#include "temp_dir.h"
#include "evening_seed.h"
#include "year_seed.h"

namespace {

using bench::Clock;
using bench::ms_since;
using bench::Row;
using bench::Till;
using testing_support::TempDir;

// Calls made before each case's samples are kept: with --runs 30 a case is called 33 times and 30
// times are recorded.
constexpr int kWarmUp = 3;

struct Case {
  std::string name;
  const char* command;
  nlohmann::json args;
};

base::Status run(int runs) {
  // Declared before the till, so the till is destroyed first, while its directory object still
  // exists.
  TempDir dir;
  auto till = TRY(Till::open(dir / "lumvaro.db", "com.lumvaro.day-search-bench",
                             {backoffice::day_close_commands, backoffice::purchase_commands,
                              backoffice::search_commands, orders::kot_commands}));
  {
    // The clock starts before the lock is taken, so the printed time includes any wait for it. The
    // block ends the lock before the first timed call.
    const auto start = Clock::now();
    auto locked = till->state().lock();
    TRY(bench::seed_year(*locked));
    fmt::print("seeded a year ({} settled bills) in {:.0f} ms\n", bench::kYearSettledOrders, ms_since(start));
  }

  // 100,000 bills over 365 days give the 274 a day named in the first label.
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
  // Each use appends to the same rows, so the three stages end up in one table in the order they
  // ran. A TRY in here leaves only the lambda, so its callers wrap it in TRY too.
  const auto time_cases = [&](const std::vector<Case>& timed) -> base::Status {
    for (const auto& c : timed) {
      Row row{c.name, {}};
      for (int i = 0; i < kWarmUp + runs; ++i) {
        const auto start = Clock::now();
        // The answer is dropped, but a failed call ends the whole run before any table is printed.
        TRY(till->call(c.command, c.args));
        if (i >= kWarmUp) row.samples.push_back(ms_since(start));
      }
      rows.push_back(std::move(row));
    }
    return {};
  };
  TRY(time_cases(cases));
  {
    // Must come after the cases above, which measure the year alone, and before the busy evening:
    // it adds a served ticket to every order already in the database.
    auto locked = till->state().lock();
    TRY(bench::seed_evening_kitchen(locked.db()));
  }
  // The 6 is written by hand and has to match the list of cancelled bills in seed_evening_kitchen.
  const std::string evening =
      fmt::format("an evening's kitchen ({} bills, {} split, 6 cancelled; {} served tickets today, a year's before)",
                  bench::kEveningBills, bench::kEveningSplits, bench::kEveningServedTickets);
  TRY(time_cases({
      {"header_status, " + evening, "header_status", nlohmann::json::object()},
      {"kds_list, " + evening, "kds_list", nlohmann::json::object()},
  }));
  {
    const auto start = Clock::now();
    auto locked = till->state().lock();
    TRY(bench::seed_busy_evening(locked.db()));
    // 250 bills of 4 tickets print as 1,000; the 84 take-back tickets are not counted.
    fmt::print("seeded a busy evening ({} tickets) in {:.0f} ms\n", bench::kBusyBills * bench::kBusyTicketsPerBill,
               ms_since(start));
  }
  const std::string busy = fmt::format("a busy evening on top ({} open tickets, split, merged and cancelled bills)",
                                       bench::kBusyBills * bench::kBusyTicketsPerBill);
  TRY(time_cases({
      {"header_status, " + busy, "header_status", nlohmann::json::object()},
      {"kds_list, " + busy, "kds_list", nlohmann::json::object()},
  }));
  bench::print_table(rows);
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  // count_flag raises zero or unreadable text to 1, so no row reaches percentile without samples.
  // At the default 30, p95 is rank ceil(28.5) = 29, the second slowest call.
  return bench::exit_code("day_search", run(bench::count_flag(argc, argv, "--runs", 30)));
}
