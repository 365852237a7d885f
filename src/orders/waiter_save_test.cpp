#include "orders/waiter_save.h"

#include <gtest/gtest.h>

#include "orders/order_test_support.h"

namespace orders {
namespace {

using WaiterSave = order_testing::OrderDb;

// The network route answers each kind with its own status, so a refusal of the
// wrong kind would tell the phone to reload when it should not, or the reverse.
TEST_F(WaiterSave, RefusalsNameTheirKindAndChangeNothing) {
  const auto running = add_order("running", std::nullopt, "takeaway");
  const auto printed = add_order("printed", std::nullopt, "takeaway");
  struct Case {
    const char* what;
    std::optional<std::int64_t> id;
    std::optional<std::int64_t> revision;
    std::int64_t packing_charge;
    base::ErrorKind kind;
    std::string_view text;
  } cases[] = {
      {"unknown order", 999, std::nullopt, 0, base::ErrorKind::NotFound, kOrderNotFoundText},
      {"printed bill", printed, std::nullopt, 0, base::ErrorKind::Conflict, kOrderPrintedText},
      {"overtaken copy", running, 5, 0, base::ErrorKind::Conflict, kStaleOrderText},
      {"negative charge on a new order", std::nullopt, std::nullopt, -100, base::ErrorKind::Refused,
       kNegativeChargeText},
  };
  const std::string before = rows("SELECT id, status, revision, packing_charge FROM orders ORDER BY id");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    OrderInput input;
    input.id = c.id;
    input.order_type = "takeaway";
    input.revision = c.revision;
    input.packing_charge = c.packing_charge;
    auto locked = state().lock();
    const auto saved = save_waiter_order(locked.db(), input, std::nullopt);
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error().kind, c.kind);
    EXPECT_EQ(saved.error().text, c.text);
  }
  EXPECT_EQ(rows("SELECT id, status, revision, packing_charge FROM orders ORDER BY id"), before);
}

}  // namespace
}  // namespace orders
