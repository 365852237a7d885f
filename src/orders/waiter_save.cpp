#include "orders/waiter_save.h"

#include <fmt/format.h>

#include <algorithm>
#include <vector>

#include "core/open_order.h"
#include "orders/load.h"
#include "orders/menu_prices.h"
#include "orders/save.h"

namespace orders {

namespace {

constexpr std::string_view kStoredOrderSql =
    "SELECT status, discount_type, discount_value, coupon_code, packing_charge, delivery_charge, tip, waiter_id, "
    "revision, table_id, order_type, customer_name, customer_phone, customer_address, customer_id "
    "FROM orders WHERE id = ?1";
// The lines the kitchen has been sent some of, named as the KOT names them.
constexpr std::string_view kSentLinesSql =
    "SELECT id, name || CASE WHEN variant_name <> '' THEN ' (' || variant_name || ')' ELSE '' END, qty, kot_qty "
    "FROM order_items WHERE order_id = ?1 AND kot_qty > 0 ORDER BY id";

// The fields of a stored order that a waiter's save keeps or checks.
struct StoredOrder {
  std::string status;
  std::string discount_type;
  double discount_value = 0;
  std::string coupon_code;
  std::int64_t packing_charge = 0;
  std::int64_t delivery_charge = 0;
  std::int64_t tip = 0;
  std::optional<std::int64_t> waiter_id;
  std::int64_t revision = 0;
  std::optional<std::int64_t> table_id;
  std::string order_type;
  std::string customer_name;
  std::string customer_phone;
  std::string customer_address;
  std::optional<std::int64_t> customer_id;
};

struct SentLine {
  std::int64_t id = 0;
  std::string dish;
  std::int64_t qty = 0;
  std::int64_t kot_qty = 0;
};

base::Result<std::optional<StoredOrder>> load_stored_order(db::Connection& conn, std::int64_t id) {
  return db::query_optional_row(
      conn, kStoredOrderSql,
      [](db::Statement& row) -> base::Result<StoredOrder> {
        StoredOrder stored;
        stored.status = TRY(row.get_text(0));
        stored.discount_type = TRY(row.get_text(1));
        stored.discount_value = TRY(row.get_double(2));
        stored.coupon_code = TRY(row.get_text(3));
        stored.packing_charge = TRY(row.get_int64(4));
        stored.delivery_charge = TRY(row.get_int64(5));
        stored.tip = TRY(row.get_int64(6));
        stored.waiter_id = TRY(row.get_opt_int64(7));
        stored.revision = TRY(row.get_int64(8));
        stored.table_id = TRY(row.get_opt_int64(9));
        stored.order_type = TRY(row.get_text(10));
        stored.customer_name = TRY(row.get_text(11));
        stored.customer_phone = TRY(row.get_text(12));
        stored.customer_address = TRY(row.get_text(13));
        stored.customer_id = TRY(row.get_opt_int64(14));
        return stored;
      },
      id);
}

base::Result<std::vector<SentLine>> load_sent_lines(db::Connection& conn, std::int64_t order_id) {
  auto stmt = TRY(conn.prepare(kSentLinesSql));
  TRY(stmt.bind(1, order_id));
  std::vector<SentLine> lines;
  while (TRY(stmt.step())) {
    lines.push_back(
        SentLine{TRY(stmt.get_int64(0)), TRY(stmt.get_text(1)), TRY(stmt.get_int64(2)), TRY(stmt.get_int64(3))});
  }
  return lines;
}

// The first sent line the phone would lower below what the kitchen has of it,
// or drop. A line the counter has already lowered below it, and whose taking
// back has not reached the kitchen yet, may stay where the counter left it.
// Every mention of a line counts, so naming it twice cannot slip a lower
// quantity in. With no line below 0 and no new line below 1
// (check_order_input), the order then holds at least as much of every dish
// as the kitchen has; and a sent line dropped for a new line of the same dish
// is refused too, which the kitchen would read as a cancellation.
const SentLine* first_line_taken_back(const std::vector<SentLine>& sent, const std::vector<OrderItem>& items) {
  for (const auto& line : sent) {
    const std::int64_t floor = std::min(line.qty, line.kot_qty);
    if (floor <= 0) continue;
    bool kept = false;
    for (const auto& item : items) {
      if (item.id != line.id) continue;
      if (item.qty < floor) return &line;
      kept = true;
    }
    if (!kept) return &line;
  }
  return nullptr;
}

}  // namespace

base::Result<Order> save_waiter_order(db::Connection& conn, OrderInput input, std::optional<std::int64_t> staff_id) {
  TRY(check_order_input(input));
  std::optional<std::int64_t> customer_id;
  if (input.id) {
    const auto stored = TRY(load_stored_order(conn, *input.id));
    if (!stored) return base::not_found(std::string(kOrderNotFoundText));
    // A settled, cancelled or merged bill is gone from the floor: the phone
    // is told so, not that it could still be changed at the counter.
    if (!core::is_open_order_status(stored->status)) return base::not_found(std::string(kOrderClosedText));
    // A printed bill is the counter's to change, even though it is still open.
    if (stored->status != "running") return base::conflict(std::string(kOrderPrintedText));
    TRY(require_revision(input.revision, stored->revision));
    // Before a line of a long order is compared with the kitchen's or priced.
    TRY(check_order_lines(conn, *input.id, input.items));
    // The type sets the service charge and the area markup: a phone keeps
    // it, and keeps the order on a table (any free one) or off the tables.
    if (input.order_type != stored->order_type || input.table_id.has_value() != stored->table_id.has_value()) {
      return base::fail(std::string(kPhoneOrderTypeText));
    }
    // Moving to another table follows the rule of a new order there.
    if (input.table_id && input.table_id != stored->table_id) {
      if (TRY(core::table_is_taken(conn, *input.table_id))) return base::conflict(std::string(kTableTakenText));
    }
    const auto sent = TRY(load_sent_lines(conn, *input.id));
    if (const SentLine* line = first_line_taken_back(sent, input.items)) {
      return base::conflict(
          fmt::format("{} was already sent to the kitchen. Ask the counter to cancel it.", line->dish));
    }
    input.discount_type = stored->discount_type;
    input.discount_value = stored->discount_value;
    input.coupon_code = stored->coupon_code;
    input.packing_charge = stored->packing_charge;
    input.delivery_charge = stored->delivery_charge;
    input.tip = stored->tip;
    input.waiter_id = stored->waiter_id ? stored->waiter_id : staff_id;
    input.customer_name = stored->customer_name;
    input.customer_phone = stored->customer_phone;
    input.customer_address = stored->customer_address;
    customer_id = stored->customer_id;
  } else {
    if (input.order_type != "dine_in" || !input.table_id) return base::fail(std::string(kPhoneOrderTypeText));
    // Charges are money, set at the counter: a phone's order on a table
    // starts with none, whatever the phone sends.
    input.packing_charge = 0;
    input.delivery_charge = 0;
    input.discount_value = 0;
    input.coupon_code.clear();
    input.tip = 0;
    input.waiter_id = staff_id;
    input.customer_name.clear();
    input.customer_phone.clear();
    input.customer_address.clear();
  }
  input.user_id = staff_id;
  TRY(price_from_menu(conn, input));
  return upsert_order_keeping_customer(conn, input, customer_id);
}

base::Result<Order> load_waiter_order(db::Connection& conn, std::int64_t order_id) {
  auto order = TRY(load_order(conn, order_id));
  if (!core::is_open_order_status(order.status)) return base::not_found(std::string(kOrderClosedText));
  return order;
}

}  // namespace orders
