// How long the till takes to become usable, and how long one command takes,
// measured on the real program driven through its headless command bridge:
// on a fresh data directory, on 50,000 past orders, on a year of a busy
// restaurant, and on that year's first start after the upgrade that holds
// every column to its rule: with nothing to rewrite, and with one value to
// rewrite, which keeps a copy of the file first; and on the year as the
// releases that cut long phones left it, with customers their upgrade mixed
// up; and on the year with a busy evening on the floor, as this program
// leaves it and as a release from before the dishes' holdings leaves it;
// and on the year with a ticket on each bill, every ticket on paper, as this
// program leaves it, as the releases before the paper record and the one
// that began it leave it, after a release from before it ran an evening,
// and after a release before the coupon's mark printed the bills on the
// floor with a coupon.
//
// Usage: build/lumvaro_startup_bench [--binary build/lumvaro]

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "base/result.h"
#include "bench_support.h"
#include "core/db.h"
#include "core/older_release_prints.h"
#include "history.h"
#include "headless_app.h"
#include "migrated_db.h"
#include "temp_dir.h"
#include "evening_seed.h"
#include "year_seed.h"

namespace {

using bench::Clock;
using bench::ms_since;
using bench::percentile;
using bench::print_table;
using bench::Row;
using testing_support::HeadlessProcess;
using testing_support::HttpConnection;
using testing_support::TempDir;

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

base::Status check_answer(const testing_support::HttpResponse& res) {
  if (res.status != 200) return base::fail(fmt::format("get_settings answered {}: {}", res.status, res.body));
  return {};
}

// Process start to the first answered `get_settings`, then a clean stop.
base::Result<double> time_first_answer(const std::filesystem::path& binary, const std::filesystem::path& data_dir,
                                       const std::filesystem::path& scratch) {
  HeadlessProcess process;
  // A program before a change may take far longer than the till should:
  // the mend on six customers holding most bills took minutes.
  process.set_start_patience(std::chrono::seconds(600));
  const auto start = Clock::now();
  TRY(process.start(binary, data_dir, scratch_env(scratch)));
  TRY(check_answer(process.call("get_settings")));
  const double elapsed = ms_since(start);
  if (const int code = process.terminate(); code != 0) {
    return base::fail(fmt::format("the program ended with {}: {}", code, process.stderr_text()));
  }
  return elapsed;
}

// What a release from before the holdings leaves on the busy evening: each
// running bill sent one more of its last dish, and every third took one of
// its first back, writing the tickets and the lines' sent counts as this
// program does, and no holding. Answers how many tickets it wrote.
base::Result<std::int64_t> as_older_release_ran_the_evening(db::Connection& conn) {
  std::vector<std::int64_t> bills;
  {
    auto stmt = TRY(conn.prepare(
        "SELECT id FROM orders WHERE status = 'running' AND created_at >= datetime('now','localtime','-1 day') "
        "ORDER BY id"));
    while (TRY(stmt.step())) bills.push_back(TRY(stmt.get_int64(0)));
  }
  std::int64_t tickets = 0;
  const auto send = [&](std::int64_t bill, std::string_view line_sql, std::int64_t qty) -> base::Status {
    const auto line = TRY(db::query_optional_int64(conn, line_sql, bill));
    if (!line) return {};
    TRY(db::execute(conn,
                    "INSERT INTO kots (order_id, kot_no) VALUES (?1, (SELECT COALESCE(MAX(kot_no), 0) + 1 FROM kots))",
                    bill));
    TRY(db::execute(conn,
                    "INSERT INTO kot_items (kot_id, name, qty, note) SELECT ?1, name, ?3, note FROM order_items "
                    "WHERE id = ?2",
                    conn.last_insert_rowid(), *line, qty));
    TRY(db::execute(conn, "UPDATE order_items SET qty = qty + ?2, kot_qty = kot_qty + ?2 WHERE id = ?1", *line, qty));
    ++tickets;
    return {};
  };
  TRY(conn.exec("BEGIN"));
  for (std::size_t b = 0; b < bills.size(); ++b) {
    TRY(send(bills[b], "SELECT MAX(id) FROM order_items WHERE order_id = ?1 HAVING COUNT(*) > 0", 1));
    if (b % 3 == 0) {
      TRY(send(bills[b], "SELECT MIN(id) FROM order_items WHERE order_id = ?1 AND kot_qty > 1 HAVING COUNT(*) > 0",
               -1));
    }
  }
  TRY(conn.exec("COMMIT"));
  return tickets;
}

// The copy the upgrade that cut long phones kept, as its audit lines name it.
constexpr const char* kMixingCopy = "lumvaro-before-upgrade-20261216-101500.db";

// The year as the releases that cut long phones left it, with 3,600
// customers (2 to 3,601) mixed up, each with another (10,003 to 13,602): his
// phone was the rule's 50 characters, hers longer and the same in those;
// that upgrade cut hers to 46 with " (2)" and her bills' to his. Every bill
// of a known customer earned points, and every second bill of hers was saved
// on those releases, filed under him with its points. That upgrade's audit
// lines name each phone it cut and its copy.
base::Status mix_up_many_customers(db::Connection& conn) {
  return conn.exec(
      "PRAGMA user_version = 6;"
      "BEGIN;"
      "UPDATE customers SET phone = substr(phone || ' / alternate number of the family, evening orders', 1, 50) "
      "WHERE id BETWEEN 10003 AND 13602;"
      "UPDATE orders SET customer_name = (SELECT name FROM customers c WHERE c.id = orders.customer_id), "
      "customer_phone = (SELECT phone FROM customers c WHERE c.id = orders.customer_id) "
      "WHERE customer_id BETWEEN 10003 AND 13602;"
      "UPDATE orders SET customer_name = (SELECT name FROM customers c WHERE c.id = orders.customer_id), "
      "customer_phone = (SELECT phone FROM customers c WHERE c.id = orders.customer_id + 10001) "
      "WHERE customer_id BETWEEN 2 AND 3601;"
      "UPDATE customers SET phone = substr((SELECT phone FROM customers c WHERE c.id = customers.id + 10001), 1, 46) "
      "|| ' (2)' WHERE id BETWEEN 2 AND 3601;"
      "INSERT INTO loyalty_moves (customer_id, order_id, points, kind, created_at) "
      "SELECT customer_id, id, total / 10000, 'earn', created_at FROM orders "
      "WHERE customer_id IS NOT NULL AND status = 'paid' AND id % 8 <> 0;"
      "INSERT INTO audit_log (action, detail) SELECT 'value_changed_to_fit', 'customers row ' || id || "
      "', column phone; the value before is in lumvaro-before-upgrade-20261216-101500.db' "
      "FROM customers WHERE id BETWEEN 2 AND 3601 ORDER BY id;"
      "INSERT INTO audit_log (action, detail) SELECT 'value_changed_to_fit', 'orders row ' || id || "
      "', column customer_phone; the value before is in lumvaro-before-upgrade-20261216-101500.db' "
      "FROM orders WHERE customer_id BETWEEN 2 AND 3601 ORDER BY id;"
      "UPDATE loyalty_moves SET customer_id = customer_id + 10001 "
      "WHERE customer_id BETWEEN 2 AND 3601 AND order_id % 4 = 0;"
      "UPDATE orders SET customer_id = customer_id + 10001 WHERE customer_id BETWEEN 2 AND 3601 AND id % 4 = 0;"
      "COMMIT;");
}

// The copy that upgrade kept of the same year: each of those customers with
// her phone as it was, past the rule, and her bills with it.
base::Status as_kept_before_the_cut(db::Connection& conn) {
  return conn.exec(
      "BEGIN;"
      "UPDATE customers SET phone = substr(phone || ' / alternate number of the family, evening orders', 1, 50) "
      "WHERE id BETWEEN 10003 AND 13602;"
      "UPDATE customers SET phone = (SELECT phone FROM customers c WHERE c.id = customers.id + 10001) || ' (mobile)' "
      "WHERE id BETWEEN 2 AND 3601;"
      "UPDATE orders SET customer_name = (SELECT name FROM customers c WHERE c.id = orders.customer_id), "
      "customer_phone = (SELECT phone FROM customers c WHERE c.id = orders.customer_id) "
      "WHERE customer_id BETWEEN 2 AND 3601 OR customer_id BETWEEN 10003 AND 13602;"
      "COMMIT;");
}

// The year with six customers holding most of its bills, as a real file
// of those releases: 2, 3 and 4, whose phones ran past the rule, have
// about 9,000 of them, and 10,003, 10,004 and 10,005, whose phones theirs
// met once cut, about 51,000; every bill of theirs earned points, and no
// one else's is a known customer's. Each mend of a bill then finds its
// points among the tens of thousands of one customer's.
constexpr const char* kSixCustomersSql =
    "DELETE FROM loyalty_moves;"
    "UPDATE orders SET customer_id = NULL WHERE customer_id IS NOT NULL;"
    "UPDATE orders SET customer_id = CASE WHEN id % 100 < 9 THEN 2 + (id / 100) % 3 ELSE 10003 + id % 3 END "
    "WHERE id % 100 < 60;"
    "DELETE FROM customers WHERE id NOT IN (2, 3, 4, 10003, 10004, 10005);"
    "UPDATE customers SET phone = substr(phone || ' / alternate number of the family, evening orders', 1, 50) "
    "WHERE id BETWEEN 10003 AND 10005;";

// That year as the releases that cut long phones left it: her phone cut to
// 46 characters with " (2)", her bills' to his, and every second bill of
// hers saved on those releases, filed under him with its points. That
// upgrade's audit lines name each phone it cut and its copy.
base::Status mix_up_six_customers(db::Connection& conn) {
  TRY(conn.exec("PRAGMA user_version = 6; BEGIN;"));
  TRY(conn.exec(kSixCustomersSql));
  TRY(conn.exec(
      "UPDATE orders SET customer_name = (SELECT name FROM customers c WHERE c.id = orders.customer_id), "
      "customer_phone = (SELECT phone FROM customers c WHERE c.id = orders.customer_id) "
      "WHERE customer_id BETWEEN 10003 AND 10005;"
      "UPDATE orders SET customer_name = (SELECT name FROM customers c WHERE c.id = orders.customer_id), "
      "customer_phone = (SELECT phone FROM customers c WHERE c.id = orders.customer_id + 10001) "
      "WHERE customer_id BETWEEN 2 AND 4;"
      "UPDATE customers SET phone = substr((SELECT phone FROM customers c WHERE c.id = customers.id + 10001), 1, 46) "
      "|| ' (2)' WHERE id BETWEEN 2 AND 4;"
      "INSERT INTO loyalty_moves (customer_id, order_id, points, kind, created_at) "
      "SELECT customer_id, id, total / 10000, 'earn', created_at FROM orders "
      "WHERE customer_id IS NOT NULL AND status = 'paid';"
      "INSERT INTO audit_log (action, detail) SELECT 'value_changed_to_fit', 'customers row ' || id || "
      "', column phone; the value before is in lumvaro-before-upgrade-20261216-101500.db' "
      "FROM customers WHERE id BETWEEN 2 AND 4 ORDER BY id;"
      "INSERT INTO audit_log (action, detail) SELECT 'value_changed_to_fit', 'orders row ' || id || "
      "', column customer_phone; the value before is in lumvaro-before-upgrade-20261216-101500.db' "
      "FROM orders WHERE customer_id BETWEEN 2 AND 4 ORDER BY id;"
      "UPDATE loyalty_moves SET customer_id = customer_id + 10001 "
      "WHERE customer_id BETWEEN 2 AND 4 AND order_id % 200 < 100;"
      "UPDATE orders SET customer_id = customer_id + 10001 WHERE customer_id BETWEEN 2 AND 4 AND id % 200 < 100;"));
  return conn.exec("COMMIT;");
}

// The copy that upgrade kept of that year: her phone as it was, past the
// rule, and her bills with it.
base::Status as_six_kept_before_the_cut(db::Connection& conn) {
  TRY(conn.exec("BEGIN;"));
  TRY(conn.exec(kSixCustomersSql));
  TRY(conn.exec(
      "UPDATE customers SET phone = (SELECT phone FROM customers c WHERE c.id = customers.id + 10001) || ' (mobile)' "
      "WHERE id BETWEEN 2 AND 4;"
      "UPDATE orders SET customer_name = (SELECT name FROM customers c WHERE c.id = orders.customer_id), "
      "customer_phone = (SELECT phone FROM customers c WHERE c.id = orders.customer_id) "
      "WHERE customer_id IS NOT NULL;"));
  return conn.exec("COMMIT;");
}

// As the releases before the coupon's mark print every open bill, with a
// coupon put on as it was made.
constexpr const char* kPrintedOnOlderReleaseSql =
    "UPDATE orders SET coupon_code = 'FEAST10', discount_type = 'percent', discount_value = 10, status = 'printed', "
    "print_count = print_count + 1, revision = revision + 1, bill_no = COALESCE(bill_no, 'OLD' || id), "
    "billed_at = COALESCE(billed_at, created_at) WHERE status IN ('running', 'printed')";

base::Status run_bench(const std::filesystem::path& binary) {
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
    {
      auto conn = TRY(db::Connection::open(data_dir / "lumvaro.db"));
      TRY(bench::seed_history(conn, {kSeededOrders, std::chrono::minutes(10)}));
    }
    Row seeded{fmt::format("start to first get_settings, {} orders", kSeededOrders), {}};
    for (int run = 0; run < kStartRuns; ++run) {
      seeded.samples.push_back(TRY(time_first_answer(binary, data_dir, scratch.path())));
    }
    rows.push_back(std::move(seeded));
  }

