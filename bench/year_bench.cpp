// A counter after a year of a busy restaurant: 100,000 bills, 400,000 bill
// lines, 20,000 customers and 30,000 audit entries (year_seed.h: the bills,
// then the customers, their points and the audit, written straight into the
// database).
// Every command is called through the real command table, as the page calls
// it. For each one the table gives its median time and how long the longest
// `save_order` took that another thread issued, one every 20 ms, while the
// command ran (the median over the runs, and the longest of all): the time a
// cashier's save waits on a report. Beside it the same for a phone's order,
// sent every 20 ms as a phone sends it, through the restaurant-network
// service's order route.
//
// Then the save itself: `save_order` of a 12-line order beside a bare SQLite
// transaction writing the same rows, and 30 phones saving orders at once
// through the restaurant-network service beside a bare loop of one-row
// transactions (WAL, synchronous = FULL) on the same disk.
//
// A call that runs past the cap is interrupted and shown as over the cap; a
// case stops repeating once its calls have used up the case's budget.
//
// Usage: build/lumvaro_year_bench [--runs N] [--cap SECONDS] [--budget SECONDS] [--saves N] [--phone-saves N]
//                                 [--dump FOLDER] [--only TEXT]

#include <fmt/format.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "backoffice/audit_commands.h"
#include "backoffice/day_close_commands.h"
#include "backoffice/report_commands.h"
#include "backoffice/search_commands.h"
#include "base/result.h"
#include "bench_support.h"
#include "core/db.h"
#include "core/pin.h"
#include "core/settings.h"
#include "headless_app.h"
#include "lan/pin_auth.h"
#include "lan/server.h"
#include "menu/floor_commands.h"
#include "menu/menu_commands.h"
#include "orders/customer_commands.h"
#include "orders/kot_paper.h"
#include "orders/order_commands.h"
#include "orders/order_list_commands.h"
#include "orders/unprinted.h"
#include "orders/unprinted_commands.h"
#include "safety/backup_commands.h"
#include "temp_dir.h"
#include "till.h"
#include "year_seed.h"

