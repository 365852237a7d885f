/*
 * Holds one SQL script of finished orders, payments, expenses and stock rows, and a function that
 * runs it in a single transaction. The rows bypass the application's own code, so nothing
 * recomputes them: an order's subtotal, tax, round-off and total, its lines, its payments and the
 * stock quantity agree only because they were written to agree. Whoever changes one amount has to
 * carry it through the others and through the summary below. That summary is in rupees while the
 * SQL is in paise, so 546.00 there is 54600 in the rows.
 */
#pragma once
// A small restaurant history for the figure commands (day summary, sales
// report, accounts export): a dozen orders over three days, written straight
// into a migrated database (its sample floor, menu and owner) so that every
// figure can be worked out by hand.
//
// 2026-03-01  #1 T1 cash 546.00, 2 x Paneer Tikka (HSN 996331), waiter Ravi, cashier Asha
//             #2 takeaway card 440.00: Butter Chicken at 5%, Fresh Lime Soda at 18%, round-off +0.40
//             #3 N1 UPI 473.00 after 10% off (an add-on, a variant, a line cut to 0), tip 20.00, waiter Ravi
//             #4 T2 cancelled 180.00
// 2026-03-02  #5 delivery, part payment: cash 200.00 + UPI 150.00, delivery charge 30.00
//             #6 T1 on credit to Meera, 420.00; 200.00 of it received in cash on 03-03
//             #7 T3 no-charge (Paneer Tikka, subtotal 260.00, total 0)
//             #8 takeaway cash 84.00, created 23:50, settled 00:10 on 03-03
// 2026-03-03  #9 N1 two cash payments 100.00 + 120.00 (mode "part")
//             #10 T2 card 315.00 with a tip of 50.00 (paid 365.00), Karan
//             #11 T4 running 260.00, #12 T5 printed 340.00 (bill LM/9, not settled)
// Also: expenses (Gas 1500.00 cash 03-02, Groceries 800.00 UPI 03-03), cash
// moves on 03-03 (in 500.00, out 200.00), and a purchase of 5 kg Paneer at
// 320.00 from Sharma Traders on 03-02 (total 1600.00, paid 1000.00).

#include <cstdint>

#include "base/result.h"
#include "core/db.h"

