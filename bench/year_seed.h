/*
 * Fills a migrated database with fixed-arithmetic scratch rows that the benchmarks then measure
 * against. seed_year must run first: it reads the menu and tables already there, draws each bill
 * from one Sequence and writes it with its lines and payments. seed_year_people and
 * seed_year_tickets then derive their rows from the orders by id, so they rely on what seed_year
 * left. Each of the three turns synchronous off, does its work in one transaction, commits and
 * sets synchronous to FULL. An error at any step is returned to the caller at once.
 */
#pragma once
// A year of a busy restaurant, for the benchmarks of the back office's
// figures: 100,000 settled bills of four lines each (400,000 lines) over the
// calendar year 2025, about 274 a day between eleven in the morning and
// half past eleven at night, on the first-run menu and floor. Most bills are
// paid in one mode; some in two, some given on credit (part of it received
// later), some free of charge. Each day also has a cancelled order, three
// expenses and a purchase; seed_year_people then adds 20,000 customers, their
// points and 30,000 audit entries. Everything is written with fixed
// arithmetic, so every run builds the same database.

#include <fmt/format.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "base/result.h"
#include "core/db.h"

namespace bench {

// Counts the billed orders only; the cancelled order of each day comes on top, so seed_year writes
// 365 more rows to orders than this.
inline constexpr int kYearSettledOrders = 100'000;
inline constexpr int kYearLinesPerOrder = 4;
// Goes with the month table in year_day and the two dates below; a different year or length means
// changing them all together.
inline constexpr int kYearDays = 365;
inline constexpr const char* kYearFirstDay = "2025-01-01";
inline constexpr const char* kYearLastDay = "2025-12-31";
inline constexpr int kYearCustomers = 20'000;
inline constexpr int kYearAuditEntries = 30'000;

namespace year_seed_detail {

// One dish as read from the items table; price is an integer, and tax_rate is a percentage, since
// the tax sum divides by 100.
struct MenuItem {
  std::int64_t id = 0;
  std::string name;
  std::int64_t price = 0;
  double tax_rate = 0;
};

// A small fixed-sequence generator: the same numbers on every machine.
struct Sequence {
  // Both the start value and the order of the draws fix the data: one draw added or removed
  // changes the rows drawn after it.
  std::uint64_t state = 0x2545F4914F6CDD1DULL;
  std::uint64_t next() {
    // A linear congruential step that wraps modulo 2^64, which unsigned arithmetic defines. The
    // low bits of such a generator repeat quickly, so only the top 31 bits are handed out.
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return state >> 33;
  }
  // Gives 0 to n - 1. n must be above zero, as it is the divisor, and well below 2^31, the range
  // of next().
  std::int64_t below(std::int64_t n) { return static_cast<std::int64_t>(next() % static_cast<std::uint64_t>(n)); }
};

// "2025-MM-DD" of day `d` (0 = the first of January) of 2025, not a leap year.
inline std::string year_day(int d) {
  // d must lie in 0 to 364, because a larger one would walk past December. Day 165 loses 31, 28,
  // 31, 30 and 31, which leaves 14 in the sixth month: "2025-06-15".
  static constexpr int kMonthDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  int month = 0;
  while (d >= kMonthDays[month]) d -= kMonthDays[month++];
  return fmt::format("2025-{:02}-{:02}", month + 1, d + 1);
}

// The order by id matters here and for the tables: a draw picks a position in the list, so the
// list must come out the same each time.
inline constexpr const char* kMenuSql = "SELECT id, name, price, tax_rate FROM items ORDER BY id";
inline constexpr const char* kTableIdsSql = "SELECT id FROM dining_tables ORDER BY id";
// Two thirds of the dishes get one of two codes and the rest an empty one, so a grouping by code
// has three groups to form.
inline constexpr const char* kHsnSql =
    "UPDATE items SET hsn = CASE id % 3 WHEN 0 THEN '996331' WHEN 1 THEN '996332' ELSE '' END";
inline constexpr const char* kInsertUserSql = "INSERT INTO users (name, pin_hash, role) VALUES (?1, ?2, ?3)";
// ?13 fills created_at, billed_at and settled_at alike, so a bill begins and ends at the same
// moment.
inline constexpr const char* kInsertOrderSql =
    "INSERT INTO orders (order_type, table_id, status, customer_name, customer_phone, subtotal, discount_amount, "
    "tax_amount, round_off, total, bill_no, payment_mode, created_at, billed_at, settled_at, user_id, waiter_id, "
    "is_nc, is_credit, credit_paid, packing_charge, tip) "
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?13, ?13, ?14, ?15, ?16, ?17, ?18, ?19, ?20)";
// ?7 goes to both qty and kot_qty, so no line has a quantity still to be sent.
inline constexpr const char* kInsertLineSql =
    "INSERT INTO order_items (order_id, item_id, name, variant_name, price, tax_rate, qty, kot_qty, addon_total) "
    "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?7, ?8)";
inline constexpr const char* kInsertPaymentSql = "INSERT INTO payments (order_id, mode, amount) VALUES (?1, ?2, ?3)";
inline constexpr const char* kInsertCreditPaymentSql =
    "INSERT INTO credit_payments (order_id, mode, amount, created_at) VALUES (?1, 'cash', ?2, ?3)";
inline constexpr const char* kInsertExpenseSql =
    "INSERT INTO expenses (date, category, amount, mode) VALUES (?1, ?2, ?3, 'cash')";
inline constexpr const char* kInsertVendorSql = "INSERT INTO vendors (name) VALUES (?1)";
inline constexpr const char* kInsertPurchaseSql =
    "INSERT INTO purchases (vendor_id, bill_no, date, total, paid) VALUES (?1, ?2, ?3, ?4, ?5)";

// Twenty first names and twenty-five surnames pair up to 500 full names, so among 20,000 customers
// each full name occurs 40 times.
inline constexpr const char* kFirstNames[] = {"Asha",  "Ravi",  "Meena",  "Sunil",  "Kiran", "Pooja",  "Amit",
                                              "Neha",  "Rahul", "Sneha",  "Vijay",  "Anita", "Suresh", "Kavita",
                                              "Manoj", "Rekha", "Deepak", "Sunita", "Ajay",  "Priya"};
inline constexpr const char* kSurnames[] = {"Patil", "Joshi",    "Kulkarni", "Deshmukh", "Pawar",  "Shinde", "Jadhav",
                                            "More",  "Gaikwad",  "Chavan",   "Kale",     "Sawant", "Mane",   "Bhosale",
                                            "Kadam", "Salunkhe", "Shah",     "Mehta",    "Iyer",   "Nair",   "Rao",
                                            "Reddy", "Gupta",    "Sharma",   "Verma"};
inline constexpr const char* kAuditActions[] = {"discount",  "cancel", "nc",     "reprint",
                                                "void_item", "credit", "pay_in", "pay_out"};

}  // namespace year_seed_detail

