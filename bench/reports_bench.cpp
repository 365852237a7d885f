// How long the owner waits for the sales report and the accountant's export
// over a year of a busy restaurant (year_seed.h: 100,000 settled bills,
// 400,000 lines), for one day, one month and the whole year. The commands'
// own functions are called in process under the database lock, so the numbers
// are the database work and the writing of the answer, without the page.
//
// Usage: build/lumvaro_reports_bench [--runs N]

#include <fmt/format.h>

#include <string>
#include <vector>

#include "backoffice/accounts_export.h"
#include "backoffice/sales_report.h"
#include "base/result.h"
#include "bench_support.h"
#include "core/app_state.h"
#include "core/db.h"
#include "core/migrate.h"
#include "temp_dir.h"
#include "year_seed.h"

namespace {

using bench::Clock;
using bench::ms_since;
using bench::Row;

struct Range {
  const char* label;
  const char* from;
  const char* to;
};

constexpr Range kRanges[] = {
    {"one day", "2025-06-15", "2025-06-15"},
    {"one month", "2025-06-01", "2025-06-30"},
    {"whole year", bench::kYearFirstDay, bench::kYearLastDay},
};

base::Status run(int runs) {
  testing_support::TempDir dir;
  auto conn = TRY(db::Connection::open(dir / "lumvaro.db"));
  TRY(conn.exec("PRAGMA journal_mode = WAL; PRAGMA synchronous = FULL; PRAGMA foreign_keys = ON;"));
  TRY(core::migrate_db(conn));
  const auto seeding = Clock::now();
  TRY(bench::seed_year(conn));
  fmt::print("seeded {} settled bills in {:.0f} ms\n", bench::kYearSettledOrders, ms_since(seeding));
  // Opened again as the first start after an update finds it: the report
  // index is built once over the whole year.
  TRY(conn.exec("DROP INDEX idx_orders_status_day"));
  conn.close();
  conn = TRY(db::Connection::open(dir / "lumvaro.db"));
  TRY(conn.exec("PRAGMA journal_mode = WAL; PRAGMA synchronous = FULL; PRAGMA foreign_keys = ON;"));
  const auto migrating = Clock::now();
  TRY(core::migrate_db(conn));
  fmt::print("opened and migrated the year, building the report index, in {:.0f} ms\n", ms_since(migrating));
  core::AppState state(std::move(conn));

  std::vector<Row> rows;
  for (const auto& range : kRanges) {
    Row report{fmt::format("sales_report, {}", range.label), {}};
    Row accounts{fmt::format("accounts_export, {}", range.label), {}};
    std::size_t report_bytes = 0;
    std::size_t account_bytes = 0;
    for (int i = 0; i < runs; ++i) {
      auto locked = state.lock();
      auto start = Clock::now();
      const auto answer = TRY(backoffice::sales_report(locked.db(), range.from, range.to));
      report.samples.push_back(ms_since(start));
      report_bytes = answer.text.size();
      start = Clock::now();
      // Already the text that travels to the page.
      const auto listed = TRY(backoffice::accounts_export(locked.db(), range.from, range.to));
      accounts.samples.push_back(ms_since(start));
      account_bytes = listed.text.size();
    }
    report.name += fmt::format(" ({} bytes)", report_bytes);
    accounts.name += fmt::format(" ({} bytes)", account_bytes);
    rows.push_back(std::move(report));
    rows.push_back(std::move(accounts));
  }
  bench::print_table(rows);
  return {};
}

}  // namespace

int main(int argc, char** argv) { return bench::exit_code("reports", run(bench::count_flag(argc, argv, "--runs", 5))); }
