/*
 * Checks the loaded order by two routes: the `get_order` command, run through `call`, and
 * `load_order` followed by `serialize_order` or `reply_order`. The database tests put rows in with
 * `exec` and then compare the answer text, whole or by the fragment that matters. The last test
 * builds an `Order` in memory and needs no database. Because answers are compared as text, a
 * changed key order or number format fails here even when the JSON means the same.
 */
#include "orders/load.h"

#include <cmath>
#include <limits>

#include "orders/order_test_support.h"

namespace orders {
namespace {

using Load = order_testing::OrderDb;

// Fills nearly every field with a value of its own, so two fields swapped in the answer show up as
// a difference in the text.
TEST_F(Load, TheFullOrderIsWrittenByteForByte) {
  // Payments 201 and 200 and KOT numbers 7 and 3 go in with the higher first, while the answer
  // lists cash (200) before upi (201) and writes "3, 7": insertion order must not show.
  exec(R"sql(
    INSERT INTO areas (id, name) VALUES (50, 'Roof');
    INSERT INTO dining_tables (id, area_id, name) VALUES (60, 50, 'R1');
    INSERT INTO users (id, name, pin_hash, role) VALUES (70, 'Ravi', 'x', 'captain');
    INSERT INTO customers (id, phone, name) VALUES (80, '98220', 'Asha');
    INSERT INTO orders (id, order_type, table_id, status, customer_id, customer_name, customer_phone,
      customer_address, pax, note, discount_type, discount_value, coupon_code, subtotal, discount_amount,
      service_charge, tax_amount, packing_charge, delivery_charge, round_off, total, tip, is_nc, nc_reason,
      is_credit, credit_paid, waiter_id, user_id, bill_no, payment_mode, print_count, cancel_reason, split_from,
      created_at, billed_at, settled_at, loyalty_earned, revision)
    VALUES (14, 'dine_in', 60, 'printed', 80, 'Asha "A"', '98220', 'Lane' || char(10) || '2', 3,
      'no onion\ please' || char(9) || char(1) || ' कांदा नको', 'percent', 10, 'HAPPY', 60000, 6000, 0, 2700,
      0, 0, -700, 56000, 1500, 0, '', 1, 500, 70, 70, 'LM000042', NULL, 2, '', NULL,
      '2025-01-05 12:30:00', '2025-01-05 13:00:00', NULL, 4, 9);
    INSERT INTO order_items (id, order_id, item_id, name, price, tax_rate, qty, kot_qty, note, variant_id,
      variant_name, addons, addon_total)
    VALUES (100, 14, 5, 'Paneer Tikka', 26000, 5, 2, 2, '', NULL, '', '[{"name":"Cheese","price":3000}]', 3000),
           (101, 14, NULL, 'Lassi', 8000, 12.5, 1, 0, 'less sugar', 9, 'Large', '[{"name":"Mint"}]', 0);
    INSERT INTO payments (id, order_id, mode, amount) VALUES (201, 14, 'upi', 2000), (200, 14, 'cash', 1000);
    INSERT INTO kots (order_id, kot_no) VALUES (14, 7), (14, 3);
    INSERT INTO loyalty_moves (customer_id, points, kind) VALUES (80, 10, 'earn'), (80, -4, 'redeem');
    UPDATE settings SET value = '1' WHERE key = 'loyalty_enabled';
  )sql");
  const std::string golden =
      R"({"id":14,"orderType":"dine_in","tableId":60,"tableName":"R1","areaId":50,"status":"printed",)"
      R"("customerId":80,"customerName":"Asha \"A\"","customerPhone":"98220","customerAddress":"Lane\n2","pax":3,)"
      R"("note":"no onion\\ please\t\u0001 कांदा नको","discountType":"percent","discountValue":10.0,)"
      R"("couponCode":"HAPPY","subtotal":60000,"discountAmount":6000,"serviceCharge":0,"taxAmount":2700,)"
      R"("packingCharge":0,"deliveryCharge":0,"roundOff":-700,"total":56000,"tip":1500,"isNc":false,"ncReason":"",)"
      R"("isCredit":true,"creditPaid":500,"waiterId":70,"waiterName":"Ravi","userId":70,"billNo":"LM000042",)"
      R"("paymentMode":null,"printCount":2,"cancelReason":"","splitFrom":null,"createdAt":"2025-01-05 12:30:00",)"
      R"("billedAt":"2025-01-05 13:00:00","settledAt":null,"areaName":"Roof","kotNos":"3, 7","loyaltyEarned":4,)"
      R"("loyaltyBalance":6,"items":[)"
      R"({"id":100,"itemId":5,"name":"Paneer Tikka","variantId":null,"variantName":"","price":26000,)"
      R"("addons":[{"name":"Cheese","price":3000}],"taxRate":5.0,"qty":2,"kotQty":2,"note":""},)"
      R"({"id":101,"itemId":null,"name":"Lassi","variantId":9,"variantName":"Large","price":8000,"addons":[],)"
      R"("taxRate":12.5,"qty":1,"kotQty":0,"note":"less sugar"}],)"
      R"("payments":[{"mode":"cash","amount":1000},{"mode":"upi","amount":2000}],"revision":9,"couponOnPaper":false})";
  EXPECT_EQ(call("get_order", R"({"id":14})"), golden);

