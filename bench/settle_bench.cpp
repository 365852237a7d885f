// How long settling a bill takes, compared in the same run with the least any
// program could do: a bare SQLite transaction writing the same rows (two
// payments, the bill number and its counter, the paid status, one stock move
// and one stock change per stock item used, the deducted mark). Both run on
// the till's own settings (WAL, synchronous = FULL: each commit waits for the
// disk).
//
// The bill is a takeaway order of twelve lines, each dish with a recipe of two
// stock items, paid half in cash and half by card. Orders are saved before the
// clock starts; only the settlement is timed. The settlement is called in
// process (the same `settle_order` the page's command runs), so the numbers
// are the database work alone.
//
// Usage: build/lumvaro_settle_bench [--settles N]

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "bench_support.h"
#include "core/app_state.h"
#include "core/db.h"
#include "core/migrate.h"
#include "orders/order_records.h"
#include "orders/save.h"
#include "orders/settle.h"
#include "temp_dir.h"

namespace {

using bench::Clock;
using bench::median;
using bench::ms_since;
using bench::percentile;
using bench::print_table;
using bench::Row;

constexpr int kLinesPerOrder = 12;
constexpr int kStockItems = 6;

// A database as the till opens it, with twelve dishes whose recipes use two
// of six stock items each; answers the dishes' item ids.
base::Result<std::vector<std::int64_t>> prepare_menu(db::Connection& conn) {
  TRY(conn.exec("PRAGMA journal_mode = WAL; PRAGMA synchronous = FULL; PRAGMA foreign_keys = ON;"));
  TRY(core::migrate_db(conn));
  auto tx = TRY(db::Transaction::begin(conn));
  TRY(db::execute(conn, "INSERT INTO categories (name, sort) VALUES ('Bench', 99)"));
  const std::int64_t category = conn.last_insert_rowid();
  std::vector<std::int64_t> stock;
  for (int s = 0; s < kStockItems; ++s) {
    TRY(db::execute(conn, "INSERT INTO stock_items (name, qty) VALUES (?1, 1000000.0)", fmt::format("Stock {}", s)));
    stock.push_back(conn.last_insert_rowid());
  }
  std::vector<std::int64_t> items;
  for (int i = 0; i < kLinesPerOrder; ++i) {
    TRY(db::execute(conn, "INSERT INTO items (category_id, name, price) VALUES (?1, ?2, ?3)", category,
                    fmt::format("Dish {}", i + 1), static_cast<std::int64_t>(10'000 + i * 1'000)));
    const std::int64_t item = conn.last_insert_rowid();
    items.push_back(item);
    for (int k = 0; k < 2; ++k) {
      TRY(db::execute(conn, "INSERT INTO recipes (item_id, stock_item_id, qty) VALUES (?1, ?2, ?3)", item,
                      stock[static_cast<std::size_t>((i + k) % kStockItems)], 0.125 * (k + 1)));
    }
  }
  TRY(tx.commit());
  return items;
}

orders::OrderInput twelve_line_order(const std::vector<std::int64_t>& items) {
  orders::OrderInput in;
  in.order_type = "takeaway";
  in.customer_name = "Asha";
  for (int i = 0; i < kLinesPerOrder; ++i) {
    orders::OrderItem line;
    line.item_id = items[static_cast<std::size_t>(i)];
    line.name = fmt::format("Dish {}", i + 1);
    line.price = 10'000 + i * 1'000;
    line.tax_rate = i % 3 == 0 ? 18 : 5;
    line.qty = 1 + i % 3;
    in.items.push_back(std::move(line));
  }
  return in;
}

// Saved orders waiting to be settled, with their totals.
struct OpenOrder {
  std::int64_t id = 0;
  std::int64_t total = 0;
};

base::Result<std::vector<OpenOrder>> open_orders(core::AppState& state, const orders::OrderInput& input, int count) {
  auto locked = state.lock();
  std::vector<OpenOrder> out;
  for (int i = 0; i < count; ++i) {
    const auto order = TRY(orders::upsert_order(locked.db(), input));
    out.push_back({order.id, order.total});
  }
  return out;
}

std::vector<orders::Payment> two_payments(std::int64_t total) {
  return {{"cash", total / 2}, {"card", total - total / 2}};
}

// The floor: the same rows written with no checks and no reads beyond the
// stock use, in one transaction.
base::Status bare_settle(db::Connection& conn, const OpenOrder& order, std::int64_t seq) {
  auto tx = TRY(db::Transaction::begin(conn));
  TRY(db::execute(conn, "DELETE FROM payments WHERE order_id = ?1", order.id));
  for (const auto& p : two_payments(order.total)) {
    TRY(db::execute(conn, "INSERT INTO payments (order_id, mode, amount) VALUES (?1, ?2, ?3)", order.id, p.mode,
                    p.amount));
  }
  TRY(db::execute(conn,
                  "INSERT INTO settings (key, value) VALUES ('bill_seq', ?1) "
                  "ON CONFLICT(key) DO UPDATE SET value = excluded.value",
                  std::to_string(seq)));
  TRY(db::execute(conn,
                  "UPDATE orders SET bill_no = ?1, billed_at = datetime('now','localtime'), status = 'paid', "
                  "payment_mode = 'part', settled_at = datetime('now','localtime') WHERE id = ?2",
                  fmt::format("BARE{:06}", seq), order.id));
  struct Use {
    std::int64_t stock_item_id;
    double qty;
  };
  std::vector<Use> uses;
  {
    auto stmt = TRY(conn.prepare(
        "SELECT r.stock_item_id, SUM(oi.qty * r.qty) FROM order_items oi JOIN recipes r ON r.item_id = oi.item_id "
        "WHERE oi.order_id = ?1 GROUP BY r.stock_item_id ORDER BY r.stock_item_id"));
    TRY(stmt.bind_all(order.id));
    while (TRY(stmt.step())) uses.push_back({TRY(stmt.get_int64(0)), TRY(stmt.get_double(1))});
  }
  for (const auto& use : uses) {
    TRY(db::execute(conn, "INSERT INTO stock_moves (stock_item_id, qty, reason, ref_id) VALUES (?1, ?2, 'sale', ?3)",
                    use.stock_item_id, -use.qty, order.id));
    TRY(db::execute(conn, "UPDATE stock_items SET qty = qty - ?1 WHERE id = ?2", use.qty, use.stock_item_id));
  }
  TRY(db::execute(conn, "UPDATE orders SET stock_deducted = 1 WHERE id = ?1", order.id));
  return tx.commit();
}

base::Status run(int runs) {
  testing_support::TempDir dir;
  auto conn = TRY(db::Connection::open(dir / "settle.db"));
  const auto items = TRY(prepare_menu(conn));
  core::AppState state(std::move(conn));
  const auto input = twelve_line_order(items);

  const auto to_settle = TRY(open_orders(state, input, runs));
  const auto to_bare = TRY(open_orders(state, input, runs));

  Row settle{"settle_order, 12 lines, 2 payments, stock from recipes", {}};
  for (const auto& order : to_settle) {
    const auto payments = two_payments(order.total);
    const auto start = Clock::now();
    {
      auto db = state.lock();
      TRY(orders::settle_order(*db, order.id, payments, orders::SettleKind::Paid, std::nullopt));
    }
    settle.samples.push_back(ms_since(start));
  }
  Row bare{"bare transaction, same rows", {}};
  std::int64_t seq = 0;
  for (const auto& order : to_bare) {
    const auto start = Clock::now();
    {
      auto locked = state.lock();
      TRY(bare_settle(locked.db(), order, ++seq));
    }
    bare.samples.push_back(ms_since(start));
  }
  {
    auto locked = state.lock();
    const auto moves = TRY(db::query_int64(locked.db(), "SELECT COUNT(*) FROM stock_moves WHERE reason = 'sale'"));
    fmt::print("{} settlements wrote {} stock moves\n", 2 * runs, moves);
  }
  fmt::print("settle_order takes {:.1f}x the bare transaction (medians)\n",
             median(settle.samples) / median(bare.samples));
  print_table({settle, bare});
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  return bench::exit_code("settle", run(bench::count_flag(argc, argv, "--settles", 200)));
}
