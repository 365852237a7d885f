/*
 * Offers a script of stored rows and the first and last day it covers; nothing here runs it, so a
 * test hands the text to its own connection. Amounts in the rows are paise, while the notes
 * between them speak of rupees. Orders, users and the vendor are inserted without ids, yet later
 * rows refer to them by number, so the script needs tables where the owner is the only user and no
 * order or vendor exists. For the same reason a new order belongs after the last one: put in the
 * middle, it would shift the lines and payments of those behind it.
 */
#pragma once
// Three days of a small restaurant, written as stored rows on the first-run
// menu and floor, for the figures of the back office: bills paid in cash, by
// card, by UPI and in two parts; a credit bill and its due received the next
// day; a free bill; a cancelled and a running order; two GST rates and an
// HSN code; a bill begun before midnight and settled after it; a bill of
// nothing; a line taken off (quantity 0); an expense and a purchase.
// Every figure is given, not worked out, so a report's sums can be checked
// by hand against the comments.

#include <string_view>

namespace backoffice::test {

// Two rows lie before this day and show up at once if a range reaches too far back: order 14 of 20
// February, 5000 on credit, and a gas expense of 1000 on 28 February. Inside the range gas is
// 50000 + 8000 = 58000 and all expenses are 70000. The first day's paid orders are 64100 + 13800 +
// 35000 = 112900; order 4, cancelled at 27300, is not part of that. Over the three days paid
// orders total 233500, and without the credit bill of 30300 that leaves 203200, the sum of the
// payments table.
inline constexpr const char* kFixtureFirstDay = "2026-03-01";
// Expenses and purchases store a bare date but orders store a time as well, and as text
// '2026-03-03 19:30:00' sorts after '2026-03-03'. A range that ends on this day therefore has to
// compare only the date part of an order's time, or it loses the last day's orders. Order 10 tells
// the two possible dates apart: counted by settlement the days come to 112900, 66000 and 54600,
// counted by creation to 112900, 93300 and 27300. Orders 12 and 13, running and printed, have no
// settlement time and no payments.
inline constexpr const char* kFixtureLastDay = "2026-03-03";

// Ids: users Ravi 2 (waiter) and Asha 3 (cashier); orders 1 to 14 in the
// order written below.
inline constexpr std::string_view kSalesFixtureSql = R"sql(
INSERT INTO users (name, pin_hash, role) VALUES ('Ravi', 'x', 'captain'), ('Asha', 'y', 'cashier');
UPDATE items SET hsn = '996331' WHERE name = 'Paneer Tikka';

-- 1. 1 March, 13:05, AC Hall T1, Ravi serving, Asha at the till, cash:
--    Paneer Tikka 2 x 260 + Jeera Rice (Half) 90 = 610, GST 5% 30.50, 641 rounded.
INSERT INTO orders (order_type, table_id, status, bill_no, payment_mode, subtotal, tax_amount, round_off, total,
                    waiter_id, user_id, customer_name, customer_phone, created_at, settled_at)
VALUES ('dine_in', (SELECT id FROM dining_tables WHERE name = 'T1'), 'paid', 'LM1', 'cash', 61000, 3050, 50,
        64100, 2, 3, 'Meera', '9800000001', '2026-03-01 13:05:00', '2026-03-01 13:50:00');
INSERT INTO order_items (order_id, item_id, name, variant_name, price, tax_rate, qty)
VALUES (1, (SELECT id FROM items WHERE name = 'Paneer Tikka'), 'Paneer Tikka', '', 26000, 5, 2),
       (1, (SELECT id FROM items WHERE name = 'Jeera Rice'), 'Jeera Rice', 'Half', 9000, 5, 1);
INSERT INTO payments (order_id, mode, amount) VALUES (1, 'cash', 64100);

-- 2. 1 March, 13:40, pick-up by card, the owner at the till: two soft drinks
--    typed in by hand (no menu item) at GST 18%, packing 20.
INSERT INTO orders (order_type, status, bill_no, payment_mode, subtotal, tax_amount, packing_charge, total, user_id,
                    created_at, settled_at)
VALUES ('takeaway', 'paid', 'LM2', 'card', 10000, 1800, 2000, 13800, 1, '2026-03-01 13:40:00',
        '2026-03-01 13:45:00');
INSERT INTO order_items (order_id, item_id, name, price, tax_rate, qty) VALUES (2, NULL, 'Soft Drink', 5000, 18, 2);
INSERT INTO payments (order_id, mode, amount) VALUES (2, 'card', 13800);

-- 3. 1 March, 21:40, Garden G1, no waiter, 10% off: Butter Chicken 340 with
--    Extra Cheese 30 = 370, discount 37, GST 16.65, 349.65 rounded to 350;
--    paid 200 cash and 150 by UPI.
INSERT INTO orders (order_type, table_id, status, bill_no, payment_mode, subtotal, discount_amount, tax_amount,
                    round_off, total, user_id, created_at, settled_at)
VALUES ('dine_in', (SELECT id FROM dining_tables WHERE name = 'G1'), 'paid', 'LM3', 'part', 37000, 3700, 1665, 35,
        35000, 3, '2026-03-01 21:40:00', '2026-03-01 22:30:00');
INSERT INTO order_items (order_id, item_id, name, price, addon_total, tax_rate, qty)
VALUES (3, (SELECT id FROM items WHERE name = 'Butter Chicken'), 'Butter Chicken', 34000, 3000, 5, 1);
INSERT INTO payments (order_id, mode, amount) VALUES (3, 'cash', 20000), (3, 'upi', 15000);

-- 4. 1 March, 14:00, cancelled at T1.
INSERT INTO orders (order_type, table_id, status, subtotal, tax_amount, total, created_at)
VALUES ('dine_in', (SELECT id FROM dining_tables WHERE name = 'T1'), 'cancelled', 26000, 1300, 27300,
        '2026-03-01 14:00:00');
INSERT INTO order_items (order_id, item_id, name, price, tax_rate, qty)
VALUES (4, (SELECT id FROM items WHERE name = 'Paneer Tikka'), 'Paneer Tikka', 26000, 5, 1);

-- 5. 2 March, 12:30, delivery on credit, till user since removed (id 99):
--    Paneer Tikka 260, GST 13, delivery 30 = 303; 100 of it received on 3 March.
INSERT INTO orders (order_type, status, bill_no, payment_mode, subtotal, tax_amount, delivery_charge, total,
                    is_credit, credit_paid, user_id, customer_name, customer_phone, created_at, settled_at)
VALUES ('delivery', 'paid', 'LM4', 'credit', 26000, 1300, 3000, 30300, 1, 10000, 99, 'Kunal', '9800000002',
        '2026-03-02 12:30:00', '2026-03-02 13:00:00');
INSERT INTO order_items (order_id, item_id, name, price, tax_rate, qty)
VALUES (5, (SELECT id FROM items WHERE name = 'Paneer Tikka'), 'Paneer Tikka', 26000, 5, 1);
INSERT INTO credit_payments (order_id, mode, amount, created_at) VALUES (5, 'cash', 10000, '2026-03-03 10:00:00');

-- 6. 2 March, 14:10, T1, Ravi serving: a free (NC) Paneer Tikka worth 260.
INSERT INTO orders (order_type, table_id, status, bill_no, payment_mode, subtotal, total, is_nc, nc_reason,
                    waiter_id, user_id, created_at, settled_at)
VALUES ('dine_in', (SELECT id FROM dining_tables WHERE name = 'T1'), 'paid', 'LM5', 'nc', 26000, 0, 1, 'Owner guest',
        2, 3, '2026-03-02 14:10:00', '2026-03-02 14:40:00');
INSERT INTO order_items (order_id, item_id, name, price, tax_rate, qty)
VALUES (6, (SELECT id FROM items WHERE name = 'Paneer Tikka'), 'Paneer Tikka', 26000, 5, 1);

-- 7. 2 March, 09:15, pick-up by UPI: Jeera Rice 160 and a Butter Naan taken
--    off before the bill (quantity 0); GST 8, 168.
INSERT INTO orders (order_type, status, bill_no, payment_mode, subtotal, tax_amount, total, user_id, created_at,
                    settled_at)
VALUES ('takeaway', 'paid', 'LM6', 'upi', 16000, 800, 16800, 3, '2026-03-02 09:15:00', '2026-03-02 09:20:00');
INSERT INTO order_items (order_id, item_id, name, price, tax_rate, qty)
VALUES (7, (SELECT id FROM items WHERE name = 'Jeera Rice'), 'Jeera Rice', 16000, 5, 1),
       (7, (SELECT id FROM items WHERE name = 'Butter Naan'), 'Butter Naan', 6000, 5, 0);
INSERT INTO payments (order_id, mode, amount) VALUES (7, 'upi', 16800);

-- 8. 2 March, 20:00, dine-in at a table since removed, cash: Dal Tadka 180,
--    GST 9, 189.
INSERT INTO orders (order_type, table_id, status, bill_no, payment_mode, subtotal, tax_amount, total, user_id,
                    created_at, settled_at)
VALUES ('dine_in', NULL, 'paid', 'LM7', 'cash', 18000, 900, 18900, 3, '2026-03-02 20:00:00', '2026-03-02 20:45:00');
INSERT INTO order_items (order_id, item_id, name, price, tax_rate, qty)
VALUES (8, (SELECT id FROM items WHERE name = 'Dal Tadka'), 'Dal Tadka', 18000, 5, 1);
INSERT INTO payments (order_id, mode, amount) VALUES (8, 'cash', 18900);

-- 9. 2 March, 12:00, a pick-up of one glass of water at 0, GST 12.5%: a bill of
--    nothing, with no payment.
INSERT INTO orders (order_type, status, bill_no, payment_mode, subtotal, total, user_id, created_at, settled_at)
VALUES ('takeaway', 'paid', 'LM8', 'cash', 0, 0, 3, '2026-03-02 12:00:00', '2026-03-02 12:01:00');
INSERT INTO order_items (order_id, item_id, name, price, tax_rate, qty) VALUES (9, NULL, 'Water', 0, 12.5, 1);

-- 10. Begun 2 March, 23:50, settled after midnight, G1, cash with a tip of 20:
--     Paneer Tikka 260, GST 13, 273.
INSERT INTO orders (order_type, table_id, status, bill_no, payment_mode, subtotal, tax_amount, total, tip, user_id,
                    created_at, settled_at)
VALUES ('dine_in', (SELECT id FROM dining_tables WHERE name = 'G1'), 'paid', 'LM9', 'cash', 26000, 1300, 27300, 2000,
        3, '2026-03-02 23:50:00', '2026-03-03 00:20:00');
INSERT INTO order_items (order_id, item_id, name, price, tax_rate, qty)
VALUES (10, (SELECT id FROM items WHERE name = 'Paneer Tikka'), 'Paneer Tikka', 26000, 5, 1);
INSERT INTO payments (order_id, mode, amount) VALUES (10, 'cash', 27300);

-- 11. 3 March, 19:30, T1, Ravi serving: Paneer Tikka 273 paid in two cash
--     payments of 100 and 173.
INSERT INTO orders (order_type, table_id, status, bill_no, payment_mode, subtotal, tax_amount, total, waiter_id,
                    user_id, created_at, settled_at)
VALUES ('dine_in', (SELECT id FROM dining_tables WHERE name = 'T1'), 'paid', 'LM10', 'part', 26000, 1300, 27300, 2, 3,
        '2026-03-03 19:30:00', '2026-03-03 20:10:00');
INSERT INTO order_items (order_id, item_id, name, price, tax_rate, qty)
VALUES (11, (SELECT id FROM items WHERE name = 'Paneer Tikka'), 'Paneer Tikka', 26000, 5, 1);
INSERT INTO payments (order_id, mode, amount) VALUES (11, 'cash', 10000), (11, 'cash', 17300);

-- 12. 3 March, 21:00, still running at G1; 13. printed, not yet paid.
INSERT INTO orders (order_type, table_id, status, subtotal, total, created_at)
VALUES ('dine_in', (SELECT id FROM dining_tables WHERE name = 'G1'), 'running', 18000, 18900, '2026-03-03 21:00:00');
INSERT INTO orders (order_type, status, bill_no, subtotal, total, created_at)
VALUES ('takeaway', 'printed', 'LM11', 16000, 16800, '2026-03-03 21:10:00');

-- 14. 20 February, outside the days: a credit bill of 50 still owed.
INSERT INTO orders (order_type, status, bill_no, payment_mode, subtotal, total, is_credit, created_at, settled_at)
VALUES ('takeaway', 'paid', 'LM0', 'credit', 5000, 5000, 1, '2026-02-20 18:00:00', '2026-02-20 18:05:00');

INSERT INTO expenses (date, category, amount) VALUES ('2026-03-02', 'Gas', 50000), ('2026-03-03', 'Groceries', 12000),
                                                     ('2026-03-03', 'Gas', 8000), ('2026-02-28', 'Gas', 1000);
INSERT INTO vendors (name) VALUES ('Fresh Farms');
INSERT INTO purchases (vendor_id, bill_no, date, total, paid) VALUES (1, 'FF-7', '2026-03-03', 75000, 0);
)sql";

}  // namespace backoffice::test
