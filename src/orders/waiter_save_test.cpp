#include "orders/waiter_save.h"

#include <gtest/gtest.h>

#include "orders/order_test_support.h"

namespace orders {
namespace {

using WaiterSave = order_testing::OrderDb;

// The network route answers each kind with its own status, so a refusal of the
// wrong kind would tell the phone to reload when it should not, or the reverse.
// An order of a type or place a phone may not give is a refusal of what the
// phone asks, not someone else's change: the phone keeps its copy.
TEST_F(WaiterSave, RefusalsNameTheirKindAndChangeNothing) {
  const auto running = add_order("running", std::nullopt, "takeaway");
  const auto printed = add_order("printed", std::nullopt, "takeaway");
  struct Case {
    const char* what;
    std::optional<std::int64_t> id;
    std::string_view order_type;
    std::optional<std::int64_t> table_id;
    std::optional<std::int64_t> revision;
    std::int64_t packing_charge;
    base::ErrorKind kind;
    std::string_view text;
  };
  const Case cases[] = {
      {"unknown order", 999, "takeaway", {}, {}, 0, base::ErrorKind::NotFound, kOrderNotFoundText},
      {"printed bill", printed, "takeaway", {}, {}, 0, base::ErrorKind::Conflict, kOrderPrintedText},
      {"overtaken copy", running, "takeaway", {}, 5, 0, base::ErrorKind::Conflict, kStaleOrderText},
      {"a new pick-up order", {}, "takeaway", {}, {}, 0, base::ErrorKind::Refused, kPhoneOrderTypeText},
      {"a pick-up order made dine-in", running, "dine_in", {}, {}, 0, base::ErrorKind::Refused, kPhoneOrderTypeText},
      {"a pick-up order put on a table",
       running,
       "takeaway",
       t1(),
       {},
       0,
       base::ErrorKind::Refused,
       kPhoneOrderTypeText},
  };
  const std::string before = rows("SELECT * FROM orders ORDER BY id");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    OrderInput input;
    input.id = c.id;
    input.order_type = c.order_type;
    input.table_id = c.table_id;
    input.revision = c.revision;
    input.packing_charge = c.packing_charge;
    auto locked = state().lock();
    const auto saved = save_waiter_order(locked.db(), input, std::nullopt);
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error().kind, c.kind);
    EXPECT_EQ(saved.error().text, c.text);
  }
  EXPECT_EQ(rows("SELECT * FROM orders ORDER BY id"), before);
}

// Charges are money, and a phone's wish about money is not taken: a new
// order from a phone starts with none, whatever it sends.
TEST_F(WaiterSave, ANewOrderFromAPhoneStartsWithoutChargesOrDiscount) {
  const std::int64_t sent[] = {-100, 5000, std::int64_t{1} << 60};
  for (const std::int64_t charge : sent) {
    SCOPED_TRACE(charge);
    exec("DELETE FROM order_items; DELETE FROM orders");
    OrderInput input;
    input.order_type = "dine_in";
    input.table_id = t1();
    input.packing_charge = charge;
    input.delivery_charge = charge;
    input.tip = charge;
    input.discount_type = "flat";
    input.discount_value = 50;
    {
      auto locked = state().lock();
      const auto saved = save_waiter_order(locked.db(), input, std::nullopt);
      ASSERT_TRUE(saved) << saved.error().text;
    }
    EXPECT_EQ(rows("SELECT packing_charge, delivery_charge, tip, discount_value, total FROM orders"), "0|0|0|0|0");
  }
}

}  // namespace
}  // namespace orders
