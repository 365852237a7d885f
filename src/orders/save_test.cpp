#include "orders/save.h"

#include "orders/kot.h"
#include "orders/order_test_support.h"

namespace orders {
namespace {

using nlohmann::json;
using order_testing::line;
using Save = order_testing::OrderDb;

TEST_F(Save, ANewDineInOrderIsStoredRunningWithItsBill) {
  auto tea = line("Tea", 2000, 2);
  tea["addons"] = json::array({{{"name", "Honey"}, {"price", 500}}});
  tea["kotQty"] = 5;  // never taken from the sender
  auto order = save({{"orderType", "dine_in"}, {"tableId", t1()}, {"pax", 2}, {"items", {tea, line("Soup", 9000, 1, 18)}}});
  EXPECT_EQ(order["status"], "running");
  EXPECT_EQ(order["tableName"], "T1");
  EXPECT_EQ(order["subtotal"], 14000);
  EXPECT_EQ(order["taxAmount"], 250 + 1620);
  EXPECT_EQ(order["total"], 15900);
  EXPECT_EQ(order["roundOff"], 30);
  EXPECT_EQ(order["items"][0]["kotQty"], 0);
  EXPECT_EQ(order["items"][0]["addons"], json::parse(R"([{"name":"Honey","price":500}])"));
  EXPECT_EQ(rows("SELECT addons, addon_total, kot_qty FROM order_items ORDER BY id"),
            "[{\"name\":\"Honey\",\"price\":500}]|500|0\n[]|0|0");
}

TEST_F(Save, ARefusalOnABusyTableLeavesNothingBehind) {
  save({{"orderType", "dine_in"}, {"tableId", t1()}, {"items", json::array()}});
  const auto before = rows("SELECT COUNT(*) FROM orders") + rows("SELECT COUNT(*) FROM order_items");
  const json second = {{"orderType", "dine_in"},
                       {"tableId", t1()},
                       {"customerPhone", "9822000000"},
                       {"customerName", "Asha"},
                       {"items", {line("Tea", 2000, 1)}}};
  EXPECT_EQ(call("save_order", json{{"input", second}}.dump()), "error: This table already has a running order.");
  EXPECT_EQ(rows("SELECT COUNT(*) FROM customers"), "0");
  EXPECT_EQ(rows("SELECT COUNT(*) FROM orders") + rows("SELECT COUNT(*) FROM order_items"), before);
  // A printed order holds the table too; one without a table is never checked.
  exec("UPDATE orders SET status = 'printed'");
  EXPECT_EQ(call("save_order", json{{"input", second}}.dump()), "error: This table already has a running order.");
  save({{"orderType", "takeaway"}, {"items", json::array()}});
  save({{"orderType", "takeaway"}, {"items", json::array()}});
  // A database refusal rolls back the customer as well.
  EXPECT_EQ(call("save_order", json{{"input", {{"orderType", "dine_in"}, {"tableId", 9999}, {"customerPhone", "1"},
                                                {"items", json::array()}}}}
                                   .dump()),
            "error: FOREIGN KEY constraint failed");
  EXPECT_EQ(rows("SELECT COUNT(*) FROM customers"), "0");
}

TEST_F(Save, LinesLeavingTheInputAreDeletedUnlessTheKitchenHasThem) {
  auto order = save({{"orderType", "takeaway"}, {"items", {line("Tea", 2000, 2), line("Soup", 9000, 1)}}});
  const std::int64_t id = order["id"];
  const std::int64_t tea = order["items"][0]["id"];
  const std::int64_t soup = order["items"][1]["id"];

  // Soup removed before any KOT: gone.
  auto tea_line = order["items"][0];
  order = save({{"id", id}, {"orderType", "takeaway"}, {"items", {tea_line}}});
  EXPECT_EQ(rows(fmt::format("SELECT COUNT(*) FROM order_items WHERE id = {}", soup)), "0");

  // Tea sent to the kitchen (2), then removed: it stays at 0 and the next
  // KOT takes the 2 back.
  {
    auto locked = state().lock();
    auto kot = create_kot(locked.db(), id);
    ASSERT_TRUE(kot) << kot.error();
  }
  order = save({{"id", id}, {"orderType", "takeaway"}, {"items", json::array()}});
  EXPECT_EQ(rows(fmt::format("SELECT qty, kot_qty FROM order_items WHERE id = {}", tea)), "0|2");
  EXPECT_EQ(order["total"], 0);
  {
    auto locked = state().lock();
    auto kot = create_kot(locked.db(), id);
    ASSERT_TRUE(kot) << kot.error();
    ASSERT_TRUE(kot->has_value());
    ASSERT_EQ((*kot)->items.size(), 1u);
    EXPECT_EQ((*kot)->items[0].qty, -2);
  }

  // A quantity lowered below what was sent is stored as sent; the bill counts it.
  order = save({{"id", id}, {"orderType", "takeaway"}, {"items", {line("Naan", 4000, 3)}}});
  json naan = order["items"][0];
  {
    auto locked = state().lock();
    ASSERT_TRUE(create_kot(locked.db(), id));
  }
  naan["qty"] = 1;
  order = save({{"id", id}, {"orderType", "takeaway"}, {"items", {naan}}});
  EXPECT_EQ(order["items"][0]["qty"], 1);
  EXPECT_EQ(order["items"][0]["kotQty"], 3);
  EXPECT_EQ(order["subtotal"], 4000);
}

TEST_F(Save, APrintedOrderSavedAgainRunsWithItsBillNumber) {
  auto order = save({{"orderType", "dine_in"}, {"tableId", t1()}, {"items", {line("Tea", 2000, 1)}}});
  const std::int64_t id = order["id"];
  auto printed = json::parse(call("print_bill", fmt::format(R"({{"orderId":{}}})", id)));
  ASSERT_EQ(printed["status"], "printed");
  auto items = printed["items"];
  items.push_back(line("Soup", 9000, 1));
  order = save({{"id", id}, {"orderType", "dine_in"}, {"tableId", t1()}, {"items", items}});
  EXPECT_EQ(order["status"], "running");
  EXPECT_EQ(order["billNo"], printed["billNo"]);
  EXPECT_EQ(order["billedAt"], printed["billedAt"]);
  EXPECT_EQ(order["printCount"], 1);
  EXPECT_EQ(order["subtotal"], 11000);
}

TEST_F(Save, AClosedOrderOrAnUnknownOneCannotBeSaved) {
  const auto paid = add_order("paid", std::nullopt);
  const auto merged = add_order("merged", std::nullopt);
  const auto save_as = [&](std::int64_t id) {
    return call("save_order", json{{"input", {{"id", id}, {"orderType", "takeaway"}, {"items", json::array()}}}}.dump());
  };
  EXPECT_EQ(save_as(paid), "error: Order is already paid.");
  EXPECT_EQ(save_as(merged), "error: Order is already merged.");
  EXPECT_EQ(save_as(9999), "error: Query returned no rows");
}

TEST_F(Save, AnotherOrdersLineIdIsIgnored) {
  auto other = save({{"orderType", "takeaway"}, {"items", {line("Tea", 2000, 2)}}});
  const std::int64_t foreign = other["items"][0]["id"];
  auto mine = save({{"orderType", "takeaway"}, {"items", {line("Soup", 9000, 1)}}});
  auto stolen = line("Tea", 1, 50);
  stolen["id"] = foreign;
  mine = save({{"id", mine["id"]}, {"orderType", "takeaway"}, {"items", {mine["items"][0], stolen}}});
  EXPECT_EQ(mine["items"].size(), 1u);
  EXPECT_EQ(mine["subtotal"], 9000);
  EXPECT_EQ(rows(fmt::format("SELECT order_id, price, qty FROM order_items WHERE id = {}", foreign)),
            fmt::format("{}|2000|2", other["id"].get<std::int64_t>()));
}

TEST_F(Save, TheCustomerIsFoundByTheTrimmedPhone) {
  auto first = save({{"orderType", "delivery"},
                     {"customerPhone", " 9822000000\t"},
                     {"customerName", " Asha "},
                     {"customerAddress", "Lane 2"},
                     {"items", json::array()}});
  EXPECT_EQ(rows("SELECT phone, name, address FROM customers"), "9822000000|Asha|Lane 2");
  EXPECT_EQ(first["customerPhone"], " 9822000000\t");  // the order keeps what was sent
  const std::int64_t customer = first["customerId"];

  // Empty name and address never blank the stored ones; new ones replace them.
  auto second = save({{"orderType", "delivery"}, {"customerPhone", "9822000000"}, {"items", json::array()}});
  EXPECT_EQ(second["customerId"], customer);
  EXPECT_EQ(rows("SELECT name, address FROM customers"), "Asha|Lane 2");
  save({{"orderType", "delivery"}, {"customerPhone", "9822000000"}, {"customerName", "Asha K"}, {"items", json::array()}});
  EXPECT_EQ(rows("SELECT name, address FROM customers"), "Asha K|Lane 2");

  // Saved again without a phone, the order loses its customer.
  second = save({{"id", second["id"]}, {"orderType", "delivery"}, {"items", json::array()}});
  EXPECT_TRUE(second["customerId"].is_null());
  EXPECT_EQ(rows("SELECT COUNT(*) FROM customers"), "1");
}

TEST_F(Save, TheWaiterChangesOnlyWhenNamedAndTheCreatorNever) {
  const auto waiter = insert("INSERT INTO users (name, pin_hash, role) VALUES ('Ravi', 'x', 'captain')");
  const auto other = insert("INSERT INTO users (name, pin_hash, role) VALUES ('Meena', 'y', 'captain')");
  auto order = save({{"orderType", "takeaway"}, {"waiterId", waiter}, {"userId", waiter}, {"items", json::array()}});
  EXPECT_EQ(order["waiterName"], "Ravi");
  order = save({{"id", order["id"]}, {"orderType", "takeaway"}, {"userId", other}, {"items", json::array()}});
  EXPECT_EQ(order["waiterId"], waiter);
  EXPECT_EQ(order["userId"], waiter);
  order = save({{"id", order["id"]}, {"orderType", "takeaway"}, {"waiterId", other}, {"items", json::array()}});
  EXPECT_EQ(order["waiterName"], "Meena");
}

TEST_F(Save, AnOverflowingLineIsRefusedAndNothingIsWritten) {
  EXPECT_EQ(call("save_order",
                 json{{"input", {{"orderType", "takeaway"}, {"items", {line("Gold", 1'000'000'000'000'000'000, 10)}}}}}
                     .dump()),
            "error: The numbers on this order are too large.");
  auto addons = line("Tea", 1, 1);
  addons["addons"] = json::array({{{"name", "a"}, {"price", INT64_MAX}}, {{"name", "b"}, {"price", 1}}});
  EXPECT_EQ(call("save_order", json{{"input", {{"orderType", "takeaway"}, {"items", {addons}}}}}.dump()),
            "error: The numbers on this order are too large.");
  EXPECT_EQ(rows("SELECT COUNT(*) FROM orders"), "0");
}

TEST_F(Save, AnUnreadableInputIsRefusedBeforeAnythingIsWritten) {
  EXPECT_EQ(call("save_order", R"({"input":{"orderType":"takeaway","items":[{"name":"Tea","price":1,"taxRate":5}]}})"),
            "error: invalid args `input` for command `save_order`: missing field `qty`");
  EXPECT_EQ(call("save_order", R"({"input":{"orderType":"takeaway"}})"),
            "error: invalid args `input` for command `save_order`: missing field `items`");
  EXPECT_EQ(rows("SELECT COUNT(*) FROM orders"), "0");
}

}  // namespace
}  // namespace orders
