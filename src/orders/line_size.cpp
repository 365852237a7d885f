/*
 * Matches a new order line's size against the sizes its menu item has now. check_line_sizes runs
 * line_size over a whole list and stops at the first refusal, while line_size also hands back the
 * matching size with its current price and availability.
 */
#include "orders/line_size.h"

#include <fmt/format.h>

#include <algorithm>

namespace orders {

namespace {

constexpr std::string_view kItemSizesSql =
    "SELECT id, name, price, available FROM item_variants WHERE item_id = ?1 ORDER BY sort, id";

// The sentence names the size as the sender showed it; a sender that sent no
// name gets a sentence all the same.
std::string size_not_on_menu(const std::string& size, std::string_view dish) {
  if (size.empty()) return fmt::format("That size of {} is not on the menu.", dish);
  return fmt::format("Size {} of {} is not on the menu.", size, dish);
}

base::Result<std::vector<MenuSize>> item_sizes(db::Connection& conn, std::int64_t item_id) {
  auto stmt = TRY(conn.prepare(kItemSizesSql));
  TRY(stmt.bind(1, item_id));
  std::vector<MenuSize> sizes;
  while (TRY(stmt.step())) {
    sizes.push_back(
        MenuSize{TRY(stmt.get_int64(0)), TRY(stmt.get_text(1)), TRY(stmt.get_int64(2)), TRY(stmt.get_bool(3))});
  }
  return sizes;
}

}  // namespace

base::Result<std::optional<MenuSize>> line_size(db::Connection& conn, const OrderItem& line, std::string_view dish) {
  std::vector<MenuSize> sizes;
  // Without an item the list stays empty, so a line that still names a size is refused below as
  // not on the menu.
  if (line.item_id) sizes = TRY(item_sizes(conn, *line.item_id));
  if (!line.variant_id) {
    if (!sizes.empty()) return base::fail(fmt::format("Choose a size for {}.", dish));
    return std::optional<MenuSize>{};
  }
  const auto own = std::ranges::find(sizes, *line.variant_id, &MenuSize::id);
  if (own == sizes.end()) return base::fail(size_not_on_menu(line.variant_name, dish));
  // Copied out, because the iterator points into a vector that ends with this call.
  return std::optional<MenuSize>(*own);
}

base::Status check_line_sizes(db::Connection& conn, const std::vector<OrderItem>& items) {
  for (const auto& line : items) {
    // An id marks a line already stored; it keeps its size even if the menu has since dropped it.
    if (line.id) continue;
    TRY(line_size(conn, line, line.name.empty() ? "this dish" : line.name));
  }
  return {};
}

}  // namespace orders