// Fills a migrated database with the year. Runs with synchronous = OFF and in
// one transaction: the seed is scratch data, not a till's bills.
inline base::Status seed_year(db::Connection& conn) {
  using namespace year_seed_detail;
  // Set before the transaction begins, because SQLite does not change this setting inside one.
  TRY(conn.exec("PRAGMA synchronous = OFF"));
  auto tx = TRY(db::Transaction::begin(conn));
  TRY(conn.exec(kHsnSql));

  // The lines of a bill keep pointers into this vector, so it must not grow once the bills begin.
  std::vector<MenuItem> menu;
  {
    auto stmt = TRY(conn.prepare(kMenuSql));
    while (TRY(stmt.step())) {
      menu.push_back({TRY(stmt.get_int64(0)), TRY(stmt.get_text(1)), TRY(stmt.get_int64(2)), TRY(stmt.get_double(3))});
    }
  }
  std::vector<std::int64_t> tables;
  {
    auto stmt = TRY(conn.prepare(kTableIdsSql));
    while (TRY(stmt.step())) tables.push_back(TRY(stmt.get_int64(0)));
  }
  // Also keeps the draws below from dividing by zero, since they take the sizes of these lists as
  // their range.
  if (menu.empty() || tables.empty()) return base::fail("The year seed needs the first-run menu and floor.");

  std::vector<std::int64_t> waiters;
  for (const char* name : {"Ravi", "Sunil", "Meena", "Kiran"}) {
    TRY(db::execute(conn, kInsertUserSql, name, std::string(64, '0'), "captain"));
    waiters.push_back(conn.last_insert_rowid());
  }
  // User 1 is taken as given, not looked up; seed_year_people names the same id in the audit
  // entries.
  std::vector<std::int64_t> cashiers = {1};
  TRY(db::execute(conn, kInsertUserSql, "Asha", std::string(64, '1'), "cashier"));
  cashiers.push_back(conn.last_insert_rowid());
  std::vector<std::int64_t> vendors;
  for (const char* name : {"Fresh Farms", "Metro Wholesale", "Dairy Co"}) {
    TRY(db::execute(conn, kInsertVendorSql, name));
    vendors.push_back(conn.last_insert_rowid());
  }

  // Prepared once and reused for the whole year. Each is reset after its run, as SQLite refuses
  // new bindings on a statement that has not been reset.
  auto order = TRY(conn.prepare(kInsertOrderSql));
  auto line = TRY(conn.prepare(kInsertLineSql));
  auto payment = TRY(conn.prepare(kInsertPaymentSql));
  auto credit_payment = TRY(conn.prepare(kInsertCreditPaymentSql));
  auto expense = TRY(conn.prepare(kInsertExpenseSql));
  auto purchase = TRY(conn.prepare(kInsertPurchaseSql));
  static constexpr const char* kExpenseCategories[] = {"Gas", "Groceries", "Salary", "Electricity", "Other"};

  Sequence seq;
  int made = 0;
  for (int day = 0; day < kYearDays; ++day) {
    const std::string date = year_day(day);
    // The day's share is the running total due by its end less what is already made, so rounding
    // never adds up: 273 bills on the first day, 547 - 273 = 274 on the second, and exactly
    // 100,000 after the last.
    const int today = (kYearSettledOrders * (day + 1)) / kYearDays - made;
    // Open from 11:00 to 23:30: 750 minutes shared by the day's bills, and
    // one cancelled order at noon.
    for (int n = 0; n <= today; ++n) {
      // The loop runs one step past the day's bills, and that extra step is the cancelled order.
      const bool cancelled = n == today;
      const int minute = cancelled ? 60 : 660 + (n * 750) / std::max(today, 1);
      const std::string at = fmt::format("{} {:02}:{:02}:{:02}", date, minute / 60, minute % 60, n % 60);
      // Of 100 orders about 70 are dine-in, 20 takeaway and 10 delivery.
      const std::int64_t kind = seq.below(100);
      const bool dine_in = kind < 70;
      const std::string type = dine_in ? "dine_in" : (kind < 90 ? "takeaway" : "delivery");
      // 0 means no table and is bound as NULL below.
      const std::int64_t table = dine_in ? tables[static_cast<std::size_t>(seq.below(std::ssize(tables)))] : 0;

      struct Line {
        const MenuItem* item;
        std::int64_t qty;
        std::int64_t addons;
        bool half;
      };
      Line lines[kYearLinesPerOrder];
      std::int64_t subtotal = 0;
      double taxable_tax = 0;
      for (auto& l : lines) {
        l.item = &menu[static_cast<std::size_t>(seq.below(std::ssize(menu)))];
        l.qty = 1 + seq.below(3);
        l.addons = seq.below(8) == 0 ? 3000 : 0;
        l.half = seq.below(6) == 0;
        // Add-ons count per piece, and a half costs half the price rounded down. Two halves of a
        // 26,000 dish with a 3,000 add-on come to 2 * (13,000 + 3,000) = 32,000.
        const std::int64_t value = l.qty * ((l.half ? l.item->price / 2 : l.item->price) + l.addons);
        subtotal += value;
        taxable_tax += static_cast<double>(value) * l.item->tax_rate / 100.0;
      }
      // One draw settles how the bill is paid: 0-49 cash, 50-74 upi, 75-89 card, 90-94 split,
      // 95-97 credit, 98-99 nc. A cancelled order draws too but ignores the result.
      const std::int64_t pay_kind = seq.below(100);
      const bool nc = !cancelled && pay_kind >= 98;
      const bool credit = !cancelled && pay_kind >= 95 && pay_kind < 98;
      const std::int64_t discount = seq.below(10) == 0 ? subtotal / 10 : 0;
      // The discount lowers the tax in proportion, whatever rates the lines carry. The test for a
      // zero subtotal avoids a division by zero.
      const double share = subtotal > 0 ? 1.0 - static_cast<double>(discount) / static_cast<double>(subtotal) : 1.0;
      const auto tax = static_cast<std::int64_t>(taxable_tax * share + 0.5);
      const std::int64_t packing = type == "dine_in" ? 0 : 2000;
      const std::int64_t exact = subtotal - discount + tax + packing;
      // Rounds to the nearest 100 and keeps the difference in round_off. A dine-in subtotal of
      // 32,000 less 3,200, with 1,440 tax, is 30,240 exactly; the total becomes 30,200 and
      // round_off -40.
      const std::int64_t rounded = nc ? 0 : (exact + 50) / 100 * 100;
      const std::int64_t round_off = nc ? 0 : rounded - exact;
      const bool named = seq.below(5) == 0;
      // Name and phone are both built from this number, so a guest who comes again has the same
      // pair. It is drawn even for an unnamed bill.
      const std::int64_t customer = seq.below(2000);
      const std::string mode = cancelled       ? ""
                               : nc            ? "nc"
                               : credit        ? "credit"
                               : pay_kind < 50 ? "cash"
                               : pay_kind < 75 ? "upi"
                               : pay_kind < 90 ? "card"
                                               : "part";
      const std::int64_t credit_paid = credit && seq.below(2) == 0 ? rounded / 2 : 0;
      TRY(order.bind(1, type));
      TRY(order.bind(2, table ? db::Value(table) : db::Value(nullptr)));
      TRY(order.bind(3, cancelled ? "cancelled" : "paid"));
      TRY(order.bind(4, named ? fmt::format("Guest {}", customer) : std::string()));
      TRY(order.bind(5, named ? fmt::format("98{:08}", customer) : std::string()));
      TRY(order.bind(6, subtotal));
      TRY(order.bind(7, discount));
      // An nc bill keeps its subtotal, discount and packing charge, while its tax, round-off and
      // total are zero.
      TRY(order.bind(8, nc ? std::int64_t{0} : tax));
      TRY(order.bind(9, round_off));
      TRY(order.bind(10, rounded));
      // Cancelled orders take no number, so bill numbers run from LM000001 to LM100000 without a
      // gap. Row ids do count them, so a bill's number and its order id drift apart by one each
      // day.
      TRY(order.bind(11, cancelled ? db::Value(nullptr) : db::Value(fmt::format("LM{:06}", made + n + 1))));
      TRY(order.bind(12, cancelled ? db::Value(nullptr) : db::Value(mode)));
      TRY(order.bind(13, at));
      TRY(order.bind(14, cashiers[static_cast<std::size_t>(seq.below(std::ssize(cashiers)))]));
      TRY(order.bind(15, dine_in ? db::Value(waiters[static_cast<std::size_t>(seq.below(std::ssize(waiters)))])
                                 : db::Value(nullptr)));
      TRY(order.bind(16, nc));
      TRY(order.bind(17, credit));
      TRY(order.bind(18, credit_paid));
      TRY(order.bind(19, packing));
      // The tip is stored beside the total and is not part of it.
      TRY(order.bind(20, seq.below(20) == 0 ? std::int64_t{2000} : std::int64_t{0}));
      TRY(order.run());
      order.reset();
      // Read before the lines go in, because each later insert changes the last row id.
      const std::int64_t order_id = conn.last_insert_rowid();
      for (const auto& l : lines) {
        // The stored price is the one charged, already halved for a half, and addon_total is per
        // piece, so qty * (price + addon_total) gives back the line's value.
        TRY(line.bind_all(order_id, l.item->id, l.item->name, std::string(l.half ? "Half" : ""),
                          l.half ? l.item->price / 2 : l.item->price, l.item->tax_rate, l.qty, l.addons));
        TRY(line.run());
        line.reset();
      }
      // A cancelled order keeps its lines but gets no payment rows.
      if (cancelled) continue;
      auto pay = [&](const char* how, std::int64_t amount) -> base::Status {
        TRY(payment.bind_all(order_id, std::string(how), amount));
        TRY(payment.run());
        payment.reset();
        return {};
      };
      // Credit and nc bills match neither branch and get no row in payments. The second part of a
      // split is the remainder, so both parts add up to the total.
      if (mode == "part") {
        TRY(pay("cash", rounded / 2));
        TRY(pay("upi", rounded - rounded / 2));
      } else if (mode == "cash" || mode == "upi" || mode == "card") {
        TRY(pay(mode.c_str(), rounded));
      }
      if (credit_paid > 0) {
        // The money comes a week later, held to the last day of the year: a bill of day 360 is
        // paid on day 364, not 367, which year_day could not turn into a date.
        TRY(credit_payment.bind_all(order_id, credit_paid, year_day(std::min(day + 7, kYearDays - 1)) + " 12:00:00"));
        TRY(credit_payment.run());
        credit_payment.reset();
      }
    }
    // Advanced only after the day is done, since the bill numbers above count on from the previous
    // days' total.
    made += today;
    for (int e = 0; e < 3; ++e) {
      TRY(expense.bind_all(date, std::string(kExpenseCategories[seq.below(5)]), 50'000 + seq.below(500'000)));
      TRY(expense.run());
      expense.reset();
    }
    const std::int64_t bought = 500'000 + seq.below(2'000'000);
    // The three vendors take turns by day, and about half the purchases are paid in full, the
    // others not at all.
    TRY(purchase.bind_all(vendors[static_cast<std::size_t>(day % 3)], fmt::format("P-{}", day + 1), date, bought,
                          seq.below(2) == 0 ? bought : std::int64_t{0}));
    TRY(purchase.run());
    purchase.reset();
  }
  TRY(tx.commit());
  // Comes after the commit for the same reason that OFF came before the begin.
  return conn.exec("PRAGMA synchronous = FULL");
}

