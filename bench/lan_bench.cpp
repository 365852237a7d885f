// Throughput and tail latency of the restaurant-network service with a dinner
// rush of phones: 20 clients on kept-alive connections over loopback, each
// with the key a phone keeps once it signed in, each case against the same
// running server, beside a built-in file as the baseline that touches no
// database.
//
// Usage: build/lumvaro_lan_bench [--requests-per-client N]

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "bench_support.h"
#include "core/app_state.h"
#include "core/migrate.h"
#include "core/pin.h"
#include "headless_app.h"
#include "lan/pin_auth.h"
#include "lan/server.h"
#include "host/app.h"
#include "temp_dir.h"

namespace {

using bench::Clock;
using bench::percentile;
using testing_support::HttpConnection;
using testing_support::HttpHeaders;

constexpr int kClients = 20;
constexpr const char* kPin = "2468";

struct Case {
  std::string name;
  std::string method;
  std::string target;
  HttpHeaders headers;
  std::string body;
  int want_status = 200;
};

struct Outcome {
  std::vector<double> latencies_ms;
  double seconds = 0;
  int failures = 0;
};

Outcome run_case(std::uint16_t port, const Case& c, int per_client) {
  std::vector<std::vector<double>> samples(kClients);
  std::vector<int> failures(kClients, 0);
  std::vector<std::thread> clients;
  const auto started = Clock::now();
  for (int i = 0; i < kClients; ++i) {
    clients.emplace_back([&, i] {
      HttpConnection phone(port, std::chrono::seconds(30));
      samples[i].reserve(per_client);
      for (int n = 0; n < per_client; ++n) {
        const auto sent = Clock::now();
        auto res = phone.request(c.method, c.target, c.headers, c.body);
        samples[i].push_back(std::chrono::duration<double, std::milli>(Clock::now() - sent).count());
        if (res.status != c.want_status) ++failures[i];
      }
    });
  }
  for (auto& client : clients) client.join();
  Outcome out;
  out.seconds = std::chrono::duration<double>(Clock::now() - started).count();
  for (int i = 0; i < kClients; ++i) {
    out.latencies_ms.insert(out.latencies_ms.end(), samples[i].begin(), samples[i].end());
    out.failures += failures[i];
  }
  std::sort(out.latencies_ms.begin(), out.latencies_ms.end());
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  const int per_client = bench::count_flag(argc, argv, "--requests-per-client", 200);

  testing_support::TempDir dir;
  auto conn = db::Connection::open(dir / "lumvaro.db");
  if (!conn) return fmt::print(stderr, "{}\n", conn.error()), 1;
  // The program's own durability settings: every saved order is on disk.
  if (auto ok = conn->exec("PRAGMA journal_mode = WAL; PRAGMA synchronous = FULL; PRAGMA foreign_keys = ON;"); !ok) {
    return fmt::print(stderr, "{}\n", ok.error()), 1;
  }
  if (auto ok = core::migrate_db(*conn); !ok) return fmt::print(stderr, "{}\n", ok.error()), 1;
  if (auto ok = db::execute(*conn, "INSERT INTO users (name, pin_hash, role) VALUES ('Bench', ?1, 'captain')",
                            core::hash_pin(kPin));
      !ok) {
    return fmt::print(stderr, "{}\n", ok.error()), 1;
  }
  // A floor with some life on it: every third table has a running order.
  if (auto ok = conn->exec("INSERT INTO orders (order_type, table_id, status, total) "
                           "SELECT 'dine_in', id, 'running', 52500 FROM dining_tables WHERE id % 3 = 0");
      !ok) {
    return fmt::print(stderr, "{}\n", ok.error()), 1;
  }

  // A phone names dishes on the menu: the service prices them from it.
  const auto paneer = db::query_int64(*conn, "SELECT id FROM items WHERE name = 'Paneer Tikka' ORDER BY id LIMIT 1");
  const auto naan = db::query_int64(*conn, "SELECT id FROM items WHERE name = 'Butter Naan' ORDER BY id LIMIT 1");
  if (!paneer || !naan) return fmt::print(stderr, "the sample menu is missing\n"), 1;
  // A phone takes dine-in orders at a table, and a table holds one open
  // order: the clients add to the first running one.
  const auto running = db::query_int64(*conn, "SELECT MIN(id) FROM orders WHERE status = 'running'");
  const auto table = db::query_int64(*conn, "SELECT MIN(table_id) FROM orders WHERE status = 'running'");
  if (!running || !table) return fmt::print(stderr, "the running orders are missing\n"), 1;

  auto app = host::make_app("com.lumvaro.lan-bench");
  app.manage(std::make_shared<core::AppState>(std::move(*conn)));
  lan::Network network;
  auto port = lan::start_lan_server(app, 0, network);
  if (!port) return fmt::print(stderr, "cannot start the service: {}\n", port.error()), 1;

  // The phones have signed in before, as at a dinner rush: each sends the
  // key its browser keeps with its PIN.
  std::string key;
  {
    HttpConnection phone(*port, std::chrono::seconds(30));
    const auto signed_in = phone.request("GET", "/api/me", {{"x-pin", kPin}});
    const std::string given = signed_in.header("set-cookie");
    if (signed_in.status != 200 || !given.starts_with("lumvaro_device=")) {
      return fmt::print(stderr, "the phone was not given its key: {} {}\n", signed_in.status, given), 1;
    }
    key = given.substr(0, given.find(';'));
  }
  const HttpHeaders pin{{"x-pin", kPin}, {"cookie", key}};
  const HttpHeaders json_pin{{"x-pin", kPin}, {"content-type", "application/json"}, {"cookie", key}};
  const std::string order =
      fmt::format(R"({{"id":{},"orderType":"dine_in","tableId":{},"items":[)"
                  R"({{"itemId":{},"name":"Paneer Tikka","price":26000,"taxRate":5.0,"qty":2}},)"
                  R"({{"itemId":{},"name":"Butter Naan","price":6000,"taxRate":5.0,"qty":4,"note":"less butter"}}]}})",
                  *running, *table, *paneer, *naan);
  const std::vector<Case> cases = {
      {"GET /icon-180.png (built-in file, baseline)", "GET", "/icon-180.png", {{"cookie", key}}, ""},
      {"GET /api/tables", "GET", "/api/tables", pin, ""},
      {"POST /api/order (a running order, 2 lines)", "POST", "/api/order", json_pin, order},
  };

  fmt::print("{} clients x {} requests each, kept-alive connections on 127.0.0.1\n", kClients, per_client);
  fmt::print("{:<48} {:>8} {:>10} {:>9} {:>9} {:>9} {:>6}\n", "case", "requests", "req/s", "p50 ms", "p99 ms", "max ms",
             "fails");
  for (const auto& c : cases) {
    run_case(*port, c, std::max(1, per_client / 10));  // warm-up
    const Outcome out = run_case(*port, c, per_client);
    const auto n = out.latencies_ms.size();
    fmt::print("{:<48} {:>8} {:>10.0f} {:>9.2f} {:>9.2f} {:>9.2f} {:>6}\n", c.name, n,
               static_cast<double>(n) / out.seconds, percentile(out.latencies_ms, 50), percentile(out.latencies_ms, 99),
               out.latencies_ms.back(), out.failures);
  }
  app.runtime().stop();
  return 0;
}
