// How long the kitchen ticket and the floor lists take, measured in-process
// through the real command table on a database opened as the till opens it
// (WAL, synchronous = FULL). A KOT of a 12-line order is compared in the same
// run with a bare SQLite transaction that writes the same rows, on an empty
// database, on one holding a long history and on one where today's rush has
// already sent 22,000 KOTs; the floor lists are timed with 60 open tables,
// with and without that history. A waiter's KOT, which the route writes
// with its wait for a counter window to print it, is timed beside the same
// KOT without it, and a window's claim and report with the list of waiting
// tickets full.
//
// Usage: build/lumvaro_kot_bench

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "bench_support.h"
#include "till.h"
#include "history.h"
#include "core/app_state.h"
#include "core/db.h"
#include "core/dispatcher.h"
#include "core/migrate.h"
#include "core/settings.h"
#include "menu/floor_commands.h"
#include "menu/menu_commands.h"
#include "orders/kot.h"
#include "orders/kot_commands.h"
#include "orders/order_list_commands.h"
#include "orders/phone_kot_commands.h"
#include "orders/phone_kots.h"
#include "host/app.h"
#include "temp_dir.h"

namespace {

using bench::Clock;
using bench::median;
using bench::ms_since;
using bench::percentile;
using bench::print_table;
using bench::Row;
using bench::Till;
using testing_support::TempDir;

constexpr int kKotRuns = 200;
constexpr int kListRuns = 300;
constexpr int kWarmUp = 10;
// Each run of the switched-off look sends a full list of phone KOTs first.
constexpr int kStoppedRuns = 30;
constexpr int kLinesPerOrder = 12;
constexpr int kOpenTables = 60;
constexpr int kPastOrders = 50'000;
constexpr int kTodaysKots = 22'000;

// A till with the commands this bench calls.
base::Result<std::unique_ptr<Till>> open_till(const std::filesystem::path& file) {
  return Till::open(file, "com.lumvaro.kot-bench",
                    {orders::kot_commands, orders::order_list_commands, orders::phone_kot_commands,
                     menu::floor_commands, menu::menu_commands});
}

constexpr const char* kInsertOpenOrderSql = "INSERT INTO orders (order_type, table_id) VALUES ('dine_in', ?1)";
constexpr const char* kInsertLineSql =
    "INSERT INTO order_items (order_id, item_id, name, price, tax_rate, qty, kot_qty, note, addons) "
    "VALUES (?1, ?2, ?3, 24000, 5, ?4, ?5, ?6, ?7)";

// An open takeaway order with `lines` lines that the kitchen has not seen.
base::Result<std::int64_t> add_unsent_order(db::Connection& conn, int lines) {
  auto tx = TRY(db::Transaction::begin(conn));
  TRY(db::execute(conn, "INSERT INTO orders (order_type) VALUES ('takeaway')"));
  const std::int64_t order_id = conn.last_insert_rowid();
  for (int line = 0; line < lines; ++line) {
    const std::string addons = line % 3 == 0 ? R"([{"name":"Extra Butter","price":2000}])" : "[]";
    TRY(db::execute(conn, kInsertLineSql, order_id, std::int64_t{1 + line % 20}, fmt::format("Dish {}", line),
                    std::int64_t{1 + line % 3}, std::int64_t{0}, std::string(line % 2 ? "Less spicy" : ""), addons));
  }
  TRY(tx.commit());
  return order_id;
}

// What a KOT must write at the least, with nothing read and nothing answered:
// the ticket, its lines and the sent quantities, in one committed transaction.
base::Status bare_kot_transaction(db::Connection& conn, std::int64_t order_id) {
  TRY(conn.exec("BEGIN"));
  TRY(db::execute(conn, "INSERT INTO kots (order_id, kot_no) VALUES (?1, 1)", order_id));
  const std::int64_t kot_id = conn.last_insert_rowid();
  auto item =
      TRY(conn.prepare("INSERT INTO kot_items (kot_id, name, qty, note, printer_id) VALUES (?1, ?2, ?3, '', NULL)"));
  auto sent = TRY(conn.prepare("UPDATE order_items SET kot_qty = qty WHERE order_id = ?1 AND id = ?2"));
  auto lines = TRY(conn.prepare("SELECT id FROM order_items WHERE order_id = ?1 ORDER BY id"));
  TRY(lines.bind(1, order_id));
  std::vector<std::int64_t> ids;
  while (TRY(lines.step())) ids.push_back(TRY(lines.get_int64(0)));
  lines.reset();
  for (const auto id : ids) {
    TRY(item.bind_all(kot_id, fmt::format("Dish {}", id), std::int64_t{1}));
    TRY(item.run());
    TRY(sent.bind_all(order_id, id));
    TRY(sent.run());
  }
  return conn.exec("COMMIT");
}

// A separate area of `count` tables, each with an open order of four lines.
base::Status open_tables(db::Connection& conn, int count) {
  auto tx = TRY(db::Transaction::begin(conn));
  TRY(db::execute(conn, "INSERT INTO areas (name, sort) VALUES ('Bench', 99)"));
  const std::int64_t area_id = conn.last_insert_rowid();
  for (int t = 0; t < count; ++t) {
    TRY(db::execute(conn, "INSERT INTO dining_tables (area_id, name, seats, sort) VALUES (?1, ?2, 4, ?3)", area_id,
                    fmt::format("B{}", t + 1), std::int64_t{t}));
    const std::int64_t table_id = conn.last_insert_rowid();
    TRY(db::execute(conn, kInsertOpenOrderSql, table_id));
    const std::int64_t order_id = conn.last_insert_rowid();
    for (int l = 0; l < 4; ++l) {
      TRY(db::execute(conn, kInsertLineSql, order_id, std::int64_t{1 + l}, fmt::format("Dish {}", l), std::int64_t{2},
                      std::int64_t{l < 2 ? 2 : 0}, std::string(), std::string("[]")));
    }
  }
  return tx.commit();
}

// send_kot against the bare transaction on the same database, alternating so
// both see the same file and cache.
base::Status time_kots(Till& till, std::string_view label, std::vector<Row>& rows) {
  Row kot{fmt::format("send_kot, {}-line order, {}", kLinesPerOrder, label), {}};
  Row bare{fmt::format("bare transaction, same rows, {}", label), {}};
  Row print{fmt::format("its print at once: claim_kot_print and report_kot_print, {}", label), {}};
  for (int run = 0; run < kWarmUp + kKotRuns; ++run) {
    std::int64_t for_kot = 0;
    std::int64_t for_bare = 0;
    {
      auto locked = till.state().lock();
      for_kot = TRY(add_unsent_order(locked.db(), kLinesPerOrder));
      for_bare = TRY(add_unsent_order(locked.db(), kLinesPerOrder));
    }
    auto start = Clock::now();
    const auto answer = TRY(till.call("send_kot", {{"orderId", for_kot}}));
    const double kot_ms = ms_since(start);
    if (answer == "null") return base::fail("send_kot found nothing to send");
    const auto kot_id = nlohmann::json::parse(answer)["id"];
    start = Clock::now();
    const nlohmann::json slip =
        nlohmann::json::parse(TRY(till.call("claim_kot_print", {{"kotId", kot_id}, {"when", "asked"}})));
    TRY(till.call("report_kot_print", {{"kotId", kot_id}, {"claim", slip["claim"]}, {"unprinted", nullptr}}));
    const double print_ms = ms_since(start);

    double bare_ms = 0;
    {
      auto locked = till.state().lock();
      start = Clock::now();
      TRY(bare_kot_transaction(locked.db(), for_bare));
      bare_ms = ms_since(start);
    }
    if (run >= kWarmUp) {
      kot.samples.push_back(kot_ms);
      bare.samples.push_back(bare_ms);
      print.samples.push_back(print_ms);
    }
  }
  fmt::print("send_kot / bare transaction, {}: {:.2f}x (medians)\n", label, median(kot.samples) / median(bare.samples));
  rows.push_back(std::move(kot));
  rows.push_back(std::move(bare));
  rows.push_back(std::move(print));
  return {};
}

// A phone's KOT as the route makes it, its wait to be printed kept in the
// same transaction, against the same KOT without it; then a window's claim
// and its report of a print, with the list of waiting tickets at its cap.
base::Status time_phone_kots(Till& till, std::string_view label, std::vector<Row>& rows) {
  std::vector<std::int64_t> waiters;
  {
    auto locked = till.state().lock();
    TRY(core::put_setting(locked.db(), "printer_type", "lan"));
    TRY(core::put_setting(locked.db(), "printer_host", "192.168.1.50"));
    for (int w = 0; w < 4; ++w) {
      TRY(db::execute(locked.db(), "INSERT INTO users (name, pin_hash, role) VALUES (?1, ?2, 'captain')",
                      fmt::format("Bench waiter {}", w), fmt::format("bench hash {}", w)));
      waiters.push_back(locked->last_insert_rowid());
    }
  }
  Row kept{fmt::format("a phone's KOT with its print kept, {}-line order, {}", kLinesPerOrder, label), {}};
  Row plain{fmt::format("the same KOT alone, {}", label), {}};
  for (int run = 0; run < kWarmUp + kKotRuns; ++run) {
    auto locked = till.state().lock();
    const std::int64_t for_kept = TRY(add_unsent_order(locked.db(), kLinesPerOrder));
    const std::int64_t for_plain = TRY(add_unsent_order(locked.db(), kLinesPerOrder));
    const std::optional<std::int64_t> waiter = waiters[static_cast<std::size_t>(run) % waiters.size()];
    auto start = Clock::now();
    TRY(orders::create_kot(locked.db(), for_kept, [&](db::Connection& conn, const orders::Kot& made) -> base::Status {
      TRY(orders::keep_phone_kot(conn, made, waiter));
      return {};
    }));
    const double kept_ms = ms_since(start);
    start = Clock::now();
    TRY(orders::create_kot(locked.db(), for_plain));
    const double plain_ms = ms_since(start);
    if (run >= kWarmUp) {
      kept.samples.push_back(kept_ms);
      plain.samples.push_back(plain_ms);
    }
  }
  fmt::print("a phone's KOT kept to print / the KOT alone, {}: {:.2f}x (medians)\n", label,
             median(kept.samples) / median(plain.samples));
  rows.push_back(std::move(kept));
  rows.push_back(std::move(plain));

  // The sends above left the list at its cap.
  Row claim{fmt::format("claim_phone_kot with {} waiting, {}", orders::kMaxPhoneKotPrints, label), {}};
  Row release{fmt::format("release_phone_kot, printed, {}", label), {}};
  for (int run = 0; run < kWarmUp + kKotRuns; ++run) {
    auto start = Clock::now();
    const nlohmann::json kot = nlohmann::json::parse(TRY(till.call("claim_phone_kot")));
    const double claim_ms = ms_since(start);
    if (kot.is_null()) return base::fail("claim_phone_kot found nothing waiting");
    start = Clock::now();
    TRY(till.call("release_phone_kot", {{"kotId", kot["kot"]["id"]}, {"claim", kot["claim"]}, {"unprinted", nullptr}}));
    const double release_ms = ms_since(start);
    if (run >= kWarmUp) {
      claim.samples.push_back(claim_ms);
      release.samples.push_back(release_ms);
    }
    // The next phone's KOT fills the list again.
    auto locked = till.state().lock();
    const std::int64_t order = TRY(add_unsent_order(locked.db(), kLinesPerOrder));
    const std::optional<std::int64_t> waiter = waiters[static_cast<std::size_t>(run) % waiters.size()];
    TRY(orders::create_kot(locked.db(), order, [&](db::Connection& conn, const orders::Kot& made) -> base::Status {
      TRY(orders::keep_phone_kot(conn, made, waiter));
      return {};
    }));
  }
  rows.push_back(std::move(claim));
  rows.push_back(std::move(release));

  // KOT printing switched off with the list at its cap: the next look sends
  // every waiting ticket to the alerts, once. The cashier has dealt with the
  // alerts before each run, and the phones fill the list again after it.
  Row stopped{fmt::format("claim_phone_kot with {} waiting, KOT printing just switched off (all to the alerts), {}",
                          orders::kMaxPhoneKotPrints, label),
              {}};
  for (int run = 0; run < kWarmUp + kStoppedRuns; ++run) {
    {
      auto locked = till.state().lock();
      TRY(locked->exec("DELETE FROM unprinted_jobs"));
      TRY(core::put_setting(locked.db(), "print_kot", "0"));
    }
    const auto start = Clock::now();
    if (TRY(till.call("claim_phone_kot")) != "null") return base::fail("claim_phone_kot printed with printing off");
    const double stopped_ms = ms_since(start);
    if (run >= kWarmUp) stopped.samples.push_back(stopped_ms);
    auto locked = till.state().lock();
    if (TRY(db::query_int64(locked.db(), "SELECT COUNT(*) FROM unprinted_jobs")) != orders::kMaxPhoneKotPrints) {
      return base::fail("the waiting tickets did not all go to the alerts");
    }
    TRY(core::put_setting(locked.db(), "print_kot", "1"));
    for (std::int64_t sent = 0; sent < orders::kMaxPhoneKotPrints; ++sent) {
      const std::int64_t order = TRY(add_unsent_order(locked.db(), kLinesPerOrder));
      const std::optional<std::int64_t> waiter = waiters[static_cast<std::size_t>(sent) % waiters.size()];
      TRY(orders::create_kot(locked.db(), order, [&](db::Connection& conn, const orders::Kot& made) -> base::Status {
        TRY(orders::keep_phone_kot(conn, made, waiter));
        return {};
      }));
    }
  }
  rows.push_back(std::move(stopped));

  // Every counter window looks every 30 seconds: mostly nothing waits.
  for (;;) {
    const nlohmann::json kot = nlohmann::json::parse(TRY(till.call("claim_phone_kot")));
    if (kot.is_null()) break;
    TRY(till.call("release_phone_kot", {{"kotId", kot["kot"]["id"]}, {"claim", kot["claim"]}, {"unprinted", nullptr}}));
  }
  Row look{fmt::format("claim_phone_kot with none waiting, {}", label), {}};
  for (int run = 0; run < kWarmUp + kKotRuns; ++run) {
    const auto start = Clock::now();
    if (TRY(till.call("claim_phone_kot")) != "null") return base::fail("claim_phone_kot found a ticket");
    if (run >= kWarmUp) look.samples.push_back(ms_since(start));
  }
  rows.push_back(std::move(look));
  return {};
}

base::Status time_lists(Till& till, std::string_view label, std::vector<Row>& rows) {
  for (const char* command : {"running_orders", "table_status"}) {
    Row row{fmt::format("{}, {} open tables, {}", command, kOpenTables, label), {}};
    for (int run = 0; run < kWarmUp + kListRuns; ++run) {
      const auto start = Clock::now();
      TRY(till.call(command));
      const double elapsed = ms_since(start);
      if (run >= kWarmUp) row.samples.push_back(elapsed);
    }
    rows.push_back(std::move(row));
  }
  return {};
}

base::Status run_bench() {
  std::vector<Row> rows;
  {
    TempDir scratch;
    auto till = TRY(open_till(scratch / "lumvaro.db"));
    TRY(time_kots(*till, "empty database", rows));
  }
  {
    TempDir scratch;
    auto till = TRY(open_till(scratch / "lumvaro.db"));
    {
      auto locked = till->state().lock();
      TRY(open_tables(locked.db(), kOpenTables));
    }
    TRY(time_lists(*till, "no history", rows));
    {
      auto locked = till->state().lock();
      // Ends two days ago, so today's numbering and lists start empty.
      TRY(bench::seed_history(locked.db(), {kPastOrders, std::chrono::minutes(5), std::time(nullptr) - 2 * 86400}));
    }
    const auto history = fmt::format("{} past orders", kPastOrders);
    TRY(time_lists(*till, history, rows));
    TRY(time_kots(*till, history, rows));
    TRY(time_phone_kots(*till, history, rows));
  }
  {
    TempDir scratch;
    auto till = TRY(open_till(scratch / "lumvaro.db"));
    {
      auto locked = till->state().lock();
      // All sent this second: the whole rush falls on today.
      TRY(bench::seed_history(locked.db(), {kTodaysKots, std::chrono::minutes(0), std::time(nullptr)}));
    }
    TRY(time_kots(*till, fmt::format("{} KOTs today", kTodaysKots), rows));
    TRY(time_phone_kots(*till, fmt::format("{} KOTs today", kTodaysKots), rows));
  }
  print_table(rows);
  return {};
}

}  // namespace

int main() { return bench::exit_code("kot", run_bench()); }
