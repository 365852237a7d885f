/*
 * Builds a complete Order from several reads on one connection. The order row comes first and
 * decides whether the order exists; its lines and payments follow, then the area name, loyalty
 * balance and KOT numbers that depend on what was read. A failed read ends the load with its
 * error, except for the area name. get_order turns the same result into the reply.
 */
#include "orders/load.h"

#include "core/settings.h"
#include "orders/kot.h"

namespace orders {

namespace {

// Columns are read by position in read_order_row, so the two must change together. The left joins
// keep an order that has no table or no waiter; an inner join would make it look missing.
constexpr const char* kOrderRowSql =
    "SELECT o.id, o.order_type, o.table_id, t.name, t.area_id, o.status, o.customer_id, o.customer_name, "
    "o.customer_phone, o.customer_address, o.pax, o.note, o.discount_type, o.discount_value, o.coupon_code, "
    "o.subtotal, o.discount_amount, o.service_charge, o.tax_amount, o.packing_charge, o.delivery_charge, "
    "o.round_off, o.total, o.tip, o.is_nc, o.nc_reason, o.is_credit, o.credit_paid, o.waiter_id, w.name, "
    "o.user_id, o.bill_no, o.payment_mode, o.print_count, o.cancel_reason, o.split_from, o.created_at, "
    "o.billed_at, o.settled_at, o.loyalty_earned, o.revision, o.coupon_on_paper "
    "FROM orders o "
    "LEFT JOIN dining_tables t ON t.id = o.table_id "
    "LEFT JOIN users w ON w.id = o.waiter_id "
    "WHERE o.id = ?1";
// Ordering by id keeps the lines in the order they were added, and read_line takes the columns by
// position.
constexpr const char* kOrderLinesSql =
    "SELECT id, item_id, name, price, tax_rate, qty, kot_qty, note, variant_id, variant_name, addons "
    "FROM order_items WHERE order_id = ?1 ORDER BY id";
constexpr const char* kOrderPaymentsSql = "SELECT mode, amount FROM payments WHERE order_id = ?1 ORDER BY id";
constexpr const char* kAreaNameSql = "SELECT name FROM areas WHERE id = ?1";
// SUM over no rows is NULL in SQL, so COALESCE makes a customer without moves count as 0.
constexpr const char* kLoyaltyBalanceSql = "SELECT COALESCE(SUM(points),0) FROM loyalty_moves WHERE customer_id=?1";

// Indexes 0 to 41 follow the select list of kOrderRowSql. A column put in the middle shifts those
// after it, so a new one is simplest at the end. The optional getters take the columns that may be
// NULL, among them the joined table and waiter names.
base::Status read_order_row(const db::Statement& s, Order& o) {
  o.id = TRY(s.get_int64(0));
  o.order_type = TRY(s.get_text(1));
  o.table_id = TRY(s.get_opt_int64(2));
  o.table_name = TRY(s.get_opt_text(3));
  o.area_id = TRY(s.get_opt_int64(4));
  o.status = TRY(s.get_text(5));
  o.customer_id = TRY(s.get_opt_int64(6));
  o.customer_name = TRY(s.get_text(7));
  o.customer_phone = TRY(s.get_text(8));
  o.customer_address = TRY(s.get_text(9));
  o.pax = TRY(s.get_int64(10));
  o.note = TRY(s.get_text(11));
  o.discount_type = TRY(s.get_text(12));
  o.discount_value = TRY(s.get_double(13));
  o.coupon_code = TRY(s.get_text(14));
  o.subtotal = TRY(s.get_int64(15));
  o.discount_amount = TRY(s.get_int64(16));
  o.service_charge = TRY(s.get_int64(17));
  o.tax_amount = TRY(s.get_int64(18));
  o.packing_charge = TRY(s.get_int64(19));
  o.delivery_charge = TRY(s.get_int64(20));
  o.round_off = TRY(s.get_int64(21));
  o.total = TRY(s.get_int64(22));
  o.tip = TRY(s.get_int64(23));
  o.is_nc = TRY(s.get_bool(24));
  o.nc_reason = TRY(s.get_text(25));
  o.is_credit = TRY(s.get_bool(26));
  o.credit_paid = TRY(s.get_int64(27));
  o.waiter_id = TRY(s.get_opt_int64(28));
  o.waiter_name = TRY(s.get_opt_text(29));
  o.user_id = TRY(s.get_opt_int64(30));
  o.bill_no = TRY(s.get_opt_text(31));
  o.payment_mode = TRY(s.get_opt_text(32));
  o.print_count = TRY(s.get_int64(33));
  o.cancel_reason = TRY(s.get_text(34));
  o.split_from = TRY(s.get_opt_int64(35));
  o.created_at = TRY(s.get_text(36));
  o.billed_at = TRY(s.get_opt_text(37));
  o.settled_at = TRY(s.get_opt_text(38));
  o.loyalty_earned = TRY(s.get_int64(39));
  o.revision = TRY(s.get_int64(40));
  o.coupon_on_paper = TRY(s.get_bool(41));
  return {};
}

base::Result<OrderItem> read_line(const db::Statement& s) {
  OrderItem line;
  line.id = TRY(s.get_int64(0));
  line.item_id = TRY(s.get_opt_int64(1));
  line.name = TRY(s.get_text(2));
  line.price = TRY(s.get_int64(3));
  line.tax_rate = TRY(s.get_double(4));
  line.qty = TRY(s.get_int64(5));
  line.kot_qty = TRY(s.get_int64(6));
  line.note = TRY(s.get_text(7));
  line.variant_id = TRY(s.get_opt_int64(8));
  line.variant_name = TRY(s.get_text(9));
  // Add-ons are stored as JSON text in one column and become a list here.
  line.addons = parse_addons(TRY(s.get_text(10)));
  return line;
}

}  // namespace

base::Result<std::int64_t> customer_loyalty_balance(db::Connection& conn, std::int64_t customer_id) {
  return db::query_int64(conn, kLoyaltyBalanceSql, customer_id);
}

// The blocks end each statement before the next query is prepared.
base::Result<Order> load_order(db::Connection& conn, std::int64_t order_id) {
  Order order;
  {
    auto stmt = TRY(conn.prepare(kOrderRowSql));
    TRY(stmt.bind(1, order_id));
    // No row means no such order, and the load stops before asking for lines or payments.
    if (!TRY(stmt.step())) return base::not_found("Order", order_id);
    TRY(read_order_row(stmt, order));
  }
  {
    auto stmt = TRY(conn.prepare(kOrderLinesSql));
    TRY(stmt.bind(1, order_id));
    while (TRY(stmt.step())) order.items.push_back(TRY(read_line(stmt)));
  }
  {
    auto stmt = TRY(conn.prepare(kOrderPaymentsSql));
    TRY(stmt.bind(1, order_id));
    while (TRY(stmt.step())) order.payments.push_back(Payment{TRY(stmt.get_text(0)), TRY(stmt.get_int64(1))});
  }
  // The area comes through the table, so an order without a table has none to look up.
  if (order.area_id) {
    // The area's name is a nicety: any failure here leaves it out.
    auto name = db::query_text(conn, kAreaNameSql, *order.area_id);
    if (name) order.area_name = std::move(*name);
  }
  // The setting is read only for an order with a customer. With loyalty switched off the balance
  // keeps its default, even if the customer has points.
  if (order.customer_id && TRY(core::setting_is(conn, "loyalty_enabled", "1"))) {
    order.loyalty_balance = TRY(customer_loyalty_balance(conn, *order.customer_id));
  }
  order.kot_nos = TRY(order_kot_nos(conn, order_id));
  return order;
}

base::Result<core::RawJson> get_order(db::Connection& conn, std::int64_t order_id) {
  // The result is passed on whole, so a failed load reaches reply_order as an error.
  return reply_order(load_order(conn, order_id));
}

}  // namespace orders
