#pragma once
// The history every benchmark lays down before it measures: months of settled
// dine-in bills, as an old till holds them, written straight into the
// database in one transaction.

#include <fmt/format.h>

#include <chrono>
#include <cstdint>
#include <ctime>
#include <iterator>
#include <string>

#include "base/result.h"
#include "core/db.h"

namespace bench {

// "YYYY-MM-DD HH:MM:SS" in local time, the form the till stores its times in.
inline std::string local_time_text(std::time_t when) {
  std::tm parts{};
  localtime_r(&when, &parts);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &parts);
  return text;
}

struct History {
  int bills = 0;
  std::chrono::minutes apart{10};
  // When the last bill was settled; each earlier one `apart` before the next.
  std::time_t last = std::time(nullptr);
};

// Each bill: three lines of a small menu, all sent to the kitchen; its cash
// payment; and the KOT that sent the lines, served.
inline base::Status seed_history(db::Connection& conn, const History& history) {
  struct Dish {
    std::int64_t item_id;
    const char* name;
    std::int64_t price;  // paise
  };
  static constexpr Dish kDishes[] = {{1, "Paneer Tikka", 24000}, {2, "Dal Makhani", 19000}, {3, "Butter Naan", 6000},
                                     {4, "Veg Biryani", 22000},  {5, "Masala Chaas", 5000}, {6, "Gulab Jamun", 8000}};
  constexpr double kTaxRate = 5.0;
  constexpr int kLines = 3;

  auto tx = TRY(db::Transaction::begin(conn));
  auto order = TRY(conn.prepare(
      "INSERT INTO orders (order_type, status, subtotal, tax_amount, total, bill_no, payment_mode, created_at, "
      "billed_at, settled_at) VALUES ('dine_in', 'paid', ?1, ?2, ?3, ?4, 'cash', ?5, ?5, ?5)"));
  auto line =
      TRY(conn.prepare("INSERT INTO order_items (order_id, item_id, name, price, tax_rate, qty, kot_qty) "
                       "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?6)"));
  auto payment = TRY(conn.prepare("INSERT INTO payments (order_id, mode, amount) VALUES (?1, 'cash', ?2)"));
  auto kot = TRY(conn.prepare("INSERT INTO kots (order_id, kot_no, created_at, status) VALUES (?1, ?2, ?3, 'served')"));
  auto kot_item = TRY(conn.prepare("INSERT INTO kot_items (kot_id, name, qty) VALUES (?1, ?2, ?3)"));
  const auto step = static_cast<std::time_t>(std::chrono::seconds(history.apart).count());
  for (int i = 0; i < history.bills; ++i) {
    const std::string at = local_time_text(history.last - static_cast<std::time_t>(history.bills - 1 - i) * step);
    const Dish* dishes[kLines];
    std::int64_t qty[kLines];
    std::int64_t subtotal = 0;
    for (int l = 0; l < kLines; ++l) {
      dishes[l] = &kDishes[(i + l * 2) % std::size(kDishes)];
      qty[l] = 1 + (i + l) % 3;
      subtotal += dishes[l]->price * qty[l];
    }
    const std::int64_t tax = subtotal * 5 / 100;
    TRY(order.bind_all(subtotal, tax, subtotal + tax, fmt::format("PAST-{:06}", i + 1), at));
    TRY(order.run());
    const std::int64_t order_id = conn.last_insert_rowid();
    TRY(payment.bind_all(order_id, subtotal + tax));
    TRY(payment.run());
    TRY(kot.bind_all(order_id, std::int64_t{1 + i % 150}, at));
    TRY(kot.run());
    const std::int64_t kot_id = conn.last_insert_rowid();
    for (int l = 0; l < kLines; ++l) {
      TRY(line.bind_all(order_id, dishes[l]->item_id, std::string(dishes[l]->name), dishes[l]->price, kTaxRate,
                        qty[l]));
      TRY(line.run());
      TRY(kot_item.bind_all(kot_id, std::string(dishes[l]->name), qty[l]));
      TRY(kot_item.run());
    }
  }
  return tx.commit();
}

}  // namespace bench