namespace backoffice::test {

// Staff the fixture adds after the migrated owner (id 1).
inline constexpr std::int64_t kFixtureWaiterId = 2;   // Ravi
// Must match the id written out in the users insert, because the SQL repeats 2 and 3 as plain
// numbers and does not use these constants. Asha is user_id on orders 1, 2, 5, 6, 8, 9 and 10,
// whose totals come to 237500; the owner, id 1, has orders 3 and 7, and orders 4, 11 and 12 name
// no user. Ravi is waiter_id on orders 1, 3, 6 and 9, together 165900.
inline constexpr std::int64_t kFixtureCashierId = 3;  // Asha

// Parents come before the rows that point to them: users and customers, then each order, then its
// lines and payments. Menu items and tables are found by name, and a name that matches nothing
// yields NULL without an error, so renaming a sample item would quietly unlink its lines. Order 3
// shows the full sum: 24000 + 10000 + 2 x (6000 + 2000) = 50000, less 5000, plus 2250 tax and 50
// round-off, is 47300; its payment of 49300 includes the 2000 tip. Bill numbers do not follow
// order ids: order 5 is LM/4 and order 12 is LM/9.
inline constexpr const char* kReportFixtureSql = R"sql(
INSERT INTO users (id, name, pin_hash, role) VALUES (2, 'Ravi', 'x-ravi', 'captain'), (3, 'Asha', 'x-asha', 'cashier');
UPDATE items SET hsn = '996331' WHERE name = 'Paneer Tikka';
UPDATE items SET tax_rate = 18 WHERE name = 'Fresh Lime Soda';
INSERT INTO customers (id, phone, name, created_at) VALUES
  (1, '9822000001', 'Meera', '2026-03-02 19:00:00'),
  (2, '9890012345', 'Karan', '2026-03-03 20:00:00');

INSERT INTO orders (id, order_type, table_id, status, subtotal, discount_amount, tax_amount, round_off, total, tip,
                    bill_no, payment_mode, created_at, billed_at, settled_at, waiter_id, user_id)
VALUES (1, 'dine_in', (SELECT id FROM dining_tables WHERE name = 'T1'), 'paid', 52000, 0, 2600, 0, 54600, 0,
        'LM/1', 'cash', '2026-03-01 12:10:00', '2026-03-01 12:50:00', '2026-03-01 12:55:00', 2, 3);
INSERT INTO order_items (order_id, item_id, name, price, tax_rate, qty, kot_qty)
VALUES (1, (SELECT id FROM items WHERE name = 'Paneer Tikka'), 'Paneer Tikka', 26000, 5, 2, 2);
INSERT INTO payments (order_id, mode, amount) VALUES (1, 'cash', 54600);

INSERT INTO orders (id, order_type, status, subtotal, tax_amount, round_off, total, bill_no, payment_mode,
                    created_at, billed_at, settled_at, user_id)
VALUES (2, 'takeaway', 'paid', 41000, 2960, 40, 44000, 'LM/2', 'card',
        '2026-03-01 13:30:00', '2026-03-01 13:40:00', '2026-03-01 13:41:00', 3);
INSERT INTO order_items (order_id, item_id, name, price, tax_rate, qty, kot_qty) VALUES
  (2, (SELECT id FROM items WHERE name = 'Butter Chicken'), 'Butter Chicken', 34000, 5, 1, 1),
  (2, (SELECT id FROM items WHERE name = 'Fresh Lime Soda'), 'Fresh Lime Soda', 7000, 18, 1, 1);
INSERT INTO payments (order_id, mode, amount) VALUES (2, 'card', 44000);

INSERT INTO orders (id, order_type, table_id, status, discount_type, discount_value, subtotal, discount_amount,
                    tax_amount, round_off, total, tip, bill_no, payment_mode, created_at, billed_at, settled_at,
                    waiter_id, user_id)
VALUES (3, 'dine_in', (SELECT id FROM dining_tables WHERE name = 'N1'), 'paid', 'percent', 10, 50000, 5000,
        2250, 50, 47300, 2000, 'LM/3', 'upi', '2026-03-01 20:05:00', '2026-03-01 21:00:00', '2026-03-01 21:02:00',
        2, 1);
INSERT INTO order_items (order_id, item_id, name, variant_name, price, tax_rate, qty, kot_qty) VALUES
  (3, (SELECT id FROM items WHERE name = 'Veg Biryani'), 'Veg Biryani', '', 24000, 5, 1, 1),
  (3, (SELECT id FROM items WHERE name = 'Jeera Rice'), 'Jeera Rice', 'Half', 10000, 5, 1, 1),
  (3, (SELECT id FROM items WHERE name = 'Butter Naan'), 'Butter Naan', '', 6000, 5, 2, 2),
  (3, (SELECT id FROM items WHERE name = 'Masala Chaas'), 'Masala Chaas', '', 5000, 5, 0, 1);
UPDATE order_items SET addons = '[{"id":1,"name":"Extra Butter","price":2000}]', addon_total = 2000
  WHERE order_id = 3 AND name = 'Butter Naan';
INSERT INTO payments (order_id, mode, amount) VALUES (3, 'upi', 49300);

INSERT INTO orders (id, order_type, table_id, status, subtotal, tax_amount, total, cancel_reason, created_at)
VALUES (4, 'dine_in', (SELECT id FROM dining_tables WHERE name = 'T2'), 'cancelled', 18000, 0, 18000,
        'Guest left', '2026-03-01 21:30:00');
INSERT INTO order_items (order_id, item_id, name, price, tax_rate, qty, kot_qty)
VALUES (4, (SELECT id FROM items WHERE name = 'Dal Tadka'), 'Dal Tadka', 18000, 5, 1, 1);

INSERT INTO orders (id, order_type, status, customer_name, customer_phone, subtotal, delivery_charge, tax_amount,
                    round_off, total, bill_no, payment_mode, created_at, billed_at, settled_at, user_id)
VALUES (5, 'delivery', 'paid', 'Meera', '9822000001', 30400, 3000, 1520, 80, 35000, 'LM/4', 'part',
        '2026-03-02 12:00:00', '2026-03-02 12:40:00', '2026-03-02 13:15:00', 3);
INSERT INTO order_items (order_id, item_id, name, price, tax_rate, qty, kot_qty) VALUES
  (5, (SELECT id FROM items WHERE name = 'Chicken Biryani'), 'Chicken Biryani', 30000, 5, 1, 1),
  (5, NULL, 'Packed Chutney', 400, 5, 1, 1);
INSERT INTO payments (order_id, mode, amount) VALUES (5, 'cash', 20000), (5, 'upi', 15000);

INSERT INTO orders (id, order_type, table_id, status, customer_id, customer_name, customer_phone, subtotal,
                    tax_amount, total, bill_no, payment_mode, is_credit, credit_paid, created_at, billed_at,
                    settled_at, waiter_id, user_id)
VALUES (6, 'dine_in', (SELECT id FROM dining_tables WHERE name = 'T1'), 'paid', 1, 'Meera', '9822000001', 40000,
        2000, 42000, 'LM/5', 'credit', 1, 20000, '2026-03-02 19:10:00', '2026-03-02 20:00:00',
        '2026-03-02 20:05:00', 2, 3);
INSERT INTO order_items (order_id, item_id, name, price, tax_rate, qty, kot_qty) VALUES
  (6, (SELECT id FROM items WHERE name = 'Paneer Butter Masala'), 'Paneer Butter Masala', 28000, 5, 1, 1),
  (6, (SELECT id FROM items WHERE name = 'Garlic Naan'), 'Garlic Naan', 8000, 5, 1, 1),
  (6, (SELECT id FROM items WHERE name = 'Gulab Jamun'), 'Gulab Jamun', 4000, 5, 1, 1);
INSERT INTO credit_payments (order_id, mode, amount, created_at) VALUES (6, 'cash', 20000, '2026-03-03 10:15:00');

INSERT INTO orders (id, order_type, table_id, status, subtotal, tax_amount, total, bill_no, payment_mode, is_nc,
                    nc_reason, created_at, billed_at, settled_at, user_id)
VALUES (7, 'dine_in', (SELECT id FROM dining_tables WHERE name = 'T3'), 'paid', 26000, 0, 0, 'LM/6', 'nc', 1,
        'Owner guest', '2026-03-02 21:00:00', '2026-03-02 21:30:00', '2026-03-02 21:31:00', 1);
INSERT INTO order_items (order_id, item_id, name, price, tax_rate, qty, kot_qty)
VALUES (7, (SELECT id FROM items WHERE name = 'Paneer Tikka'), 'Paneer Tikka', 26000, 5, 1, 1);

INSERT INTO orders (id, order_type, status, subtotal, tax_amount, round_off, total, bill_no, payment_mode,
                    created_at, billed_at, settled_at, user_id)
VALUES (8, 'takeaway', 'paid', 8000, 400, 0, 8400, 'LM/7', 'cash',
        '2026-03-02 23:50:00', '2026-03-03 00:05:00', '2026-03-03 00:10:00', 3);
INSERT INTO order_items (order_id, item_id, name, price, tax_rate, qty, kot_qty)
VALUES (8, (SELECT id FROM items WHERE name = 'Sweet Lassi'), 'Sweet Lassi', 8000, 5, 1, 1);
INSERT INTO payments (order_id, mode, amount) VALUES (8, 'cash', 8400);

INSERT INTO orders (id, order_type, table_id, status, subtotal, tax_amount, round_off, total, bill_no,
                    payment_mode, created_at, billed_at, settled_at, waiter_id, user_id)
VALUES (9, 'dine_in', (SELECT id FROM dining_tables WHERE name = 'N1'), 'paid', 21000, 1050, -50, 22000, 'LM/8',
        'part', '2026-03-03 13:00:00', '2026-03-03 13:45:00', '2026-03-03 13:50:00', 2, 3);
INSERT INTO order_items (order_id, item_id, name, price, tax_rate, qty, kot_qty) VALUES
  (9, (SELECT id FROM items WHERE name = 'Dal Tadka'), 'Dal Tadka', 18000, 5, 1, 1),
  (9, (SELECT id FROM items WHERE name = 'Tandoori Roti'), 'Tandoori Roti', 3000, 5, 1, 1);
INSERT INTO payments (order_id, mode, amount) VALUES (9, 'cash', 10000), (9, 'cash', 12000);

INSERT INTO orders (id, order_type, table_id, status, customer_id, customer_name, customer_phone, subtotal,
                    tax_amount, round_off, total, tip, bill_no, payment_mode, created_at, billed_at, settled_at,
                    user_id)
VALUES (10, 'dine_in', (SELECT id FROM dining_tables WHERE name = 'T2'), 'paid', 2, 'Karan', '9890012345', 30000,
        1500, 0, 31500, 5000, 'LM/10', 'card', '2026-03-03 20:10:00', '2026-03-03 21:00:00',
        '2026-03-03 21:05:00', 3);
INSERT INTO order_items (order_id, item_id, name, price, tax_rate, qty, kot_qty)
VALUES (10, (SELECT id FROM items WHERE name = 'Chicken Tikka'), 'Chicken Tikka', 30000, 5, 1, 1);
INSERT INTO payments (order_id, mode, amount) VALUES (10, 'card', 36500);

INSERT INTO orders (id, order_type, table_id, status, subtotal, total, created_at)
VALUES (11, 'dine_in', (SELECT id FROM dining_tables WHERE name = 'T4'), 'running', 26000, 26000,
        '2026-03-03 21:10:00');
INSERT INTO order_items (order_id, item_id, name, price, tax_rate, qty, kot_qty)
VALUES (11, (SELECT id FROM items WHERE name = 'Paneer Tikka'), 'Paneer Tikka', 26000, 5, 1, 1);

INSERT INTO orders (id, order_type, table_id, status, subtotal, total, bill_no, created_at, billed_at)
VALUES (12, 'dine_in', (SELECT id FROM dining_tables WHERE name = 'T5'), 'printed', 34000, 34000, 'LM/9',
        '2026-03-03 21:20:00', '2026-03-03 21:40:00');
INSERT INTO order_items (order_id, item_id, name, price, tax_rate, qty, kot_qty)
VALUES (12, (SELECT id FROM items WHERE name = 'Butter Chicken'), 'Butter Chicken', 34000, 5, 1, 1);

INSERT INTO expenses (date, category, amount, mode, note) VALUES
  ('2026-03-02', 'Gas', 150000, 'cash', 'Cylinder'),
  ('2026-03-03', 'Groceries', 80000, 'upi', 'Vegetables');
INSERT INTO cash_moves (date, kind, amount, reason, created_at) VALUES
  ('2026-03-03', 'in', 50000, 'Change added', '2026-03-03 09:00:00'),
  ('2026-03-03', 'out', 20000, 'Owner withdrawal', '2026-03-03 18:00:00');

INSERT INTO vendors (id, name, phone) VALUES (1, 'Sharma Traders', '9800000001');
INSERT INTO stock_items (id, name, unit, qty, min_qty, cost) VALUES (1, 'Paneer', 'kg', 5, 2, 32000);
INSERT INTO purchases (id, vendor_id, bill_no, date, total, paid, note)
VALUES (1, 1, 'ST-88', '2026-03-02', 160000, 100000, '');
INSERT INTO purchase_items (purchase_id, stock_item_id, qty, rate) VALUES (1, 1, 5, 32000);
INSERT INTO stock_moves (stock_item_id, qty, reason, ref_id, created_at) VALUES (1, 5, 'purchase', 1, '2026-03-02 10:00:00');
)sql";

// Writes the fixture into a freshly migrated database, all or nothing.
inline base::Status seed_report_fixture(db::Connection& conn) {
  // Opened before the first insert so that a statement failing halfway leaves no half-written
  // history. On failure TRY returns the error, and tx goes out of scope without a commit. The
  // script inserts fixed ids, such as users 2 and 3 and orders 1 to 12, so the database must not
  // hold them yet; a second run on the same database would collide with the first.
  auto tx = TRY(db::Transaction::begin(conn));
  // A cross-check for anyone editing the rows: the nine paid orders total 284800. Take off the
  // 42000 sold on credit, which has no payments row, and add the tips of 2000 and 5000, and the
  // result is 249800, the sum of the payments table. The 20000 later received for order 6 stands
  // in credit_payments and also in that order's credit_paid, so those two have to change together,
  // and 22000 stays owed.
  TRY(conn.exec(kReportFixtureSql));
  // The commit's own status is the answer, so a caller that sees success knows the rows are
  // stored. By day of settlement the paid orders then come to 145900, 77000 and 61900; order 8,
  // worth 8400, counts on the third day although it was created on the second.
  return tx.commit();
}

}  // namespace backoffice::test
