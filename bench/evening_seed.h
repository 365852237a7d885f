#pragma once
// The kitchen of an evening, laid down through the till's own commands on
// top of whatever the database holds (bench/year_seed.h): an evening's 40
// bills, and a busy evening of 1,000 open tickets in split, merged and
// cancelled bills. For the benchmarks of the kitchen list, the header's
// counts and the start.

#include <cstdint>
#include <vector>

#include "base/result.h"
#include "core/db.h"
#include "orders/bills.h"
#include "orders/kitchen.h"
#include "orders/kot.h"
#include "orders/rearrange.h"

namespace bench {

inline constexpr int kEveningBills = 40;
inline constexpr int kEveningSplits = 10;
inline constexpr int kEveningServedTickets = 300;

// An evening's kitchen: a ticket for each bill of the year, served; 300
// tickets of the day already served; 40 bills on the floor, each of four
// dishes sent on two tickets; the first ten split a dish off to a new bill,
// and six are cancelled, four of them after a split.
inline base::Status seed_evening_kitchen(db::Connection& conn) {
  TRY(
      conn.exec("INSERT INTO kots (order_id, kot_no, status, created_at) "
                "SELECT id, 1, 'served', created_at FROM orders ORDER BY id"));
  TRY(conn.exec(
      "INSERT INTO orders (order_type, status, created_at) "
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300) "
      "SELECT 'takeaway', 'paid', datetime('now','localtime','-3 hours') FROM n;"
      "INSERT INTO kots (order_id, kot_no, status, created_at) "
      "SELECT id, id, 'served', created_at FROM orders WHERE created_at >= datetime('now','localtime','-4 hours');"
      "INSERT INTO kot_items (kot_id, name, qty) SELECT k.id, i.name, 2 FROM kots k, items i "
      "WHERE k.created_at >= datetime('now','localtime','-4 hours') AND i.id <= 3"));
  std::vector<std::int64_t> bills;
  for (int b = 0; b < kEveningBills; ++b) {
    TRY(db::execute(conn, "INSERT INTO orders (order_type, table_id) VALUES ('dine_in', ?1)",
                    std::int64_t{1 + b % 18}));
    const std::int64_t order = conn.last_insert_rowid();
    for (int ticket = 0; ticket < 2; ++ticket) {
      for (int dish = 0; dish < 2; ++dish) {
        TRY(db::execute(conn,
                        "INSERT INTO order_items (order_id, item_id, name, price, tax_rate, qty) "
                        "SELECT ?1, id, name, price, tax_rate, ?2 FROM items WHERE id = ?3",
                        order, std::int64_t{1 + dish}, std::int64_t{1 + (b + 2 * ticket + dish) % 20}));
      }
      TRY(orders::create_kot(conn, order));
    }
    bills.push_back(order);
  }
  for (int b = 0; b < kEveningSplits; ++b) {
    const std::int64_t line =
        TRY(db::query_int64(conn, "SELECT MAX(id) FROM order_items WHERE order_id = ?1", bills[b]));
    TRY(orders::split_order_lines(conn, bills[b], {{line, 1}}));
  }
  for (const int b : {0, 2, 4, 6, 20, 30}) TRY(orders::cancel_open_order(conn, bills[b], "guests left"));
  return {};
}

inline constexpr int kBusyBills = 250;
inline constexpr int kBusyTicketsPerBill = 4;

// A busy evening on top of that: 250 more bills on the floor, each sending
// four tickets of two or three dishes (1,000 open tickets), some started,
// some ready; every third bill then takes one dish back (84 more tickets,
// each a take-back only); every fifth bill splits a whole line and part of another off
// to a new bill, every tenth is merged into the next, and every twenty-fifth
// is cancelled, after its split.
inline base::Status seed_busy_evening(db::Connection& conn) {
  std::vector<std::int64_t> bills;
  for (int b = 0; b < kBusyBills; ++b) {
    TRY(db::execute(conn, "INSERT INTO orders (order_type, table_id) VALUES ('dine_in', ?1)",
                    std::int64_t{1 + b % 18}));
    const std::int64_t order = conn.last_insert_rowid();
    for (int ticket = 0; ticket < kBusyTicketsPerBill; ++ticket) {
      if (ticket % 2 == 1) {
        // More of what the bill already has, and a dish new to it.
        TRY(db::execute(conn, "UPDATE order_items SET qty = qty + 1 WHERE order_id = ?1", order));
      }
      TRY(db::execute(conn,
                      "INSERT INTO order_items (order_id, item_id, name, price, tax_rate, qty) "
                      "SELECT ?1, id, name, price, tax_rate, ?2 FROM items WHERE id = ?3",
                      order, std::int64_t{1 + ticket % 3}, std::int64_t{1 + (b + ticket) % 20}));
      const auto kot = TRY(orders::create_kot(conn, order));
      if (kot && (b + ticket) % 4 == 1) TRY(orders::update_kot_status(conn, kot->id, "preparing"));
      if (kot && (b + ticket) % 4 == 2) TRY(orders::update_kot_status(conn, kot->id, "ready"));
    }
    if (b % 3 == 0) {
      // A guest's change of mind: one dish of the first line taken back.
      TRY(db::execute(conn,
                      "UPDATE order_items SET qty = qty - 1 WHERE id = (SELECT MIN(id) FROM order_items "
                      "WHERE order_id = ?1)",
                      order));
      TRY(orders::create_kot(conn, order));
    }
    bills.push_back(order);
  }
  for (int b = 0; b < kBusyBills; b += 5) {
    const std::int64_t first =
        TRY(db::query_int64(conn, "SELECT MIN(id) FROM order_items WHERE order_id = ?1", bills[b]));
    const std::int64_t last =
        TRY(db::query_int64(conn, "SELECT MAX(id) FROM order_items WHERE order_id = ?1", bills[b]));
    const std::int64_t whole = TRY(db::query_int64(conn, "SELECT qty FROM order_items WHERE id = ?1", last));
    TRY(orders::split_order_lines(conn, bills[b], {{first, 1}, {last, whole}}));
  }
  for (int b = 0; b + 1 < kBusyBills; b += 10) TRY(orders::merge_order_into(conn, bills[b], bills[b + 1]));
  for (int b = 3; b < kBusyBills; b += 25) TRY(orders::cancel_open_order(conn, bills[b], "guests left"));
  return {};
}

}  // namespace bench