  {
    TempDir scratch;
    const auto data_dir = scratch / "data";
    TRY(time_first_answer(binary, data_dir, scratch.path()));
    {
      auto conn = TRY(db::Connection::open(data_dir / "lumvaro.db"));
      TRY(bench::seed_year(conn));
      TRY(bench::seed_year_people(conn));
      TRY(conn.checkpoint_and_close());
    }
    const std::string year =
        fmt::format("a year ({} bills, {} customers)", bench::kYearSettledOrders, bench::kYearCustomers);
    Row seeded{"start to first get_settings, " + year, {}};
    for (int run = 0; run < kStartRuns; ++run) {
      seeded.samples.push_back(TRY(time_first_answer(binary, data_dir, scratch.path())));
    }
    rows.push_back(std::move(seeded));

    // The same year as the release before the column rules left it: no rule
    // triggers, schema version 5. Its first start finds every row inside the
    // rules, rewrites none and makes the triggers, once.
    const auto before_rules = scratch / "before-rules.db";
    {
      auto conn = TRY(db::Connection::open(data_dir / "lumvaro.db"));
      testing_support::as_release_before_rules(conn);
      TRY(conn.checkpoint_and_close());
      std::filesystem::copy_file(data_dir / "lumvaro.db", before_rules);
    }
    Row upgraded{"first start after the upgrade to the rules, " + year, {}};
    for (int run = 0; run < kStartRuns; ++run) {
      const auto run_dir = scratch / fmt::format("upgrade-{}", run);
      std::filesystem::create_directories(run_dir);
      std::filesystem::copy_file(before_rules, run_dir / "lumvaro.db");
      upgraded.samples.push_back(TRY(time_first_answer(binary, run_dir, scratch.path())));
    }
    rows.push_back(std::move(upgraded));

    // The same year holding one value that release let through (an order
    // note longer than the rule): its first start keeps a copy of the file
    // beside it before it rewrites that row, and the backup thread then moves
    // the copy into the backup folder.
    const auto outside_rules = scratch / "outside-rules.db";
    std::filesystem::copy_file(before_rules, outside_rules);
    {
      auto conn = TRY(db::Connection::open(outside_rules));
      TRY(conn.exec("UPDATE orders SET note = printf('%.*c', 820, 'n') WHERE id = (SELECT MAX(id) FROM orders)"));
      TRY(conn.checkpoint_and_close());
    }
    Row copied{"the same, one value to rewrite (a copy kept first), " + year, {}};
    std::size_t copies = 0;
    for (int run = 0; run < kStartRuns; ++run) {
      const auto run_dir = scratch / fmt::format("copy-{}", run);
      std::filesystem::create_directories(run_dir);
      std::filesystem::copy_file(outside_rules, run_dir / "lumvaro.db");
      copied.samples.push_back(TRY(time_first_answer(binary, run_dir, scratch.path())));
      for (const auto& folder : {run_dir, run_dir / "backups"}) {
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
          if (entry.path().filename().string().starts_with("lumvaro-before-upgrade-")) ++copies;
        }
      }
    }
    // A program of the releases before keeps none.
    fmt::print("the first starts with a value to rewrite kept {} copies in {} runs\n", copies, kStartRuns);
    rows.push_back(std::move(copied));