namespace {

using bench::Clock;
using bench::ms_since;
using bench::Till;
using nlohmann::json;

constexpr int kImportRows = 20'000;
constexpr int kOrderLines = 12;
constexpr int kPhones = 30;
constexpr const char* kPhonePin = "2468";

struct Options {
  int runs = 5;
  double cap_ms = 60'000;
  double budget_ms = 30'000;
  int saves = 200;
  int phone_saves = 20;  // per phone
  std::string dump_dir;  // when set, each case's first answer is written there
  std::string only;      // when set, only the cases whose name holds it, and no save or phone figures
};

// ---------------------------------------------------------------------------

json twelve_line_order() {
  json items = json::array();
  for (int i = 0; i < kOrderLines; ++i) {
    json line = {{"itemId", i + 1},
                 {"name", fmt::format("Item {}", i + 1)},
                 {"price", 10'000 + i * 1'000},
                 {"taxRate", i % 3 == 0 ? 18.0 : 5.0},
                 {"qty", 1 + i % 3},
                 {"note", i % 5 == 0 ? "less spicy" : ""}};
    if (i % 4 == 0)
      line["addons"] = json::array({{{"name", "Extra Cheese"}, {"price", 3000}}, {{"name", "Dip"}, {"price", 1500}}});
    items.push_back(std::move(line));
  }
  return {{"input",
           {{"orderType", "takeaway"}, {"customerName", "Asha"}, {"customerPhone", "9822000000"}, {"items", items}}}};
}

json import_rows(int run) {
  json rows = json::array();
  for (int i = 0; i < kImportRows; ++i) {
    rows.push_back({{"category", fmt::format("Bench {}", i % 40)},
                    {"item", fmt::format("Dish {}-{}", run, i)},
                    {"size", ""},
                    {"price", 100 + i % 400},
                    {"isVeg", i % 2 == 0},
                    {"taxRate", 5.0},
                    {"shortCode", ""},
                    {"hsn", ""}});
  }
  return {{"rows", rows}, {"mode", "add"}};
}

struct Case {
  std::string name;
  std::string command;
  std::function<json(int run)> args;
  // What the run's call acts on, laid down before its clock starts.
  std::function<base::Status(int run)> before = {};
};

struct Measured {
  std::vector<double> times;
  std::vector<double> saves_meanwhile;
  std::vector<double> phones_meanwhile;
  bool over_cap = false;
};

// A waiter's two dishes for the running order `order_id` on table `table_id`:
// a phone takes dine-in orders at a table, and a table holds one open order.
std::string phone_order(std::int64_t order_id, std::int64_t table_id) {
  return fmt::format(
      R"({{"id":{},"orderType":"dine_in","tableId":{},"items":[)"
      R"({{"itemId":1,"name":"Paneer Tikka","price":26000,"taxRate":5.0,"qty":2}},)"
      R"({{"itemId":3,"name":"Butter Naan","price":6000,"taxRate":5.0,"qty":4,"note":"less butter"}}]}})",
      order_id, table_id);
}

// The longest of a run's waits, counted only for what was issued while the
// command still ran (or the first one, when the command ended first).
struct Longest {
  std::optional<double> value;
  void add(bool still_running, double waited) {
    if (still_running || !value) value = std::max(value.value_or(0.0), waited);
  }
};

// Tenths would hide what tells apart two commands of a millisecond or two.
std::string ms_text(double ms) { return ms < 10 ? fmt::format("{:.2f}", ms) : fmt::format("{:.1f}", ms); }

std::string cell(const std::vector<double>& samples, bool over_cap, double cap_ms) {
  if (over_cap) return fmt::format("> {:.0f} s (stopped)", cap_ms / 1000);
  if (samples.empty()) return "-";
  return ms_text(bench::median(samples));
}

std::string max_cell(const std::vector<double>& samples, bool over_cap, double cap_ms) {
  if (over_cap) return fmt::format("> {:.0f} s", cap_ms / 1000);
  if (samples.empty()) return "-";
  return ms_text(*std::max_element(samples.begin(), samples.end()));
}

// Runs one case: each call on a thread of its own, with a cashier saving
// orders beside it.
base::Result<Measured> measure(Till& till, sqlite3* writer, std::uint16_t lan_port, const std::string& phone_order,
                               const Case& c, const Options& options) {
  Measured out;
  const json save = twelve_line_order();
  double used = 0;
  for (int run = 0; run < options.runs && used < options.budget_ms; ++run) {
    if (c.before) TRY(c.before(run));
    const json args = c.args(run);
    const auto start = Clock::now();
    double took = 0;
    auto call = std::async(std::launch::async, [&] {
      auto answer = till.call(c.command, args);
      took = ms_since(start);
      return answer;
    });
    // A cashier saving every 20 ms while the command runs: the longest save
    // of the run is what the command made the till wait.
    std::atomic<bool> done{false};
    auto saver = std::async(std::launch::async, [&]() -> base::Result<std::optional<double>> {
      Longest longest;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      while (!done.load()) {
        const auto issued = Clock::now();
        TRY(till.call("save_order", save));
        longest.add(!done.load(), ms_since(issued));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
      return longest.value;
    });
    // A waiter's phone sending an order every 20 ms meanwhile.
    auto phone = std::async(std::launch::async, [&]() -> base::Result<std::optional<double>> {
      Longest longest;
      testing_support::HttpConnection connection(lan_port, std::chrono::seconds(60));
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      while (!done.load()) {
        const auto issued = Clock::now();
        const auto res = connection.request("POST", "/api/order",
                                            {{"x-pin", kPhonePin}, {"content-type", "application/json"}}, phone_order);
        if (res.status != 200) return base::fail(fmt::format("a phone's order: {} {}", res.status, res.body));
        longest.add(!done.load(), ms_since(issued));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
      }
      return longest.value;
    });
    while (call.wait_for(std::chrono::milliseconds(20)) == std::future_status::timeout) {
      if (ms_since(start) > options.cap_ms) {
        out.over_cap = true;
        sqlite3_interrupt(writer);
      }
    }
    done = true;
    auto answer = call.get();
    auto longest_save = saver.get();
    auto longest_phone = phone.get();
    if (longest_save && *longest_save && took > 5) out.saves_meanwhile.push_back(**longest_save);
    if (longest_phone && *longest_phone && took > 5) out.phones_meanwhile.push_back(**longest_phone);
    // The interrupt that stopped the command may have stopped a save too.
    if (out.over_cap) break;
    TRY(longest_save);
    TRY(longest_phone);
    if (!answer) return base::fail(answer.error());
    out.times.push_back(took);
    used += took;
    if (run == 0) {
      fmt::print(stderr, "  {}: {:.0f} ms, {} bytes\n", c.name, took, answer->size());
      if (!options.dump_dir.empty()) {
        std::ofstream(std::filesystem::path(options.dump_dir) / fmt::format("{}.json", c.name), std::ios::binary)
            << *answer;
      }
    }
  }
  return out;
}

void print_results(const std::vector<std::pair<const Case*, Measured>>& results, const Options& options) {
  fmt::print("\n{:<56} {:>5} {:>18} {:>10} {:>22} {:>14} {:>22} {:>14}\n", "command", "runs", "median ms", "max ms",
             "longest save meanwhile", "its max ms", "longest phone meanwhile", "its max ms");
  for (const auto& [c, m] : results) {
    fmt::print("{:<56} {:>5} {:>18} {:>10} {:>22} {:>14} {:>22} {:>14}\n", c->name,
               m.times.size() + (m.over_cap ? 1 : 0), cell(m.times, m.over_cap, options.cap_ms),
               max_cell(m.times, m.over_cap, options.cap_ms), cell(m.saves_meanwhile, false, 0),
               max_cell(m.saves_meanwhile, false, 0), cell(m.phones_meanwhile, false, 0),
               max_cell(m.phones_meanwhile, false, 0));
  }
}

// A bill's twelve dishes on the kitchen's paper, then one KOT of the same
// bill taking four of them back and asking for eight more dishes, whose
// printer took it and reset the connection; the kitchen served it from its
// screen. It waits in the alerts as the program leaves such a print: each
// line on its way to paper with no claim holding it, its take-backs carried
// by it. Answers that KOT's id.
base::Result<std::int64_t> seed_served_in_doubt(db::Connection& conn) {
  constexpr std::int64_t kTakeBacks = 4;
  auto tx = TRY(db::Transaction::begin(conn));
  TRY(db::execute(conn, "INSERT INTO orders (order_type) VALUES ('takeaway')"));
  const std::int64_t order = conn.last_insert_rowid();
  const std::int64_t no = TRY(db::query_int64(conn, "SELECT MAX(kot_no) + 1 FROM kots"));
  TRY(db::execute(conn, "INSERT INTO kots (order_id, kot_no, status) VALUES (?1, ?2, 'served')", order, no));
  const std::int64_t sent = conn.last_insert_rowid();
  TRY(db::execute(conn,
                  "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?2) "
                  "INSERT INTO kot_items (kot_id, name, qty) SELECT ?1, 'Paneer Butter Masala ' || i, 2 FROM n",
                  sent, std::int64_t{kOrderLines}));
  TRY(db::execute(conn, "INSERT INTO kot_paper (kot_item_id, qty) SELECT id, qty FROM kot_items WHERE kot_id = ?1",
                  sent));
  TRY(db::execute(conn, "INSERT INTO kots (order_id, kot_no, status) VALUES (?1, ?2, 'served')", order, no + 1));
  const std::int64_t kot = conn.last_insert_rowid();
  // The bill's older lines come first on a KOT: the take-backs, then the new dishes.
  TRY(db::execute(conn,
                  "INSERT INTO kot_items (kot_id, name, qty) "
                  "SELECT ?1, name, -1 FROM kot_items WHERE kot_id = ?2 ORDER BY id LIMIT ?3",
                  kot, sent, kTakeBacks));
  TRY(db::execute(conn,
                  "INSERT INTO kot_takebacks (kot_item_id, from_kot_item_id, qty, slip) "
                  "SELECT t.id, f.id, 1, 1 FROM kot_items t JOIN kot_items f ON f.kot_id = ?2 AND f.name = t.name "
                  "WHERE t.kot_id = ?1 ORDER BY t.id",
                  kot, sent));
  TRY(db::execute(conn,
                  "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?2) "
                  "INSERT INTO kot_items (kot_id, name, qty) SELECT ?1, 'Butter Naan ' || i, 1 FROM n",
                  kot, std::int64_t{kOrderLines} - kTakeBacks));
  TRY(db::execute(
      conn, "INSERT INTO kot_paper (kot_item_id, printing_qty) SELECT id, qty FROM kot_items WHERE kot_id = ?1", kot));
  TRY(orders::keep_unprinted_within(conn, {.kot = true, .id = kot}, {}, orders::kPrinterDroppedIt));
  TRY(tx.commit());
  return kot;
}

// The floor of a save: the same rows in one bare transaction.
base::Status bare_order(db::Connection& conn) {
  auto tx = TRY(db::Transaction::begin(conn));
  TRY(db::execute(conn,
                  "INSERT INTO orders (order_type, customer_name, customer_phone, subtotal, total) "
                  "VALUES ('takeaway', 'Asha', '9822000000', 0, 0)"));
  const std::int64_t id = conn.last_insert_rowid();
  auto insert = TRY(
      conn.prepare("INSERT INTO order_items (order_id, item_id, name, price, tax_rate, qty, note, addons, addon_total) "
                   "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)"));
  for (int i = 0; i < kOrderLines; ++i) {
    TRY(insert.bind_all(
        id, std::int64_t{i + 1}, fmt::format("Item {}", i + 1), std::int64_t{10'000 + i * 1'000},
        i % 3 == 0 ? 18.0 : 5.0, std::int64_t{1 + i % 3}, std::string(i % 5 == 0 ? "less spicy" : ""),
        std::string(i % 4 == 0 ? R"([{"name":"Extra Cheese","price":3000},{"name":"Dip","price":1500}])" : "[]"),
        std::int64_t{i % 4 == 0 ? 4500 : 0}));
    TRY(insert.run());
    insert.reset();
  }
  return tx.commit();
}

// One-row transactions in a loop: how many commits a second the disk takes.
base::Result<double> fsync_rate(const std::filesystem::path& file, int commits) {
  auto conn = TRY(db::Connection::open(file));
  TRY(conn.exec("PRAGMA journal_mode = WAL; PRAGMA synchronous = FULL; CREATE TABLE IF NOT EXISTS t (v INTEGER)"));
  auto insert = TRY(conn.prepare("INSERT INTO t (v) VALUES (?1)"));
  const auto start = Clock::now();
  for (int i = 0; i < commits; ++i) {
    TRY(conn.exec("BEGIN"));
    TRY(insert.bind(1, std::int64_t{i}));
    TRY(insert.run());
    insert.reset();
    TRY(conn.exec("COMMIT"));
  }
  return commits / (ms_since(start) / 1000.0);
}

base::Status run(const Options& options) {
  testing_support::TempDir dir;
  auto till = TRY(Till::open(
      dir / "lumvaro.db", "com.lumvaro.year-bench",
      {orders::order_commands, orders::order_list_commands, orders::customer_commands, backoffice::audit_commands,
       backoffice::day_close_commands, backoffice::report_commands, backoffice::search_commands, menu::floor_commands,
       menu::menu_commands, safety::backup_commands, orders::unprinted_commands}));
  sqlite3* writer = nullptr;
  std::string phones_order;
  {
    const auto start = Clock::now();
    auto locked = till->state().lock();
    TRY(bench::seed_year(*locked));
    TRY(bench::seed_year_people(*locked));
    TRY(db::execute(*locked, "INSERT INTO users (name, pin_hash, role) VALUES ('Phone', ?1, 'captain')",
                    core::hash_pin(kPhonePin)));
    // The table the phones serve, with its running order.
    const std::int64_t table = TRY(db::query_int64(*locked, "SELECT MIN(id) FROM dining_tables"));
    TRY(db::execute(*locked, "INSERT INTO orders (order_type, table_id) VALUES ('dine_in', ?1)", table));
    phones_order = phone_order(locked->last_insert_rowid(), table);
    // A printer off all evening: the list of prints that failed is full, each a KOT of twelve dishes.
    TRY(db::execute(*locked, "INSERT INTO kots (order_id, kot_no) SELECT id, id FROM orders ORDER BY id DESC LIMIT ?1",
                    orders::kMaxUnprinted));
    TRY(locked->exec(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 12) "
        "INSERT INTO kot_items (kot_id, name, qty, note) SELECT k.id, 'Paneer Butter Masala ' || n.i, 1, 'less spicy' "
        "FROM kots k, n ORDER BY k.id, n.i;"
        "INSERT INTO unprinted_jobs (kot_id) SELECT id FROM kots ORDER BY id;"));
    // Backups go to the scratch folder, and each run's copy stays.
    TRY(core::put_setting(*locked, "backup_dir", (dir / "backups").string()));
    TRY(core::put_setting(*locked, "backup_keep", "1000"));
    TRY(core::put_setting(*locked, "account_key", "bench account key"));
    TRY(locked->exec("PRAGMA wal_checkpoint(TRUNCATE)"));
    writer = locked->raw();
    fmt::print("seeded {} bills, {} lines, {} customers, {} audit entries in {:.0f} ms\n", bench::kYearSettledOrders,
               bench::kYearSettledOrders * bench::kYearLinesPerOrder, bench::kYearCustomers, bench::kYearAuditEntries,
               ms_since(start));
  }
  // The phones' way in: the restaurant-network service, as the program runs it.
  lan::Network network;
  const std::uint16_t port = TRY(lan::start_lan_server(till->app(), 0, network));

  const auto year = [](int) { return json{{"from", bench::kYearFirstDay}, {"to", bench::kYearLastDay}}; };
  std::vector<std::int64_t> served_in_doubt;  // by run
  const std::vector<Case> cases = {
      // The page asks for the first 500 customers (a program that knows no
      // limit lists its own first 500).
      {"list_customers \"\" (opens Customers)", "list_customers",
       [](int) {
         return json{{"query", ""}, {"limit", 500}};
       }},
      {"list_customers \"Patil\" (a name typed)", "list_customers",
       [](int) {
         return json{{"query", "Patil"}, {"limit", 500}};
       }},
      {"list_customers \"9700001\" (a phone typed)", "list_customers",
       [](int) {
         return json{{"query", "9700001"}, {"limit", 500}};
       }},
      {"customer_orders", "customer_orders",
       [](int) {
         return json{{"customerId", 1235}};
       }},
      {"list_dues", "list_dues", [](int) { return json::object(); }},
      {"sales_report, the year", "sales_report", year},
      {"accounts_export, the year", "accounts_export", year},
      {"list_audit, the year (all rows, as the CSV takes them)", "list_audit", year},
      {"list_audit, the year (the screen's first 500)", "list_audit",
       [](int) {
         return json{{"from", bench::kYearFirstDay}, {"to", bench::kYearLastDay}, {"limit", 500}};
       }},
      {"day_summary, one day", "day_summary",
       [](int) {
         return json{{"date", "2025-06-15"}};
       }},
      {"close_day", "close_day",
       [](int) {
         return json{{"date", "2025-06-15"}, {"openingCash", 0}, {"expectedCash", 0}, {"countedCash", 0},
                     {"totalSales", 0},      {"note", ""},       {"userId", nullptr}};
       }},
      {"header_status", "header_status", [](int) { return json::object(); }},
      // Read by every counter window at its start and at every change of the list.
      {"list_unprinted, a full list (100 KOTs of 12 dishes)", "list_unprinted", [](int) { return json::object(); }},
      // Asked after every bill that printed, in case an earlier paper of it had failed.
      {"drop_unprinted, a bill nothing waits for", "drop_unprinted",
       [](int run) {
         return json{{"key", fmt::format("bill:{}", 1 + run)}};
       }},
      {"quick_search \"LM050000\"", "quick_search",
       [](int) {
         return json{{"query", "LM050000"}};
       }},
      {"list_orders, one month", "list_orders",
       [](int) {
         return json{{"from", "2025-06-01"}, {"to", "2025-06-30"}};
       }},
      // The whole year copied while the till goes on saving.
      {"backup_database (the year, to the backup folder)", "backup_database", [](int) { return json::object(); }},
      {"cloud_backup_file (the year, sealed for upload)", "cloud_backup_file", [](int) { return json::object(); }},
      // Print pressed in the alerts on a KOT the kitchen served whose print is
      // in doubt. A press ends its entry or holds it, so each run lays down a
      // fresh one just before it: here, after every case that reads the alerts
      // or the kitchen, whose figures it would change. Its entry joins the full
      // list as the program's own do, the oldest giving way.
      {"claim_unprinted, a served KOT in doubt (4 of 12 back)", "claim_unprinted",
       [&](int run) {
         return json{{"key", fmt::format("kot:{}", served_in_doubt.at(static_cast<std::size_t>(run)))}};
       },
       [&](int) -> base::Status {
         auto locked = till->state().lock();
         served_in_doubt.push_back(TRY(seed_served_in_doubt(*locked)));
         return {};
       }},
      // Last: each run adds 20,000 dishes to the menu.
      {"import_menu, 20,000 rows", "import_menu", import_rows},
  };

  std::vector<std::pair<const Case*, Measured>> results;
  for (const auto& c : cases) {
    if (c.name.find(options.only) == std::string::npos) continue;
    results.emplace_back(&c, TRY(measure(*till, writer, port, phones_order, c, options)));
  }
  if (!options.only.empty()) {
    print_results(results, options);
    till->app().runtime().stop();
    return {};
  }

  // The save alone, beside the bare transaction.
  std::vector<double> saves;
  std::vector<double> bares;
  {
    const json save = twelve_line_order();
    for (int i = 0; i < options.saves; ++i) {
      auto start = Clock::now();
      TRY(till->call("save_order", save));
      saves.push_back(ms_since(start));
      auto locked = till->state().lock();
      start = Clock::now();
      TRY(bare_order(*locked));
      bares.push_back(ms_since(start));
    }
  }

  // Thirty phones at once through the network service.
  std::atomic<int> phone_failures{0};
  std::vector<double> phone_latencies;
  std::mutex latencies_mutex;
  const auto phones_start = Clock::now();
  {
    std::vector<std::thread> phones;
    for (int p = 0; p < kPhones; ++p) {
      phones.emplace_back([&] {
        testing_support::HttpConnection phone(port, std::chrono::seconds(60));
        std::vector<double> mine;
        for (int n = 0; n < options.phone_saves; ++n) {
          const auto sent = Clock::now();
          auto res = phone.request("POST", "/api/order", {{"x-pin", kPhonePin}, {"content-type", "application/json"}},
                                   phones_order);
          mine.push_back(ms_since(sent));
          if (res.status != 200) ++phone_failures;
        }
        std::lock_guard lock(latencies_mutex);
        phone_latencies.insert(phone_latencies.end(), mine.begin(), mine.end());
      });
    }
    for (auto& phone : phones) phone.join();
  }
  const double phone_seconds = ms_since(phones_start) / 1000.0;
  const double phone_rate = kPhones * options.phone_saves / phone_seconds;
  const double disk_rate = TRY(fsync_rate(dir / "fsync.db", kPhones * options.phone_saves));

  print_results(results, options);
  fmt::print(
      "\nsave_order, 12 lines: median {:.2f} ms; bare transaction of the same rows: median {:.2f} ms; "
      "ratio {:.2f}\n",
      bench::median(saves), bench::median(bares), bench::median(saves) / bench::median(bares));
  std::sort(phone_latencies.begin(), phone_latencies.end());
  fmt::print(
      "{} phones x {} orders: {:.0f} saves/s (p50 {:.1f} ms, p99 {:.1f} ms, {} failed); bare one-row "
      "commits: {:.0f}/s; ratio {:.0f}%\n",
      kPhones, options.phone_saves, phone_rate, bench::percentile(phone_latencies, 50),
      bench::percentile(phone_latencies, 99), phone_failures.load(), disk_rate, 100.0 * phone_rate / disk_rate);
  till->app().runtime().stop();
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  options.runs = bench::count_flag(argc, argv, "--runs", options.runs);
  options.cap_ms = 1000.0 * bench::count_flag(argc, argv, "--cap", static_cast<int>(options.cap_ms / 1000));
  options.budget_ms = 1000.0 * bench::count_flag(argc, argv, "--budget", static_cast<int>(options.budget_ms / 1000));
  options.saves = bench::count_flag(argc, argv, "--saves", options.saves);
  options.phone_saves = bench::count_flag(argc, argv, "--phone-saves", options.phone_saves);
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::string_view(argv[i]) == "--dump") options.dump_dir = argv[i + 1];
    if (std::string_view(argv[i]) == "--only") options.only = argv[i + 1];
  }
  return bench::exit_code("year", run(options));
}
