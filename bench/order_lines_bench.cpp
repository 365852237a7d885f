// What an order of the most lines an order may hold costs where the lock is
// shared: a phone's save of a new order at the limit and of one it saves
// again, and how long the counter's `get_settings` waits while four phones
// keep saving such orders again; beside it the same call with the phones
// idle, and while four phones send an order far past the limit, which the
// service refuses. The phones speak to the real restaurant-network service on
// loopback; the counter calls through the real command table.
//
// Usage: build/lumvaro_order_lines_bench [--saves N] [--seconds N]

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "bench_support.h"
#include "core/pin.h"
#include "core/settings_commands.h"
#include "core/stored_values.h"
#include "headless_app.h"
#include "lan/pin_auth.h"
#include "lan/server.h"
#include "orders/order_commands.h"
#include "temp_dir.h"
#include "till.h"

namespace {

using bench::Clock;
using bench::ms_since;
using bench::Row;
using nlohmann::json;
using testing_support::HttpConnection;

constexpr const char* kPhonePin = "2468";
constexpr int kPhones = 4;
// About the body the phone sent that held the counter: 818 KB of dishes.
constexpr std::int64_t kFarPastTheLimit = 14'600;

const testing_support::HttpHeaders kJsonPin{{"x-pin", kPhonePin}, {"content-type", "application/json"}};

// A new order of `lines` dishes at `table`, as a phone sends it.
std::string new_order(std::int64_t table, std::int64_t item, std::int64_t lines, std::int64_t qty) {
  json items = json::array();
  for (std::int64_t i = 0; i < lines; ++i) {
    items.push_back({{"itemId", item}, {"name", "P"}, {"price", 0}, {"taxRate", 0}, {"qty", qty}});
  }
  return json{{"orderType", "dine_in"}, {"tableId", table}, {"items", items}}.dump();
}

// The stored order sent back as it stands, as a phone saves it again.
std::string again(const json& stored) {
  return json{{"id", stored["id"]},
              {"revision", stored["revision"]},
              {"orderType", stored["orderType"]},
              {"tableId", stored["tableId"]},
              {"items", stored["items"]}}
      .dump();
}

base::Result<json> post(HttpConnection& phone, const std::string& body, int want) {
  auto res = phone.request("POST", "/api/order", kJsonPin, body);
  if (res.status != want) return base::fail(fmt::format("a phone's order: {} {}", res.status, res.body.substr(0, 200)));
  return want == 200 ? json::parse(res.body) : json(res.body);
}

// The counter's `get_settings`, called every 20 ms for `seconds` while
// `meanwhile` runs on threads of its own until told to stop.
base::Result<Row> counter_while(bench::Till& till, const std::string& name, int seconds,
                                const std::function<void(std::atomic<bool>&)>& meanwhile) {
  std::atomic<bool> stop{false};
  std::thread others([&] { meanwhile(stop); });
  Row row{name, {}};
  base::Status failed;
  const auto until = Clock::now() + std::chrono::seconds(seconds);
  while (Clock::now() < until) {
    const auto start = Clock::now();
    auto answer = till.call("get_settings");
    row.samples.push_back(ms_since(start));
    if (!answer) {
      failed = base::fail(answer.error().text);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  stop = true;
  others.join();
  TRY(failed);
  return row;
}

base::Status run(int saves, int seconds) {
  testing_support::TempDir dir;
  auto till = TRY(bench::Till::open(dir / "lumvaro.db", "com.lumvaro.order-lines-bench",
                                    {core::settings_commands, orders::order_commands}));
  std::vector<std::int64_t> tables;
  std::int64_t item = 0;
  {
    auto locked = till->state().lock();
    TRY(db::execute(*locked, "INSERT INTO users (name, pin_hash, role) VALUES ('Phone', ?1, 'captain')",
                    core::hash_pin(kPhonePin)));
    item = TRY(db::query_int64(*locked, "SELECT id FROM items WHERE name = 'Paneer Tikka' ORDER BY id LIMIT 1"));
    auto stmt = TRY(locked->prepare("SELECT id FROM dining_tables ORDER BY id"));
    while (TRY(stmt.step())) tables.push_back(TRY(stmt.get_int64(0)));
  }
  if (tables.size() < kPhones + 1) return base::fail("the sample floor has too few tables");
  lan::Network network;
  const std::uint16_t port = TRY(lan::start_lan_server(till->app(), 0, network));
  const std::int64_t most = core::kMaxOrderLines;

  std::vector<Row> rows;
  HttpConnection phone(port, std::chrono::seconds(60));
  {
    // A new order each time, on a table freed again after it.
    Row row{fmt::format("phone: a new order of {} lines", most), {}};
    const std::string body = new_order(tables[0], item, most, 2);
    for (int i = 0; i < saves; ++i) {
      const auto start = Clock::now();
      const json saved = TRY(post(phone, body, 200));
      row.samples.push_back(ms_since(start));
      auto locked = till->state().lock();
      TRY(db::execute(*locked, "UPDATE orders SET status = 'cancelled' WHERE id = ?1",
                      saved["id"].get<std::int64_t>()));
    }
    rows.push_back(std::move(row));
  }
  {
    Row row{fmt::format("phone: its order of {} lines saved again", most), {}};
    json stored = TRY(post(phone, new_order(tables[0], item, most, 2), 200));
    for (int i = 0; i < saves; ++i) {
      const auto start = Clock::now();
      stored = TRY(post(phone, again(stored), 200));
      row.samples.push_back(ms_since(start));
    }
    rows.push_back(std::move(row));
  }
  const std::string far = new_order(tables[0], item, kFarPastTheLimit, 9'999);
  {
    Row row{fmt::format("phone: a new order of {} lines ({} KB), refused", kFarPastTheLimit, far.size() / 1000), {}};
    for (int i = 0; i < saves; ++i) {
      const auto start = Clock::now();
      TRY(post(phone, far, 400));
      row.samples.push_back(ms_since(start));
    }
    rows.push_back(std::move(row));
  }

  rows.push_back(TRY(counter_while(*till, "counter: get_settings, phones idle", seconds, [](std::atomic<bool>&) {})));

  // Each phone its own table and its own order at the limit, saved again and again.
  std::vector<json> orders;
  for (int p = 0; p < kPhones; ++p) orders.push_back(TRY(post(phone, new_order(tables[p + 1], item, most, 2), 200)));
  std::atomic<int> phone_saves{0};
  std::atomic<int> phone_failures{0};
  std::mutex mutex;
  std::vector<double> phone_times;
  const auto phones = [&](const std::function<std::string(int, json&)>& body, int want) {
    return [&, body, want](std::atomic<bool>& stop) {
      std::vector<std::thread> threads;
      for (int p = 0; p < kPhones; ++p) {
        threads.emplace_back([&, p] {
          HttpConnection mine(port, std::chrono::seconds(60));
          json& stored = orders[p];
          std::vector<double> times;
          while (!stop) {
            const auto start = Clock::now();
            auto answer = post(mine, body(p, stored), want);
            times.push_back(ms_since(start));
            if (!answer) {
              ++phone_failures;
              continue;
            }
            if (want == 200) stored = *answer;
            ++phone_saves;
          }
          std::lock_guard lock(mutex);
          phone_times.insert(phone_times.end(), times.begin(), times.end());
        });
      }
      for (auto& thread : threads) thread.join();
    };
  };
  const auto phones_row = [&](std::string name) {
    Row row{std::move(name), phone_times};
    phone_times.clear();
    return row;
  };

  rows.push_back(
      TRY(counter_while(*till, fmt::format("counter: get_settings, {} phones saving {} lines again", kPhones, most),
                        seconds, phones([](int, json& stored) { return again(stored); }, 200))));
  rows.push_back(phones_row(fmt::format("  those phones' saves of {} lines", most)));
  rows.push_back(TRY(
      counter_while(*till, fmt::format("counter: get_settings, {} phones sending {} lines", kPhones, kFarPastTheLimit),
                    seconds, phones([&](int, json&) { return far; }, 400))));
  rows.push_back(phones_row(fmt::format("  those phones' refused orders of {} lines", kFarPastTheLimit)));

  bench::print_table(rows);
  fmt::print("phone requests answered as expected: {}, otherwise: {}\n", phone_saves.load(), phone_failures.load());
  till->app().runtime().stop();
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  const int saves = bench::count_flag(argc, argv, "--saves", 20);
  const int seconds = bench::count_flag(argc, argv, "--seconds", 10);
  return bench::exit_code("order lines", run(saves, seconds));
}
