/*
 * Puts prices from the database on the lines of an order. price_from_menu first loads what the
 * lines share: the stored lines of an existing order and the markup of the table's area. It then
 * walks the lines once, sending a line without an id through price_new_line, which looks up the
 * item, its size and its add-ons in that order, and matching a line with an id against the stored
 * lines. The first refusal or database error ends the walk, and lines handled before it stay
 * changed, so the caller can use the input only after success.
 */
#include "orders/menu_prices.h"

#include <fmt/format.h>

#include <algorithm>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "menu/areas.h"
#include "orders/line_size.h"

namespace orders {

namespace {

constexpr const char* kStoredLinesSql =
    "SELECT id, price, tax_rate, addons FROM order_items WHERE order_id = ?1 ORDER BY id";
constexpr const char* kTableAreaSql =
    "SELECT a.markup_type, a.markup_value FROM dining_tables t JOIN areas a ON a.id = t.area_id WHERE t.id = ?1";
constexpr const char* kMenuItemSql = "SELECT name, price, tax_rate, available FROM items WHERE id = ?1";
// The first of two add-ons with one name, in the order the counter lists them.
constexpr const char* kItemAddonsSql =
    "SELECT a.name, a.price FROM addons a JOIN item_addon_groups l ON l.group_id = a.group_id "
    "WHERE l.item_id = ?1 AND a.available = 1 ORDER BY l.group_id, a.sort, a.id";

struct StoredLine {
  std::int64_t price = 0;
  double tax_rate = 0;
  std::vector<Addon> addons;
};

struct MenuItem {
  std::string name;
  std::int64_t price = 0;
  double tax_rate = 0;
  bool available = false;
};

// The sentence names the item as the phone showed it; a phone that sent no
// name gets a sentence all the same.
std::string not_on_menu(const std::string& name) {
  if (name.empty()) return "That item is not on the menu.";
  return fmt::format("{} is not on the menu.", name);
}

// Loads the lines keyed by their id. The query is limited to one order, so the id of a line on
// another order is not found in the map. An order without lines gives an empty map, not an error.
base::Result<std::unordered_map<std::int64_t, StoredLine>> stored_lines(db::Connection& conn, std::int64_t order_id) {
  std::unordered_map<std::int64_t, StoredLine> lines;
  auto stmt = TRY(conn.prepare(kStoredLinesSql));
  TRY(stmt.bind(1, order_id));
  while (TRY(stmt.step())) {
    lines[TRY(stmt.get_int64(0))] =
        StoredLine{TRY(stmt.get_int64(1)), TRY(stmt.get_double(2)), parse_addons(TRY(stmt.get_text(3)))};
  }
  return lines;
}

// The markup of the table's area, as the counter applies it: only to a
// dine-in order at a table that has an area.
base::Result<std::optional<menu::Area>> order_area(db::Connection& conn, const OrderInput& input) {
  // An empty result means no markup. A table without an area ends the same way further down,
  // because the inner join then yields no row.
  if (input.order_type != "dine_in" || !input.table_id) return std::optional<menu::Area>{};
  return db::query_optional_row(
      conn, kTableAreaSql,
      [](db::Statement& row) -> base::Result<menu::Area> {
        menu::Area area;
        area.markup_type = TRY(row.get_text(0));
        area.markup_value = TRY(row.get_double(1));
        return area;
      },
      *input.table_id);
}

base::Result<std::optional<MenuItem>> menu_item(db::Connection& conn, std::int64_t item_id) {
  return db::query_optional_row(
      conn, kMenuItemSql,
      [](db::Statement& row) -> base::Result<MenuItem> {
        return MenuItem{TRY(row.get_text(0)), TRY(row.get_int64(1)), TRY(row.get_double(2)), TRY(row.get_bool(3))};
      },
      item_id);
}

base::Result<std::vector<Addon>> item_addons(db::Connection& conn, std::int64_t item_id) {
  std::vector<Addon> addons;
  auto stmt = TRY(conn.prepare(kItemAddonsSql));
  TRY(stmt.bind(1, item_id));
  while (TRY(stmt.step())) addons.push_back(Addon{TRY(stmt.get_text(0)), TRY(stmt.get_int64(1))});
  return addons;
}

base::Status price_new_line(db::Connection& conn, OrderItem& line, const std::optional<menu::Area>& area) {
  // A name alone cannot price a line: without an item id the line gets the same refusal as an id
  // the menu does not hold.
  if (!line.item_id) return base::fail(not_on_menu(line.name));
  const auto item = TRY(menu_item(conn, *line.item_id));
  if (!item) return base::fail(not_on_menu(line.name));
  if (!item->available) return base::fail(fmt::format("{} is not available.", item->name));

  std::int64_t price = item->price;
  std::string size_name;
  // The price of a size replaces the item's price and is not added to it: an item at 20000 with a
  // size at 30000 goes on at 30000 before markup. Without a size the empty size name stays and
  // clears whatever name was sent.
  if (const auto size = TRY(line_size(conn, line, item->name))) {
    if (!size->available) return base::fail(fmt::format("Size {} of {} is not available.", size->name, item->name));
    price = size->price;
    size_name = size->name;
  }

  if (!line.addons.empty()) {
    const auto offered = TRY(item_addons(conn, *line.item_id));
    for (auto& addon : line.addons) {
      // Names must match exactly, capitals included. The price sent with the add-on plays no part
      // in the match.
      const auto match =
          std::find_if(offered.begin(), offered.end(), [&](const Addon& a) { return a.name == addon.name; });
      if (match == offered.end()) {
        return base::fail(fmt::format("Add-on {} is not available for {}.", addon.name, item->name));
      }
      // Takes over the menu's name and price together, so the price that was sent is gone.
      addon = *match;
    }
  }

  // Written only after the checks, since the refusals above still need the name as it was sent.
  line.name = item->name;
  line.variant_name = std::move(size_name);
  // The markup works on the item's or size's price alone; the add-ons keep their menu price.
  line.price = area ? TRY(menu::area_price(price, *area)) : price;
  line.tax_rate = item->tax_rate;
  return {};
}

}  // namespace

base::Status price_from_menu(db::Connection& conn, OrderInput& input) {
  std::unordered_map<std::int64_t, StoredLine> stored;
  if (input.id) stored = TRY(stored_lines(conn, *input.id));
  const auto area = TRY(order_area(conn, input));
  for (auto& line : input.items) {
    if (!line.id) {
      TRY(price_new_line(conn, line, area));
      continue;
    }
    const auto kept = stored.find(*line.id);
    if (kept == stored.end()) continue;
    // The stored price is taken as it is, without the area's markup, even if the order now names
    // another table.
    line.price = kept->second.price;
    line.tax_rate = kept->second.tax_rate;
    line.addons = kept->second.addons;
  }
  return {};
}

}  // namespace orders
