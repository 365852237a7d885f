#pragma once
// A dish that comes in sizes is sold in one of them. A new line of such a
// dish that names no size would cost the item's own price, which the menu
// never charges for it; a size of another dish would carry that dish's price
// and name. Both are refused wherever an order line comes into being.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "core/db.h"
#include "orders/order_records.h"

namespace orders {

// One size of a menu item as the menu holds it now.
struct MenuSize {
  std::int64_t id = 0;
  std::string name;
  std::int64_t price = 0;
  bool available = false;
};

// The size that `line`, a new line, names among the sizes of its own item
// `line.item_id`: none for an item without sizes when the line names none.
// Refuses a line of an item with sizes that names none ("Choose a size for
// {dish}.") and a size that is not one of its item's own, another item's or
// one that does not exist ("Size {size} of {dish} is not on the menu.").
// `dish` is the dish as the sender showed it. A line without an item is
// food the menu does not list, and has no sizes to name. The caller holds
// the database lock.
base::Result<std::optional<MenuSize>> line_size(db::Connection& conn, const OrderItem& line, std::string_view dish);

// Refuses the first new line of `items` whose size line_size refuses, naming
// the dish as the line does.
base::Status check_line_sizes(db::Connection& conn, const std::vector<OrderItem>& items);

}  // namespace orders
