// How long the till takes to become usable, and how long one command takes,
// measured on the real program driven through its headless command bridge.
//
// Usage: build/lumvaro_startup_bench [--binary build/lumvaro]

#include <sqlite3.h>

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "bench_support.h"
#include "headless_app.h"
#include "temp_dir.h"

namespace {

using testing_support::HeadlessProcess;
using testing_support::HttpConnection;
using testing_support::TempDir;
using bench::Clock;
using bench::Row;
using bench::ms_since;
using bench::percentile;
using bench::print_table;

constexpr int kStartRuns = 5;
constexpr int kWarmUpCalls = 20;
constexpr int kRoundTripCalls = 500;
constexpr int kSeededOrders = 50'000;

// Keeps the program away from the real user's folders: everything it might
// write outside its data directory lands in the scratch directory.
std::map<std::string, std::string> scratch_env(const std::filesystem::path& scratch) {
  std::filesystem::create_directories(scratch / "home");
  return {{"HOME", (scratch / "home").string()},
          {"XDG_DATA_HOME", (scratch / "home" / ".local" / "share").string()},
          {"XDG_CONFIG_HOME", (scratch / "home" / ".config").string()}};
}

core::Status check_answer(const testing_support::HttpResponse& res) {
  if (res.status != 200) return core::fail(fmt::format("get_settings answered {}: {}", res.status, res.body));
  return {};
}

// Process start to the first answered `get_settings`, then a clean stop.
core::Result<double> time_first_answer(const std::filesystem::path& binary, const std::filesystem::path& data_dir,
                                       const std::filesystem::path& scratch) {
  HeadlessProcess process;
  const auto start = Clock::now();
  TRY(process.start(binary, data_dir, scratch_env(scratch)));
  TRY(check_answer(process.call("get_settings")));
  const double elapsed = ms_since(start);
  if (const int code = process.terminate(); code != 0) {
    return core::fail(fmt::format("the program ended with {}: {}", code, process.stderr_text()));
  }
  return elapsed;
}

// The smallest wrapper that does: the bench writes straight into the database
// file, as an old till's history would be there.
class Database {
 public:
  explicit Database(const std::filesystem::path& path) {
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
      error_ = db_ ? sqlite3_errmsg(db_) : "out of memory";
    }
  }
  ~Database() { sqlite3_close(db_); }
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  const std::string& open_error() const { return error_; }
  sqlite3* handle() const { return db_; }
  core::Status exec(const char* sql) {
    if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK) return core::fail(sqlite3_errmsg(db_));
    return {};
  }

 private:
  sqlite3* db_ = nullptr;
  std::string error_;
};

class Statement {
 public:
  Statement(sqlite3* db, const char* sql) : db_(db) { sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr); }
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  void bind(int index, std::int64_t value) { sqlite3_bind_int64(stmt_, index, value); }
  void bind(int index, double value) { sqlite3_bind_double(stmt_, index, value); }
  void bind(int index, const std::string& value) {
    sqlite3_bind_text(stmt_, index, value.c_str(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
  }
  core::Status run() {
    if (!stmt_) return core::fail(sqlite3_errmsg(db_));
    const int rc = sqlite3_step(stmt_);
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
    if (rc != SQLITE_DONE) return core::fail(sqlite3_errmsg(db_));
    return {};
  }

 private:
  sqlite3* db_;
  sqlite3_stmt* stmt_ = nullptr;
};

constexpr const char* kInsertOrder =
    "INSERT INTO orders (order_type, status, subtotal, tax_amount, total, bill_no, payment_mode, "
    "created_at, billed_at, settled_at) VALUES ('dine_in', 'paid', ?1, ?2, ?3, ?4, 'cash', ?5, ?5, ?5)";
constexpr const char* kInsertOrderItem =
    "INSERT INTO order_items (order_id, name, price, tax_rate, qty, kot_qty) VALUES (?1, ?2, ?3, ?4, ?5, ?5)";

std::string local_time_text(std::time_t when) {
  std::tm parts{};
  localtime_r(&when, &parts);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &parts);
  return text;
}

