#include "orders/waiter_save.h"

#include <fmt/format.h>

#include <algorithm>
#include <compare>
#include <cstdint>
#include <map>
#include <vector>

#include "core/open_order.h"
#include "orders/load.h"
#include "orders/menu_prices.h"
#include "orders/save.h"

namespace orders {

namespace {

constexpr std::string_view kStoredOrderSql =
    "SELECT status, discount_type, discount_value, coupon_code, packing_charge, delivery_charge, tip, waiter_id, "
    "revision, table_id FROM orders WHERE id = ?1";
// Every stored line of the order, named as the KOT names it.
constexpr std::string_view kStoredLinesSql =
    "SELECT id, item_id, variant_id, "
    "name || CASE WHEN variant_name <> '' THEN ' (' || variant_name || ')' ELSE '' END, qty, kot_qty "
    "FROM order_items WHERE order_id = ?1 ORDER BY id";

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
};

// A dish as the kitchen cooks it: a menu item in one size. A line typed in at
// the counter, of no menu item, is known by its name as the KOT prints it.
struct Dish {
  std::optional<std::int64_t> item_id;
  std::optional<std::int64_t> variant_id;
  std::string name;
  auto operator<=>(const Dish&) const = default;
};

Dish dish_of(std::optional<std::int64_t> item_id, std::optional<std::int64_t> variant_id, std::string name) {
  if (item_id) return Dish{item_id, variant_id, {}};
  return Dish{std::nullopt, std::nullopt, std::move(name)};
}

struct StoredLine {
  std::int64_t id = 0;
  Dish dish;
  std::string label;  // as the KOT names it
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
        return stored;
      },
      id);
}

base::Result<std::vector<StoredLine>> load_stored_lines(db::Connection& conn, std::int64_t order_id) {
  auto stmt = TRY(conn.prepare(kStoredLinesSql));
  TRY(stmt.bind(1, order_id));
  std::vector<StoredLine> lines;
  while (TRY(stmt.step())) {
    StoredLine line;
    line.id = TRY(stmt.get_int64(0));
    line.label = TRY(stmt.get_text(3));
    line.dish = dish_of(TRY(stmt.get_opt_int64(1)), TRY(stmt.get_opt_int64(2)), line.label);
    line.qty = TRY(stmt.get_int64(4));
    line.kot_qty = TRY(stmt.get_int64(5));
    lines.push_back(std::move(line));
  }
  return lines;
}

// The first sent line the phone would lower below what the kitchen has of it,
// or drop. The kitchen cooks by its tickets: a sent line dropped and the same
// dish put on a new line would print as a cancellation and a new order, so a
// line keeps its own floor even where the order's total would stay the same.
// Every mention of a line counts, so naming it twice cannot slip a lower
// quantity in.
const StoredLine* first_line_taken_back(const std::vector<StoredLine>& stored, const std::vector<OrderItem>& items) {
  for (const auto& line : stored) {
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

// Quantities sent from a phone can be as large as the number type allows: a
// sum of them stops at the largest instead of wrapping round below what the
// kitchen has.
void add_to(std::int64_t& total, std::int64_t qty) {
  if (__builtin_add_overflow(total, qty, &total)) total = qty < 0 ? INT64_MIN : INT64_MAX;
}

// The first stored line of a dish of which the order, once saved, would hold
// less than the kitchen has. What the kitchen has of a line is what it was
// sent, or less where the counter has already taken some back and the kitchen
// has yet to hear of it. The order is judged by its total per dish, not line
// by line, so that no new line can take back what a sent line holds. A
// stored line the input names keeps the quantity of its last mention, as the
// save writes it; one it leaves out holds nothing; a line id of another order
// changes nothing.
const StoredLine* first_dish_taken_back(const std::vector<StoredLine>& stored, const std::vector<OrderItem>& items) {
  std::map<Dish, std::int64_t> kitchen_has;
  std::map<Dish, std::int64_t> after_save;
  std::map<std::int64_t, std::int64_t> named;  // stored line id → quantity of its last mention
  for (const auto& item : items) {
    if (item.id) {
      named.insert_or_assign(*item.id, item.qty);
    } else {
      const std::string label =
          item.variant_name.empty() ? item.name : fmt::format("{} ({})", item.name, item.variant_name);
      add_to(after_save[dish_of(item.item_id, item.variant_id, label)], item.qty);
    }
  }
  for (const auto& line : stored) {
    add_to(kitchen_has[line.dish], std::max<std::int64_t>(std::min(line.qty, line.kot_qty), 0));
    if (const auto it = named.find(line.id); it != named.end()) add_to(after_save[line.dish], it->second);
  }
  for (const auto& line : stored) {
    if (after_save[line.dish] < kitchen_has[line.dish]) return &line;
  }
  return nullptr;
}

}  // namespace

base::Result<Order> save_waiter_order(db::Connection& conn, OrderInput input, std::optional<std::int64_t> staff_id) {
  TRY(check_order_input(input));
  if (input.id) {
    const auto stored = TRY(load_stored_order(conn, *input.id));
    if (!stored) return base::not_found(std::string(kOrderNotFoundText));
    // A settled, cancelled or merged bill is gone from the floor: the phone
    // is told so, not that it could still be changed at the counter.
    if (!core::is_open_order_status(stored->status)) return base::not_found(std::string(kOrderClosedText));
    // A printed bill is the counter's to change, even though it is still open.
    if (stored->status != "running") return base::conflict(std::string(kOrderPrintedText));
    TRY(require_revision(input.revision, stored->revision));
    // Moving to another table follows the rule of a new order there.
    if (input.table_id && input.table_id != stored->table_id) {
      if (TRY(core::table_is_taken(conn, *input.table_id))) return base::conflict(std::string(kTableTakenText));
    }
    input.discount_type = stored->discount_type;
    input.discount_value = stored->discount_value;
    input.coupon_code = stored->coupon_code;
    input.packing_charge = stored->packing_charge;
    input.delivery_charge = stored->delivery_charge;
    input.tip = stored->tip;
    input.waiter_id = stored->waiter_id ? stored->waiter_id : staff_id;
  } else {
    // A negative charge would take money off the bill.
    if (input.packing_charge < 0 || input.delivery_charge < 0) return base::fail(std::string(kNegativeChargeText));
    input.discount_value = 0;
    input.coupon_code.clear();
    input.tip = 0;
    input.waiter_id = staff_id;
  }
  input.user_id = staff_id;
  TRY(price_from_menu(conn, input));
  // New lines are judged as the menu knows them, once it has confirmed them.
  if (input.id) {
    const auto stored_lines = TRY(load_stored_lines(conn, *input.id));
    const StoredLine* line = first_line_taken_back(stored_lines, input.items);
    if (!line) line = first_dish_taken_back(stored_lines, input.items);
    if (line) {
      return base::conflict(
          fmt::format("{} was already sent to the kitchen. Ask the counter to cancel it.", line->label));
    }
  }
  return upsert_order(conn, input);
}

base::Result<Order> load_waiter_order(db::Connection& conn, std::int64_t order_id) {
  auto order = TRY(load_order(conn, order_id));
  if (!core::is_open_order_status(order.status)) return base::not_found(std::string(kOrderClosedText));
  return order;
}

}  // namespace orders