// The year's people, after seed_year: customers linked to half the bills,
// their points, and the audit entries of the year.
inline base::Status seed_year_people(db::Connection& conn) {
  using year_seed_detail::kAuditActions;
  using year_seed_detail::kFirstNames;
  using year_seed_detail::kSurnames;
  TRY(conn.exec("PRAGMA synchronous = OFF"));
  auto tx = TRY(db::Transaction::begin(conn));
  {
    auto insert = TRY(conn.prepare("INSERT INTO customers (phone, name, address, created_at) VALUES (?1, ?2, ?3, ?4)"));
    for (int i = 0; i < kYearCustomers; ++i) {
      // The first name changes with each customer and the surname after every twenty, so all the
      // pairs come up before one repeats.
      const std::string name = fmt::format("{} {}", kFirstNames[i % std::size(kFirstNames)],
                                           kSurnames[(i / std::size(kFirstNames)) % std::size(kSurnames)]);
      // The number makes each phone unique, and the prefix 97 keeps it apart from the 98 numbers
      // of seed_year's guests. A search for "9700001" fits the phones of i = 1000 to 1999.
      TRY(insert.bind_all(fmt::format("97{:08}", i), name, i % 3 == 0 ? std::string("Kothrud, Pune") : std::string(),
                          year_seed_detail::year_day(i % kYearDays) + " 10:00:00"));
      TRY(insert.run());
      insert.reset();
    }
  }
  // Every other bill is a known customer's, spread over all of them.
  TRY(conn.exec(fmt::format("UPDATE orders SET customer_id = (id * 7919) % {} + 1 WHERE id % 2 = 0", kYearCustomers)));
  // Must follow the update above, which sets customer_id; ids divisible by 8 are even, so those
  // bills have a customer. The integer division gives 3 points for a total of 30,200, and a paid
  // bill under 10,000 still gets a row, with 0 points.
  TRY(
      conn.exec("INSERT INTO loyalty_moves (customer_id, order_id, points, kind, created_at) "
                "SELECT customer_id, id, total / 10000, 'earn', created_at FROM orders "
                "WHERE customer_id IS NOT NULL AND status = 'paid' AND id % 8 = 0"));
  {
    auto insert =
        TRY(conn.prepare("INSERT INTO audit_log (created_at, user_id, approved_by, action, order_id, amount, detail) "
                         "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)"));
    for (int n = 0; n < kYearAuditEntries; ++n) {
      // Spreads the entries evenly in date order, about 82 a day; the last, n = 29,999, falls on
      // day 364.
      const int day = static_cast<int>(static_cast<std::int64_t>(n) * kYearDays / kYearAuditEntries);
      // Steps of 37 minutes wrap within 11:00 to 23:29, so entries of one day are not inserted in
      // time order: n = 20 is at 23:20 and n = 21 at 11:27. A reader that needs time order has to
      // sort.
      const int minute = 660 + (n * 37) % 750;
      const std::string at =
          fmt::format("{} {:02}:{:02}:00", year_seed_detail::year_day(day), minute / 60, minute % 60);
      const char* action = kAuditActions[n % std::size(kAuditActions)];
      // Every third entry has an approver. The order ids go 1, 4, 7 and so on up to 89,998, which
      // counts on orders numbered from 1.
      TRY(insert.bind_all(at, std::int64_t{1}, n % 3 == 0 ? db::Value(std::int64_t{1}) : db::Value(nullptr),
                          std::string(action), std::int64_t{1 + (n * 3) % kYearSettledOrders},
                          std::int64_t{(n % 50) * 1000}, fmt::format("Reason: {} at the counter", action)));
      TRY(insert.run());
      insert.reset();
    }
  }
  TRY(tx.commit());
  return conn.exec("PRAGMA synchronous = FULL");
}

// The year's tickets, after seed_year: each bill sent its dishes on one
// ticket when it was begun, served long since (100,000 tickets, 400,000
// lines), for the benchmarks of what a start reads of them.
inline base::Status seed_year_tickets(db::Connection& conn) {
  TRY(conn.exec("PRAGMA synchronous = OFF"));
  auto tx = TRY(db::Transaction::begin(conn));
  // Takes every order, cancelled ones included. Ticket numbers cycle through 1 to 150 by order id
  // and do not restart with the day.
  TRY(
      conn.exec("INSERT INTO kots (order_id, kot_no, created_at, status) "
                "SELECT id, 1 + id % 150, created_at, 'served' FROM orders ORDER BY id"));
  // Matches lines to tickets by order alone, so an order with two tickets would have its dishes
  // copied onto both; run this only while the orders have no tickets yet.
  TRY(
      conn.exec("INSERT INTO kot_items (kot_id, name, qty) SELECT k.id, oi.name, oi.qty FROM order_items oi "
                "JOIN kots k ON k.order_id = oi.order_id ORDER BY oi.id"));
  TRY(tx.commit());
  return conn.exec("PRAGMA synchronous = FULL");
}

}  // namespace bench
