#include "orders/bills.h"

#include "orders/order_test_support.h"

namespace orders {
namespace {

using nlohmann::json;
using order_testing::line;
using Bills = order_testing::OrderDb;

TEST_F(Bills, PrintingNumbersOnceAndCountsEveryPrint) {
  auto order = save({{"orderType", "dine_in"}, {"tableId", t1()}, {"items", {line("Tea", 2000, 1)}}});
  const auto args = fmt::format(R"({{"orderId":{}}})", order["id"].get<std::int64_t>());
  auto first = json::parse(call("print_bill", args));
  EXPECT_EQ(first["status"], "printed");
  EXPECT_EQ(first["billNo"], "LM000001");
  EXPECT_EQ(first["printCount"], 1);
  EXPECT_TRUE(first["billedAt"].is_string());
  auto second = json::parse(call("print_bill", args));
  EXPECT_EQ(second["billNo"], "LM000001");
  EXPECT_EQ(second["billedAt"], first["billedAt"]);
  EXPECT_EQ(second["printCount"], 2);
  EXPECT_EQ(call("print_bill", R"({"orderId":999})"), "error: Order 999 was not found.");
}

TEST_F(Bills, PrintingRefusesAClosedOrderBeforeTakingANumber) {
  for (const char* status : {"cancelled", "merged", "paid"}) {
    const auto id = add_order(status, std::nullopt, "takeaway");
    EXPECT_EQ(call("print_bill", fmt::format(R"({{"orderId":{}}})", id)),
              fmt::format("error: Order is already {}.", status));
    EXPECT_EQ(rows(fmt::format("SELECT bill_no, print_count, status FROM orders WHERE id = {}", id)),
              fmt::format("NULL|0|{}", status));
  }
  EXPECT_EQ(rows("SELECT COUNT(*) FROM settings WHERE key = 'bill_seq'"), "0");
  // The next real bill still gets the first number.
  const auto id = add_order("running", std::nullopt, "takeaway");
  EXPECT_EQ(json::parse(call("print_bill", fmt::format(R"({{"orderId":{}}})", id)))["billNo"], "LM000001");
}

TEST_F(Bills, AReprintCountsForAnyOrderAndChangesNothingElse) {
  const auto id = add_order("paid", std::nullopt, "takeaway");
  exec(fmt::format("UPDATE orders SET bill_no = 'LM000009', total = 5000, print_count = 1 WHERE id = {}", id));
  auto again = json::parse(call("reprint_bill", fmt::format(R"({{"orderId":{}}})", id)));
  EXPECT_EQ(again["printCount"], 2);
  EXPECT_EQ(again["status"], "paid");
  EXPECT_EQ(again["billNo"], "LM000009");
  EXPECT_EQ(again["total"], 5000);
  EXPECT_EQ(call("reprint_bill", R"({"orderId":999})"), "error: Order 999 was not found.");
}

TEST_F(Bills, OnlyAnOpenOrderCanBeCancelled) {
  auto order = save({{"orderType", "dine_in"}, {"tableId", t1()}, {"items", {line("Tea", 2000, 1)}}});
  const std::int64_t id = order["id"];
  call("print_bill", fmt::format(R"({{"orderId":{}}})", id));
  EXPECT_EQ(call("cancel_order", fmt::format(R"({{"orderId":{},"reason":"guest left"}})", id)), "null");
  EXPECT_EQ(rows(fmt::format("SELECT status, cancel_reason, bill_no, total FROM orders WHERE id = {}", id)),
            "cancelled|guest left|LM000001|2100");
  EXPECT_EQ(call("cancel_order", fmt::format(R"({{"orderId":{},"reason":"again"}})", id)),
            "error: Only running orders can be cancelled.");
  EXPECT_EQ(call("cancel_order", R"({"orderId":999,"reason":""})"), "error: Order 999 was not found.");
  const auto running = add_order("running", std::nullopt, "takeaway");
  EXPECT_EQ(call("cancel_order", fmt::format(R"({{"orderId":{},"reason":""}})", running)), "null");
  EXPECT_EQ(rows(fmt::format("SELECT status, cancel_reason FROM orders WHERE id = {}", running)), "cancelled|");
}

}  // namespace
}  // namespace orders