    // The year as the releases that cut long phones left it: twenty
    // customers' phones ran past the rule and were cut to 50 characters,
    // meeting another's; each took the cut with an ending " (2)", and her
    // orders the other customer's phone. The first start gives each order
    // its own customer's phone again, once, keeping a copy of the file
    // first; the copy that upgrade kept is lost, so the mend decides from
    // the file alone. Made from the year after its first start under the
    // rules.
    const auto mixed_up = scratch / "mixed-up.db";
    {
      auto conn = TRY(db::Connection::open(scratch / "upgrade-0" / "lumvaro.db"));
      TRY(conn.exec(
          "PRAGMA user_version = 6;"
          "UPDATE customers SET phone = substr(phone || ' / alternate number of the family, evening orders', 1, 50) "
          "WHERE id BETWEEN 10002 AND 10021;"
          "UPDATE orders SET customer_phone = (SELECT phone FROM customers WHERE id = orders.customer_id + 10000) "
          "WHERE customer_id BETWEEN 2 AND 21;"
          "UPDATE customers SET phone = substr((SELECT phone FROM customers c WHERE c.id = customers.id + 10000), 1, "
          "46) || ' (2)' WHERE id BETWEEN 2 AND 21;"
          "INSERT INTO audit_log (action, detail) VALUES ('value_changed_to_fit', "
          "'customers row 2, column phone; the value before is in lumvaro-before-upgrade-20261216-101500.db');"));
      const auto mixed = TRY(db::query_int64(conn, "SELECT COUNT(*) FROM orders WHERE customer_id BETWEEN 2 AND 21"));
      fmt::print("the year as those releases left it: {} orders under 20 mixed-up customers\n", mixed);
      TRY(conn.checkpoint_and_close());
    }
    std::filesystem::copy_file(scratch / "upgrade-0" / "lumvaro.db", mixed_up);
    Row mended{"first start on the year as the releases that cut long phones left it, 20 customers mixed up", {}};
    for (int run = 0; run < kStartRuns; ++run) {
      const auto run_dir = scratch / fmt::format("mend-{}", run);
      std::filesystem::create_directories(run_dir);
      std::filesystem::copy_file(mixed_up, run_dir / "lumvaro.db");
      mended.samples.push_back(TRY(time_first_answer(binary, run_dir, scratch.path())));
    }
    rows.push_back(std::move(mended));

