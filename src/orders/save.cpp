#include "orders/save.h"

#include <fmt/format.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <unordered_set>
#include <vector>

#include "base/text.h"
#include "core/open_order.h"
#include "core/number.h"
#include "orders/bills.h"
#include "orders/calc.h"
#include "orders/coupon_minimum.h"
#include "orders/line_count.h"
#include "orders/line_size.h"
#include "orders/load.h"

namespace orders {

namespace {

// An empty name or address never blanks what the customer row already holds.
constexpr const char* kUpsertCustomerSql =
    "INSERT INTO customers (phone, name, address) VALUES (?1, ?2, ?3) "
    "ON CONFLICT(phone) DO UPDATE SET "
    "name = CASE WHEN excluded.name <> '' THEN excluded.name ELSE customers.name END, "
    "address = CASE WHEN excluded.address <> '' THEN excluded.address ELSE customers.address END";
constexpr const char* kCustomerIdSql = "SELECT id FROM customers WHERE phone = ?1";
constexpr const char* kOrderStatusSql = "SELECT status, revision FROM orders WHERE id = ?1";
// The waiter changes only when one is named; the order's creator never does.
constexpr const char* kUpdateOrderSql =
    "UPDATE orders SET order_type = ?1, table_id = ?2, customer_name = ?3, customer_phone = ?4, "
    "customer_address = ?5, pax = ?6, note = ?7, discount_type = ?8, discount_value = ?9, coupon_code = ?10, "
    "packing_charge = ?11, delivery_charge = ?12, tip = ?13, waiter_id = COALESCE(?14, waiter_id), "
    "customer_id = ?15, revision = revision + 1 WHERE id = ?16";
constexpr const char* kInsertOrderSql =
    "INSERT INTO orders (order_type, table_id, customer_name, customer_phone, customer_address, pax, note, "
    "discount_type, discount_value, coupon_code, packing_charge, delivery_charge, tip, waiter_id, customer_id, "
    "user_id) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16)";
// Only the order's own line is touched: an id from another order changes nothing.
constexpr const char* kUpdateLineSql =
    "UPDATE order_items SET qty = ?1, note = ?2, price = ?3, addons = ?4, addon_total = ?5 "
    "WHERE id = ?6 AND order_id = ?7";
constexpr const char* kInsertLineSql =
    "INSERT INTO order_items (order_id, item_id, name, price, tax_rate, qty, note, variant_id, variant_name, "
    "addons, addon_total) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11)";
constexpr const char* kStoredLinesSql = "SELECT id, kot_qty FROM order_items WHERE order_id = ?1 ORDER BY id";
constexpr const char* kZeroLineSql = "UPDATE order_items SET qty = 0 WHERE id = ?1";
constexpr const char* kDeleteLineSql = "DELETE FROM order_items WHERE id = ?1";

base::Result<std::optional<std::int64_t>> link_customer(db::Connection& conn, const OrderInput& input) {
  const std::string phone(base::trim(input.customer_phone));
  if (phone.empty()) return std::optional<std::int64_t>{};
  TRY(db::execute(conn, kUpsertCustomerSql, phone, base::trim(input.customer_name),
                  base::trim(input.customer_address)));
  return std::optional<std::int64_t>(TRY(db::query_int64(conn, kCustomerIdSql, phone)));
}

base::Result<std::int64_t> write_order_row(db::Connection& conn, const OrderInput& in,
                                           std::optional<std::int64_t> customer_id) {
  if (in.id) {
    const auto stored = TRY(db::query_optional_row(
        conn, kOrderStatusSql,
        [](db::Statement& s) -> base::Result<std::pair<std::string, std::int64_t>> {
          return std::pair{TRY(s.get_text(0)), TRY(s.get_int64(1))};
        },
        *in.id));
    if (!stored) return base::not_found("Order", *in.id);
    const auto& [status, revision] = *stored;
    TRY(require_open(status));
    // Two devices each saving the copy they loaded would silently drop each
    // other's lines: the later one is refused and reloads instead.
    TRY(require_revision(in.revision, revision));
    TRY(db::execute(conn, kUpdateOrderSql, in.order_type, in.table_id, in.customer_name, in.customer_phone,
                    in.customer_address, in.pax, in.note, in.discount_type, in.discount_value, in.coupon_code,
                    in.packing_charge, in.delivery_charge, in.tip, in.waiter_id, customer_id, *in.id));
    // Whatever the save changed, the guest's paper may no longer show the bill.
    TRY(reopen_printed_bill(conn, *in.id));
    return *in.id;
  }
  if (in.table_id && TRY(core::table_is_taken(conn, *in.table_id))) return base::conflict(std::string(kTableTakenText));
  TRY(db::execute(conn, kInsertOrderSql, in.order_type, in.table_id, in.customer_name, in.customer_phone,
                  in.customer_address, in.pax, in.note, in.discount_type, in.discount_value, in.coupon_code,
                  in.packing_charge, in.delivery_charge, in.tip, in.waiter_id, customer_id, in.user_id));
  return conn.last_insert_rowid();
}

// What one unit of the line's add-ons costs together.
base::Result<std::int64_t> addon_total_of(const OrderItem& line) {
  std::int64_t total = 0;
  for (const auto& addon : line.addons) total = TRY(core::Paise(total).plus(addon.price, kNumbersTooLarge));
  return total;
}

struct StoredLine {
  std::int64_t id = 0;
  std::int64_t kot_qty = 0;
};

base::Result<std::vector<StoredLine>> stored_lines(db::Connection& conn, std::int64_t order_id) {
  auto stmt = TRY(conn.prepare(kStoredLinesSql));
  TRY(stmt.bind(1, order_id));
  std::vector<StoredLine> stored;
  while (TRY(stmt.step())) stored.push_back(StoredLine{TRY(stmt.get_int64(0)), TRY(stmt.get_int64(1))});
  return stored;
}

// What the order holds once the save is written: the stored lines the input
// names, those it drops that the kitchen has still to hear of, and the new
// ones. The input's own length counts too, so that lines naming no line of
// this order, which the save passes over, are no way to send an order of any
// length.
base::Status check_lines(const std::vector<StoredLine>& stored, const std::vector<OrderItem>& items) {
  std::unordered_set<std::int64_t> named;
  std::int64_t after = 0;
  for (const auto& line : items) {
    if (line.id) {
      named.insert(*line.id);
    } else {
      ++after;
    }
  }
  for (const auto& line : stored) {
    if (named.contains(line.id) || line.kot_qty > 0) ++after;
  }
  return check_line_count(std::max(after, std::ssize(items)), std::ssize(stored));
}

// `stored` is what the order held before the save.
base::Status write_lines(db::Connection& conn, std::int64_t order_id, const std::vector<OrderItem>& items,
                         const std::vector<StoredLine>& stored) {
  auto update = TRY(conn.prepare(kUpdateLineSql));
  auto insert = TRY(conn.prepare(kInsertLineSql));
  std::unordered_set<std::int64_t> kept;
  for (const auto& line : items) {
    const std::int64_t addon_total = TRY(addon_total_of(line));
    const std::string addons = addons_to_json(line.addons);
    if (line.id) {
      update.reset();
      TRY(update.bind_all(line.qty, line.note, line.price, addons, addon_total, *line.id, order_id));
      TRY(update.run());
      kept.insert(*line.id);
    } else {
      insert.reset();
      TRY(insert.bind_all(order_id, line.item_id, line.name, line.price, line.tax_rate, line.qty, line.note,
                          line.variant_id, line.variant_name, addons, addon_total));
      TRY(insert.run());
      kept.insert(conn.last_insert_rowid());
    }
  }

  // Lines the input no longer has: gone if the kitchen never heard of them;
  // otherwise kept at quantity 0 so that the next KOT takes them back.
  for (const auto& line : stored) {
    if (kept.contains(line.id)) continue;
    TRY(db::execute(conn, line.kot_qty > 0 ? kZeroLineSql : kDeleteLineSql, line.id));
  }
  return {};
}

constexpr std::string_view kAnyLine = "a line";

// The line as the cashier knows it.
std::string line_label(const OrderItem& line) {
  if (line.name.empty()) return std::string(kAnyLine);
  if (line.variant_name.empty()) return line.name;
  return fmt::format("{} ({})", line.name, line.variant_name);
}

}  // namespace

base::Status check_order_input(const OrderInput& input) {
  if (std::ranges::find(kOrderTypes, input.order_type) == kOrderTypes.end()) {
    return base::fail(std::string(kUnknownOrderTypeText));
  }
  // A new order is all new lines: one past the limit is refused before a
  // line of it is looked at.
  if (!input.id) TRY(check_line_count(std::ssize(input.items), 0));
  const std::int64_t most = core::most_of(core::column_rule("order_items", "qty"));
  for (const auto& line : input.items) {
    if (line.qty < 0) return base::fail(fmt::format("The quantity of {} cannot be below 0.", line_label(line)));
    if (!line.id && line.qty < 1) {
      return base::fail(fmt::format("The quantity of {} must be at least 1.", line_label(line)));
    }
    if (line.qty > most) {
      return base::fail(fmt::format("The quantity of {} must be at most {}.", line_label(line), core::grouped(most)));
    }
  }
  return {};
}

base::Status check_order_values(const OrderInput& input) {
  const std::pair<std::string_view, db::Value> fields[] = {
      {"customer_name", input.customer_name},
      {"customer_phone", input.customer_phone},
      {"customer_address", input.customer_address},
      {"pax", input.pax},
      {"note", input.note},
      {"discount_type", input.discount_type},
      {"discount_value", input.discount_value},
      {"coupon_code", input.coupon_code},
      {"packing_charge", input.packing_charge},
      {"delivery_charge", input.delivery_charge},
      {"tip", input.tip},
  };
  for (const auto& [column, value] : fields) TRY(core::check_value("orders", column, value));
  for (const auto& line : input.items) {
    const std::int64_t addon_total = TRY(addon_total_of(line));
    // Each refusal names the dish in place of the rule's "a line".
    const std::pair<std::string_view, db::Value> values[] = {
        {"price", line.price},
        {"tax_rate", line.tax_rate},
        {"addon_total", addon_total},
        {"note", line.note},
        {"name", line.name},
        {"variant_name", line.variant_name},
        {"addons", addons_to_json(line.addons)},
    };
    for (const auto& [column, value] : values) {
      const core::ColumnRule& rule = core::column_rule("order_items", column);
      if (core::holds(rule, value)) continue;
      std::string field(rule.field);
      // A name too long to read is not repeated back.
      if (const auto at = field.rfind(kAnyLine); at != std::string::npos && column != "name") {
        field.replace(at, kAnyLine.size(), line_label(line));
      }
      return base::fail(core::refusal(rule, field));
    }
  }
  return {};
}

namespace {

// The customer link of an order whose sender may not touch the customer book.
struct KeptCustomer {
  std::optional<std::int64_t> id;
};

constexpr const char* kApprovedOnlyManual = "Only a discount typed in by the cashier is approved.";
constexpr const char* kSavedDiscountSql =
    "SELECT discount_type, discount_value, coupon_code, discount_amount FROM orders WHERE id = ?1";

// "10%" or "₹30": the discount as the cashier typed it and the bill holds it.
std::string discount_text(const std::string& type, double value) {
  return type == "percent" ? fmt::format("{}%", value) : fmt::format("₹{}", value);
}

// The audit entry of an approved discount, written from the row just saved:
// the log then says what the bill gives, never what a page meant to give.
base::Status record_discount(db::Connection& conn, std::int64_t order_id, const core::Approval& approval) {
  auto [type, value, code, amount] = TRY(db::query_row(
      conn, kSavedDiscountSql,
      [](db::Statement& s) -> base::Result<std::tuple<std::string, double, std::string, std::int64_t>> {
        return std::tuple{TRY(s.get_text(0)), TRY(s.get_double(1)), TRY(s.get_text(2)), TRY(s.get_int64(3))};
      },
      order_id));
  // A coupon or no discount asks no approval.
  if (!code.empty() || !(value > 0)) return base::input_error(kApprovedOnlyManual);
  return core::record_approved(
      conn, approval,
      {.action = "discount", .order_id = order_id, .amount = amount, .detail = discount_text(type, value)});
}

// Without a kept customer, the customer is linked or created by the order's phone.
base::Result<Order> write_order(db::Connection& conn, const OrderInput& input, std::optional<KeptCustomer> kept,
                                const std::optional<core::Approval>& approval = std::nullopt) {
  TRY(check_order_input(input));
  TRY(check_order_values(input));
  // Read once under the lock for the check and the write alike. A new order
  // has none, and check_order_input has weighed its length.
  std::vector<StoredLine> stored;
  if (input.id) {
    stored = TRY(stored_lines(conn, *input.id));
    // Before a line of a long order is looked up on the menu.
    TRY(check_lines(stored, input.items));
  }
  TRY(check_line_sizes(conn, input.items));
  auto tx = TRY(db::Transaction::begin(conn));
  // A new order has no ground to keep.
  std::optional<CouponGround> before;
  if (input.id) before = TRY(coupon_ground(conn, *input.id));
  std::optional<std::int64_t> customer_id = kept ? kept->id : std::nullopt;
  if (!kept) customer_id = TRY(link_customer(conn, input));
  const std::int64_t order_id = TRY(write_order_row(conn, input, customer_id));
  TRY(write_lines(conn, order_id, input.items, stored));
  TRY(recalc_order(conn, order_id));
  // A dish taken off is never refused for the coupon: the coupon comes off
  // instead. A save that changed neither dishes nor discount (a customer
  // added, a note) leaves a printed bill's coupon as the guest holds it.
  const bool same = before && *before == TRY(coupon_ground(conn, order_id));
  TRY(drop_unmet_coupon(conn, order_id, same ? CouponCheck::Unchanged : CouponCheck::Changed));
  if (approval) TRY(record_discount(conn, order_id, *approval));
  TRY(tx.commit());
  return load_order(conn, order_id);
}

}  // namespace

base::Status check_order_lines(db::Connection& conn, std::int64_t order_id, const std::vector<OrderItem>& items) {
  return check_lines(TRY(stored_lines(conn, order_id)), items);
}

base::Result<Order> upsert_order(db::Connection& conn, const OrderInput& input,
                                 const std::optional<core::Approval>& approval) {
  return write_order(conn, input, std::nullopt, approval);
}

base::Result<Order> upsert_order_keeping_customer(db::Connection& conn, const OrderInput& input,
                                                  std::optional<std::int64_t> customer_id) {
  return write_order(conn, input, KeptCustomer{customer_id});
}

base::Result<core::RawJson> save_order(core::AppState& state, const OrderInput& input,
                                       const std::optional<core::Approval>& approval) {
  base::Result<Order> order = [&] {
    auto locked = state.lock();
    return upsert_order(locked.db(), input, approval);
  }();
  return reply_order(order);
}

}  // namespace orders
