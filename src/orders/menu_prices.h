#pragma once
// A waiter's phone says what the guests ordered, never what it costs: the
// price of every new line comes from the menu, and a line already on the
// order keeps the price it was stored with.

#include "base/result.h"
#include "core/db.h"
#include "orders/order_records.h"

namespace orders {

// Makes the lines of `input`, an order sent from a phone, cost what the
// counter would charge:
// - a line without an id takes its name, size name, unit price and tax rate
//   from the menu by `itemId` and `variantId`, a size of the item's own as
//   line_size finds it (on a dine-in order the price carries the markup of
//   its table's area), and each add-on its name and
//   price from the available add-ons of the groups linked to the item,
//   matched by name;
// - a line of the stored order `input.id` keeps its stored price, tax rate
//   and add-ons; its quantity and note are the phone's.
// An item, size or add-on that is not on the menu, or not available, refuses
// the order with a sentence that names it. Any other line id is left as it
// is: saving changes nothing for it. The caller holds the database lock.
base::Status price_from_menu(db::Connection& conn, OrderInput& input);

}  // namespace orders