    // The same year with thousands of its customers mixed up, points earned
    // on every bill: 3,600 customers' phones ran past the rule, each meeting
    // another's once cut, and every second bill of hers was saved on those
    // releases and filed under him with its points. The first start mends
    // about 9,000 orders before the till opens, with that upgrade's copy
    // lost, and with it beside the database. Made from a run of the year's
    // first start under the rules that the case above left alone.
    const auto many_mixed = scratch / "many-mixed-up.db";
    std::filesystem::copy_file(scratch / "upgrade-1" / "lumvaro.db", many_mixed);
    std::int64_t to_mend = 0;
    {
      auto conn = TRY(db::Connection::open(many_mixed));
      TRY(mix_up_many_customers(conn));
      to_mend = TRY(db::query_int64(conn,
                                    "SELECT COUNT(*) FROM orders WHERE customer_id BETWEEN 2 AND 3601"
                                    " OR (customer_id BETWEEN 10003 AND 13602 AND customer_name <>"
                                    " (SELECT name FROM customers WHERE id = orders.customer_id))"));
      TRY(conn.checkpoint_and_close());
    }
    const auto kept_before_the_cut = scratch / "kept-before-the-cut.db";
    std::filesystem::copy_file(before_rules, kept_before_the_cut);
    {
      auto conn = TRY(db::Connection::open(kept_before_the_cut));
      TRY(as_kept_before_the_cut(conn));
      TRY(conn.checkpoint_and_close());
    }
    for (const bool copy_beside : {false, true}) {
      Row many{fmt::format("first start on the year with {} orders of 3,600 mixed-up customers to mend, the copy {}",
                           to_mend, copy_beside ? "beside" : "lost"),
               {}};
      std::int64_t mended_orders = 0;
      for (int run = 0; run < kStartRuns; ++run) {
        const auto run_dir = scratch / fmt::format("many-{}-{}", copy_beside ? "beside" : "lost", run);
        std::filesystem::create_directories(run_dir);
        std::filesystem::copy_file(many_mixed, run_dir / "lumvaro.db");
        if (copy_beside) std::filesystem::copy_file(kept_before_the_cut, run_dir / kMixingCopy);
        many.samples.push_back(TRY(time_first_answer(binary, run_dir, scratch.path())));
        auto conn = TRY(db::Connection::open_read_only(run_dir / "lumvaro.db"));
        mended_orders = TRY(db::query_int64(
            conn, "SELECT COUNT(*) FROM audit_log WHERE action = 'customer_mended' AND order_id IS NOT NULL"));
      }
      fmt::print("the first start with the copy {} mended {} orders\n", copy_beside ? "beside" : "lost", mended_orders);
      rows.push_back(std::move(many));
    }

