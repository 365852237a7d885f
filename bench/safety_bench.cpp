// Cloud backup and restore of a year of a busy restaurant: how long
// `cloud_backup_file`, `cloud_restore` and a local restore take, and how much
// memory each needs at its peak beside the database's size.
//
// Usage: build/lumvaro_safety_bench [--runs N]

#include <fmt/format.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "base/result.h"
#include "bench_support.h"
#include "core/app_state.h"
#include "core/db.h"
#include "core/migrate.h"
#include "core/settings.h"
#include "safety/backup.h"
#include "safety/cloud_backup.h"
#include "safety/restore.h"
#include "temp_dir.h"
#include "year_seed.h"

namespace {

namespace fs = std::filesystem;
using bench::Clock;
using bench::ms_since;

// Resets the process's peak resident size, so the next reading is the
// peak of what ran in between (Linux 4.0 and later).
void reset_peak() { std::ofstream("/proc/self/clear_refs") << "5"; }

// VmHWM or VmRSS of /proc/self/status, in MiB.
double memory_mib(const std::string& field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with(field + ":")) return std::stod(line.substr(field.size() + 1)) / 1024.0;
  }
  return 0;
}

struct Measured {
  std::string name;
  std::vector<double> ms;
  double peak_mib = 0;
  double start_mib = 0;  // resident at the start of the last run
};

template <class F>
base::Status measure(Measured& row, F&& work) {
  reset_peak();
  row.start_mib = memory_mib("VmRSS");
  const auto start = Clock::now();
  TRY(work());
  row.ms.push_back(ms_since(start));
  row.peak_mib = std::max(row.peak_mib, memory_mib("VmHWM"));
  return {};
}

base::Status run(int runs) {
  testing_support::TempDir dir;
  testing_support::ScopedEnv data_dir("LUMVARO_DATA_DIR", dir.path().c_str());
  auto conn = TRY(db::Connection::open(dir / "lumvaro.db"));
  TRY(conn.exec("PRAGMA journal_mode = WAL; PRAGMA synchronous = FULL; PRAGMA foreign_keys = ON;"));
  TRY(core::migrate_db(conn));
  TRY(bench::seed_year(conn));
  TRY(core::put_setting(conn, "account_key", "bench account key"));
  TRY(core::put_setting(conn, "backup_keep", "1000"));
  TRY(conn.exec("PRAGMA wal_checkpoint(TRUNCATE)"));
  auto state = std::make_shared<core::AppState>(std::move(conn));

  const double db_mib = static_cast<double>(fs::file_size(dir / "lumvaro.db")) / 1048576.0;
  const double base_mib = memory_mib("VmRSS");
  Measured backup{"cloud_backup_file", {}, 0};
  Measured cloud_restore{"cloud_restore", {}, 0};
  Measured local_restore{"restore_backup (local file)", {}, 0};
  std::size_t file_size = 0;
  for (int i = 0; i < runs; ++i) {
    safety::Bytes file;
    TRY(measure(backup, [&]() -> base::Status {
      file = TRY(safety::cloud_backup_file(*state));
      return {};
    }));
    file_size = file.size();
    TRY(measure(cloud_restore, [&]() -> base::Status {
      TRY(safety::cloud_restore(*state, file));
      return {};
    }));
    file = {};
    std::string local;
    {
      auto locked = state->lock();
      local = TRY(safety::backup_now(locked.db()));
    }
    TRY(measure(local_restore, [&]() -> base::Status {
      TRY(safety::restore_from_backup_file(*state, local));
      return {};
    }));
  }

  fmt::print("database {:.1f} MiB, cloud-backup file {:.1f} MiB, resident before {:.1f} MiB\n", db_mib,
             static_cast<double>(file_size) / 1048576.0, base_mib);
  fmt::print("{:<32} {:>5} {:>11} {:>11} {:>16} {:>16}\n", "case", "n", "median ms", "max ms", "RSS before MiB",
             "peak RSS MiB");
  for (const Measured& row : {backup, cloud_restore, local_restore}) {
    fmt::print("{:<32} {:>5} {:>11.0f} {:>11.0f} {:>16.1f} {:>16.1f}\n", row.name, row.ms.size(), bench::median(row.ms),
               *std::max_element(row.ms.begin(), row.ms.end()), row.start_mib, row.peak_mib);
  }
  return {};
}

}  // namespace

int main(int argc, char** argv) { return bench::exit_code("safety", run(bench::count_flag(argc, argv, "--runs", 3))); }