// A year of settled dine-in bills, one every ten minutes, three lines each.
core::Status seed_orders(const std::filesystem::path& db_path, int count) {
  Database db(db_path);
  if (!db.open_error().empty()) return core::fail(db.open_error());
  struct Dish {
    const char* name;
    std::int64_t price;  // paise
  };
  constexpr Dish kDishes[] = {{"Paneer Tikka", 24000}, {"Dal Makhani", 19000}, {"Butter Naan", 6000},
                              {"Veg Biryani", 22000},  {"Masala Chaas", 5000}, {"Gulab Jamun", 8000}};
  constexpr double kTaxRate = 5.0;

  TRY(db.exec("BEGIN"));
  Statement order(db.handle(), kInsertOrder);
  Statement item(db.handle(), kInsertOrderItem);
  const std::time_t now = std::time(nullptr);
  for (int i = 0; i < count; ++i) {
    std::int64_t subtotal = 0;
    std::int64_t qty[3];
    const Dish* dishes[3];
    for (int line = 0; line < 3; ++line) {
      dishes[line] = &kDishes[(i + line * 2) % std::size(kDishes)];
      qty[line] = 1 + (i + line) % 3;
      subtotal += dishes[line]->price * qty[line];
    }
    const std::int64_t tax = subtotal * 5 / 100;
    order.bind(1, subtotal);
    order.bind(2, tax);
    order.bind(3, subtotal + tax);
    order.bind(4, fmt::format("BENCH-{:06}", i + 1));
    order.bind(5, local_time_text(now - static_cast<std::time_t>(count - i) * 600));
    TRY(order.run());
    const std::int64_t order_id = sqlite3_last_insert_rowid(db.handle());
    for (int line = 0; line < 3; ++line) {
      item.bind(1, order_id);
      item.bind(2, std::string(dishes[line]->name));
      item.bind(3, dishes[line]->price);
      item.bind(4, kTaxRate);
      item.bind(5, qty[line]);
      TRY(item.run());
    }
  }
  return db.exec("COMMIT");
}

core::Status run_bench(const std::filesystem::path& binary) {
  std::vector<Row> rows;

  Row fresh{"start to first get_settings, fresh data directory", {}};
  for (int run = 0; run < kStartRuns; ++run) {
    TempDir scratch;
    fresh.samples.push_back(TRY(time_first_answer(binary, scratch / "data", scratch.path())));
  }
  rows.push_back(std::move(fresh));

  {
    TempDir scratch;
    const auto data_dir = scratch / "data";
    // One start lays down the schema; the history then goes straight in.
    TRY(time_first_answer(binary, data_dir, scratch.path()));
    TRY(seed_orders(data_dir / "lumvaro.db", kSeededOrders));
    Row seeded{fmt::format("start to first get_settings, {} orders", kSeededOrders), {}};
    for (int run = 0; run < kStartRuns; ++run) {
      seeded.samples.push_back(TRY(time_first_answer(binary, data_dir, scratch.path())));
    }
    rows.push_back(std::move(seeded));
  }

  {
    TempDir scratch;
    HeadlessProcess process;
    TRY(process.start(binary, scratch / "data", scratch_env(scratch.path())));
    // One kept-alive connection, as the page keeps one.
    HttpConnection connection(process.port());
    const auto headers = testing_support::command_headers(process.token());
    Row round_trip{"get_settings round trip, kept-alive connection", {}};
    for (int call = 0; call < kWarmUpCalls + kRoundTripCalls; ++call) {
      const auto start = Clock::now();
      const auto res = connection.request("POST", "/ipc/get_settings", headers, "{}");
      const double elapsed = ms_since(start);
      TRY(check_answer(res));
      if (call >= kWarmUpCalls) round_trip.samples.push_back(elapsed);
    }
    rows.push_back(std::move(round_trip));
    process.terminate();
  }

  print_table(rows);
  return {};
}

std::filesystem::path default_binary() {
  if (const char* env = std::getenv("LUMVARO_BINARY"); env && *env) return env;
  std::error_code ec;
  const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) return self.parent_path() / "lumvaro";
  return "build/lumvaro";
}

}  // namespace

int main(int argc, char** argv) {
  std::filesystem::path binary = default_binary();
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--binary" && i + 1 < argc) {
      binary = argv[++i];
    } else {
      fmt::print(stderr, "usage: lumvaro_startup_bench [--binary path/to/lumvaro]\n");
      return 2;
    }
  }
  if (!std::filesystem::exists(binary)) {
    fmt::print(stderr, "no program at {}; build it first or pass --binary\n", binary.string());
    return 1;
  }
  try {
    if (auto done = run_bench(std::filesystem::absolute(binary)); !done) {
      fmt::print(stderr, "bench failed: {}\n", done.error());
      return 1;
    }
  } catch (const std::exception& e) {
    fmt::print(stderr, "bench failed: {}\n", e.what());
    return 1;
  }
  return 0;
}