    // The same year with six customers holding most of its bills, about
    // 9,000 of them to mend, that upgrade's copy beside the database. Made
    // from another run of the year's first start under the rules.
    const auto six_mixed = scratch / "six-mixed-up.db";
    std::filesystem::copy_file(scratch / "upgrade-2" / "lumvaro.db", six_mixed);
    {
      auto conn = TRY(db::Connection::open(six_mixed));
      TRY(mix_up_six_customers(conn));
      fmt::print("the year with six customers: {} orders, {} loyalty moves, {} bills of the three mixed up\n",
                 TRY(db::query_int64(conn, "SELECT COUNT(*) FROM orders")),
                 TRY(db::query_int64(conn, "SELECT COUNT(*) FROM loyalty_moves")),
                 TRY(db::query_int64(conn,
                                     "SELECT COUNT(*) FROM orders WHERE customer_id BETWEEN 2 AND 4 OR "
                                     "(customer_id BETWEEN 10003 AND 10005 AND customer_name <> "
                                     "(SELECT name FROM customers WHERE id = orders.customer_id))")));
      TRY(conn.checkpoint_and_close());
    }
    const auto six_kept = scratch / "six-kept-before-the-cut.db";
    std::filesystem::copy_file(before_rules, six_kept);
    {
      auto conn = TRY(db::Connection::open(six_kept));
      TRY(as_six_kept_before_the_cut(conn));
      TRY(conn.checkpoint_and_close());
    }
    Row six{"first start on the year with six customers holding 60% of its bills, about 9,000 to mend, the copy beside",
            {}};
    std::int64_t six_mended = 0;
    for (int run = 0; run < kStartRuns; ++run) {
      const auto run_dir = scratch / fmt::format("six-{}", run);
      std::filesystem::create_directories(run_dir);
      std::filesystem::copy_file(six_mixed, run_dir / "lumvaro.db");
      std::filesystem::copy_file(six_kept, run_dir / kMixingCopy);
      six.samples.push_back(TRY(time_first_answer(binary, run_dir, scratch.path())));
      auto conn = TRY(db::Connection::open_read_only(run_dir / "lumvaro.db"));
      six_mended = TRY(db::query_int64(
          conn, "SELECT COUNT(*) FROM audit_log WHERE action = 'customer_mended' AND order_id IS NOT NULL"));
    }
    fmt::print("the first start on the year with six customers mended {} orders\n", six_mended);
    rows.push_back(std::move(six));
  }

  {
    // A year with a busy evening on the floor: every start reconciles the
    // holdings of the last day's tickets with what their lines sent, and
    // finds them agreeing.
    TempDir scratch;
    const auto data_dir = scratch / "data";
    TRY(time_first_answer(binary, data_dir, scratch.path()));
    {
      auto conn = TRY(db::Connection::open(data_dir / "lumvaro.db"));
      TRY(bench::seed_year(conn));
      TRY(bench::seed_busy_evening(conn));
      TRY(conn.checkpoint_and_close());
    }
    const std::string evening =
        fmt::format("a year and a busy evening ({} open tickets)", bench::kBusyBills * bench::kBusyTicketsPerBill);
    Row agreeing{"start to first get_settings, " + evening + ", the dishes' holdings agreeing", {}};
    for (int run = 0; run < kStartRuns; ++run) {
      agreeing.samples.push_back(TRY(time_first_answer(binary, data_dir, scratch.path())));
    }
    rows.push_back(std::move(agreeing));

    // The same evening as the release before the holdings left it, on the
    // first start that makes them: every ticket of the last day gets its
    // holdings, once.
    const auto before_holdings = scratch / "before-holdings.db";
    std::filesystem::copy_file(data_dir / "lumvaro.db", before_holdings);
    {
      auto conn = TRY(db::Connection::open(before_holdings));
      TRY(conn.exec("DROP TABLE kot_holdings"));
      TRY(conn.checkpoint_and_close());
    }
    Row upgraded{"first start after the upgrade to the dishes' holdings, " + evening, {}};
    for (int run = 0; run < kStartRuns; ++run) {
      const auto run_dir = scratch / fmt::format("holdings-{}", run);
      std::filesystem::create_directories(run_dir);
      std::filesystem::copy_file(before_holdings, run_dir / "lumvaro.db");
      upgraded.samples.push_back(TRY(time_first_answer(binary, run_dir, scratch.path())));
    }
    rows.push_back(std::move(upgraded));

    // The same evening after a release from before the holdings ran it for
    // a while: the next start holds what that release sent and ends what it
    // took back, once.
    const auto older = scratch / "older-release.db";
    std::filesystem::copy_file(data_dir / "lumvaro.db", older);
    {
      auto conn = TRY(db::Connection::open(older));
      const std::int64_t changed = TRY(as_older_release_ran_the_evening(conn));
      fmt::print("the older release's evening: {} tickets sent without holdings\n", changed);
      TRY(conn.checkpoint_and_close());
    }
    Row reconciled{
        "first start after a release from before the holdings sent a ticket on each bill and took a dish "
        "back on every third, " +
            evening,
        {}};
    for (int run = 0; run < kStartRuns; ++run) {
      const auto run_dir = scratch / fmt::format("older-{}", run);
      std::filesystem::create_directories(run_dir);
      std::filesystem::copy_file(older, run_dir / "lumvaro.db");
      reconciled.samples.push_back(TRY(time_first_answer(binary, run_dir, scratch.path())));
    }
    rows.push_back(std::move(reconciled));
  }

  {
    // A year whose every bill sent its dishes on a ticket, and a busy
    // evening on top, every ticket on the kitchen's paper: each start reads
    // only the tickets an older release may have written since the last.
    TempDir scratch;
    const auto data_dir = scratch / "data";
    TRY(time_first_answer(binary, data_dir, scratch.path()));
    {
      auto conn = TRY(db::Connection::open(data_dir / "lumvaro.db"));
      TRY(bench::seed_year(conn));
      TRY(bench::seed_year_tickets(conn));
      TRY(bench::seed_busy_evening(conn));
      TRY(conn.exec("INSERT INTO kot_paper (kot_item_id, qty) SELECT id, qty FROM kot_items ORDER BY id"));
      fmt::print("the year with its tickets: {} tickets, {} lines\n",
                 TRY(db::query_int64(conn, "SELECT COUNT(*) FROM kots")),
                 TRY(db::query_int64(conn, "SELECT COUNT(*) FROM kot_items")));
      TRY(conn.checkpoint_and_close());
    }
    const std::string year = "a year with a ticket on each bill and a busy evening, all on paper";
    Row steady{"start to first get_settings, " + year, {}};
    for (int run = 0; run < kStartRuns; ++run) {
      steady.samples.push_back(TRY(time_first_answer(binary, data_dir, scratch.path())));
    }
    rows.push_back(std::move(steady));

    // A prepared file, started once in a fresh folder per run.
    const auto first_starts = [&](const std::string& label, const std::string& name,
                                  const std::function<base::Status(db::Connection&)>& prepare) -> base::Status {
      const auto file = scratch / (name + ".db");
      std::filesystem::copy_file(data_dir / "lumvaro.db", file);
      {
        auto conn = TRY(db::Connection::open(file));
        TRY(prepare(conn));
        TRY(conn.checkpoint_and_close());
      }
      Row row{label, {}};
      for (int run = 0; run < kStartRuns; ++run) {
        const auto run_dir = scratch / fmt::format("{}-{}", name, run);
        std::filesystem::create_directories(run_dir);
        std::filesystem::copy_file(file, run_dir / "lumvaro.db");
        row.samples.push_back(TRY(time_first_answer(binary, run_dir, scratch.path())));
        auto conn = TRY(db::Connection::open_read_only(run_dir / "lumvaro.db"));
        if (run == 0) {
          fmt::print("{}: {} lines on paper after\n", name,
                     TRY(db::query_int64(conn, "SELECT COUNT(*) FROM kot_paper")));
        }
      }
      rows.push_back(std::move(row));
      return {};
    };
    // As the release before the paper record left it: its first start takes
    // every ticket that waits for nothing to be on paper as sent, once.
    TRY(first_starts("first start after the upgrade from the release before the paper record, " + year, "before-record",
                     [](db::Connection& conn) -> base::Status {
                       testing_support::as_release_before_paper_record(conn);
                       return {};
                     }));
    // As the release that began the record left it, whose first start took
    // only the last day's tickets: once, the older ones.
    TRY(first_starts("first start on a file of the release that began the paper record, " + year, "began-record",
                     [](db::Connection& conn) -> base::Status {
                       TRY(conn.exec(
                           "DELETE FROM kot_paper WHERE kot_item_id IN (SELECT ki.id FROM kot_items ki JOIN kots k "
                           "ON k.id = ki.kot_id WHERE k.created_at < datetime('now','localtime','-1 day'))"));
                       testing_support::as_release_that_began_paper_record(conn);
                       return {};
                     }));
    // After a release from before the record ran the evening: its tickets.
    TRY(
        first_starts("first start after a release from before the paper record sent a ticket on each bill and took "
                     "a dish back on every third, " +
                         year,
                     "older-evening", [](db::Connection& conn) -> base::Status {
                       const std::int64_t changed = TRY(as_older_release_ran_the_evening(conn));
                       fmt::print("the older release's evening on the year: {} tickets\n", changed);
                       return {};
                     }));
    // A release before the coupon's mark printed every bill on the floor
    // with a coupon, as it was made: the first start after marks them, but
    // the bills split since they printed (every fifth of the busy evening's),
    // whose split each start then finds again among the orders made since.
    const std::string coupons =
        "a release before the coupon's mark printed every open bill with a coupon, the split "
        "ones before their split, " +
        year;
    TRY(first_starts("first start after " + coupons, "older-coupons", [](db::Connection& conn) -> base::Status {
      TRY(conn.exec(kPrintedOnOlderReleaseSql));
      fmt::print("older-coupons: {} bills printed with a coupon, {} of them split since\n", conn.changes(),
                 TRY(db::query_int64(conn,
                                     "SELECT COUNT(DISTINCT split_from) FROM orders s WHERE s.created_at >= "
                                     "(SELECT p.billed_at FROM orders p WHERE p.id = s.split_from AND "
                                     "p.status = 'printed')")));
      return {};
    }));
    {
      const auto run_dir = scratch / "older-coupons-steady";
      std::filesystem::create_directories(run_dir);
      std::filesystem::copy_file(scratch / "older-coupons.db", run_dir / "lumvaro.db");
      TRY(time_first_answer(binary, run_dir, scratch.path()));
      Row steady_coupons{"start to first get_settings after that first start, the split bills looked at again", {}};
      for (int run = 0; run < kStartRuns; ++run) {
        steady_coupons.samples.push_back(TRY(time_first_answer(binary, run_dir, scratch.path())));
      }
      rows.push_back(std::move(steady_coupons));
      // The start's look at the printed bills alone, in process: on a copy
      // of the file as that release left it, then again as it is after.
      Row first_look{"the start's look at the printed bills alone, first start after that release", {}};
      Row later_look{"the same look on every start after", {}};
      for (int run = 0; run < kStartRuns; ++run) {
        const auto copy = scratch / fmt::format("older-coupons-look-{}.db", run);
        std::filesystem::copy_file(scratch / "older-coupons.db", copy);
        auto conn = TRY(db::Connection::open(copy));
        for (Row* row : {&first_look, &later_look}) {
          const auto start = Clock::now();
          TRY(core::mark_older_release_bills(conn));
          row->samples.push_back(ms_since(start));
        }
      }
      rows.push_back(std::move(first_look));
      rows.push_back(std::move(later_look));
    }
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