  // The network's writer gives the very same bytes.
  auto locked = state().lock();
  // `load_order` expects its caller to hold the database lock, so `locked` has to outlive this
  // call.
  auto order = load_order(locked.db(), 14);
  // An ASSERT, since the lines below dereference the result and must not run on a failed load.
  ASSERT_TRUE(order) << order.error();
  EXPECT_EQ(serialize_order(*order), golden);
  EXPECT_EQ(reply_order(order)->text, golden);
}

TEST_F(Load, AbsentPartsAreNullOrEmpty) {
  // The waiter is deleted after the order is stored, so the answer keeps `waiterId` 70 but has a
  // null `waiterName`. The customer's phone stays out of `customerPhone`, which comes from the
  // order's own row and is empty here.
  exec(R"sql(
    INSERT INTO users (id, name, pin_hash, role) VALUES (70, 'Ravi', 'x', 'captain');
    INSERT INTO customers (id, phone) VALUES (80, '98220');
    INSERT INTO orders (id, order_type, customer_id, waiter_id, created_at)
      VALUES (21, 'takeaway', 80, 70, '2025-01-05 12:30:00');
    DELETE FROM users WHERE id = 70;
  )sql");
  // Loyalty off (the first-run value): no balance even with a customer.
  const std::string bare =
      R"({"id":21,"orderType":"takeaway","tableId":null,"tableName":null,"areaId":null,"status":"running",)"
      R"("customerId":80,"customerName":"","customerPhone":"","customerAddress":"","pax":0,"note":"",)"
      R"("discountType":"percent","discountValue":0.0,"couponCode":"","subtotal":0,"discountAmount":0,)"
      R"("serviceCharge":0,"taxAmount":0,"packingCharge":0,"deliveryCharge":0,"roundOff":0,"total":0,"tip":0,)"
      R"("isNc":false,"ncReason":"","isCredit":false,"creditPaid":0,"waiterId":70,"waiterName":null,"userId":null,)"
      R"("billNo":null,"paymentMode":null,"printCount":0,"cancelReason":"","splitFrom":null,)"
      R"("createdAt":"2025-01-05 12:30:00","billedAt":null,"settledAt":null,"areaName":null,"kotNos":"",)"
      R"("loyaltyEarned":0,"loyaltyBalance":null,"items":[],"payments":[],"revision":0,"couponOnPaper":false})";
  EXPECT_EQ(call("get_order", R"({"id":21})"), bare);
  // Loyalty on, no moves yet: 0.
  exec("UPDATE settings SET value = '1' WHERE key = 'loyalty_enabled'");
  // 0 and null differ: null means the scheme is off, 0 means it is on and the customer has no
  // moves.
  EXPECT_NE(call("get_order", R"({"id":21})").find(R"("loyaltyBalance":0,)"), std::string::npos);
  // A table deleted under an order leaves it without one.
  const auto table = t1();
  exec(fmt::format("UPDATE orders SET table_id = {} WHERE id = 21", table));
  exec(fmt::format("DELETE FROM dining_tables WHERE id = {}", table));
  // Here the id itself becomes null along with the names, unlike `waiterId`, which kept its number
  // after the user was deleted.
  EXPECT_NE(call("get_order", R"({"id":21})").find(R"("tableId":null,"tableName":null,"areaId":null,)"),
            std::string::npos);
}

TEST_F(Load, UnknownOrdersAndBadArgumentsAreRefused) {
  EXPECT_EQ(call("get_order", R"({"id":99})"), "error: Order 99 was not found.");
  EXPECT_EQ(call("get_order", R"({"id":"7"})"),
            "error: invalid args `id` for command `get_order`: invalid type: string \"7\", expected i64");
  // A real is refused even when its value is whole; the id has to be written as an integer.
  EXPECT_EQ(call("get_order", R"({"id":7.0})"),
            "error: invalid args `id` for command `get_order`: invalid type: floating point `7.0`, expected i64");
  // A stored value of the wrong kind fails the load rather than guessing.
  exec_past_rules("INSERT INTO orders (id, order_type, pax) VALUES (5, 'takeaway', 'two')");
  // The index counts from 0, so pax is the eleventh column read, the same place it has in the
  // JSON. Inserting or moving a column before it changes this message.
  EXPECT_EQ(call("get_order", R"({"id":5})"), "error: Invalid column type Text at index: 10, name: pax");
}

// JSON has no way to write infinity or NaN, so both become null instead of making the answer
// unreadable.
TEST(OrderJson, RealsKeepAFractionAndNonFiniteOnesAreNull) {
  Order order;
  order.discount_value = std::numeric_limits<double>::quiet_NaN();
  // The three rates become three lines of one order: infinity gives null, 0.1 stays short, and
  // 1e21 is written with an exponent, which already marks it as a real without an added ".0".
  for (double rate : {std::numeric_limits<double>::infinity(), 0.1, 1e21}) {
    OrderItem item;
    item.tax_rate = rate;
    order.items.push_back(item);
  }
  const std::string text = serialize_order(order);
  EXPECT_NE(text.find(R"("discountValue":null,)"), std::string::npos) << text;
  EXPECT_NE(text.find(R"("addons":[],"taxRate":null,)"), std::string::npos) << text;
  EXPECT_NE(text.find(R"("taxRate":0.1,)"), std::string::npos) << text;
  EXPECT_NE(text.find(R"("taxRate":1e+21,)"), std::string::npos) << text;
  // Text that is not UTF-8 (written to the database by something else) is
  // answered with a replacement character rather than failing the answer.
  order.note = "bad \xff byte";
  // The bytes EF BF BD are U+FFFD in UTF-8. The space after each hex escape matters: without it
  // the "b" of "byte" would be read as another hex digit.
  EXPECT_NE(serialize_order(order).find("\"note\":\"bad \xEF\xBF\xBD byte\""), std::string::npos);
}

}  // namespace
}  // namespace orders
