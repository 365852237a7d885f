// KOTs from a waiter's phone and the kitchen display's routes over real HTTP.

#include "lan/kitchen_routes.h"

#include <gtest/gtest.h>

#include "core/dispatcher.h"
#include "lan/lan_test_support.h"
#include "orders/kot_commands.h"
#include "orders/order_commands.h"
#include "orders/order_list_commands.h"
#include "orders/unprinted.h"

namespace lan {
namespace {

using nlohmann::json;
using testing::kCaptainPin;
using testing::kOwnerPin;

class KitchenRoutes : public testing::LanServer {
 protected:
  void SetUp() override {
    LanServer::SetUp();
    t2_ = number("SELECT id FROM dining_tables WHERE name = 'T2'");
  }
  // A running order on T2 with two unsent lines of the menu; its id.
  std::int64_t new_order(std::int64_t qty = 3) {
    const auto paneer = number("SELECT id FROM items WHERE name = 'Paneer Tikka'");
    const auto rice = number("SELECT id FROM items WHERE name = 'Jeera Rice'");
    const auto half = number(fmt::format("SELECT id FROM item_variants WHERE item_id = {} AND name = 'Half'", rice));
    json body = {{"orderType", "dine_in"},
                 {"tableId", t2_},
                 {"items",
                  {{{"itemId", paneer},
                    {"name", "Paneer Tikka"},
                    {"price", 26000},
                    {"taxRate", 5.0},
                    {"qty", qty},
                    {"note", "less oil"}},
                   {{"itemId", rice},
                    {"name", "Jeera Rice"},
                    {"variantId", half},
                    {"variantName", "Half"},
                    {"price", 10000},
                    {"taxRate", 5.0},
                    {"qty", 1}}}}};
    auto res = post_json("/api/order", kCaptainPin, body.dump());
    EXPECT_EQ(res.status, 200) << res.body;
    return json::parse(res.body)["id"].get<std::int64_t>();
  }
  testing_support::HttpResponse send_kot(std::int64_t order_id, std::string_view pin = kCaptainPin) {
    return request("POST", fmt::format("/api/order/{}/kot", order_id), {{"x-pin", std::string(pin)}});
  }
  testing_support::HttpResponse set_status(std::int64_t kot_id, std::string_view status) {
    return post_json(fmt::format("/api/kds/{}", kot_id), kOwnerPin, json{{"status", status}}.dump());
  }
  std::int64_t t2_ = 0;
};

TEST_F(KitchenRoutes, SendingAKotAnswersItAndTellsThePage) {
  const auto order = new_order();
  clear_events();
  auto res = send_kot(order);
  ASSERT_EQ(res.status, 200) << res.body;
  EXPECT_EQ(res.header("content-type"), "application/json");
  auto kot = json::parse(res.body);
  EXPECT_EQ(kot["kotNo"], 1);
  EXPECT_EQ(kot["orderId"], order);
  EXPECT_EQ(kot["tableName"], "T2");
  EXPECT_EQ(kot["waiterName"], "Ravi");
  EXPECT_EQ(kot["status"], "new");
  EXPECT_EQ(kot["items"], json::parse(R"k([{"name":"Paneer Tikka","qty":3,"note":"less oil","printerId":null},)k"
                                      R"k({"name":"Jeera Rice (Half)","qty":1,"note":"","printerId":null}])k"));
  auto sent = events();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].name, "lan-kot");
  EXPECT_EQ(sent[0].payload, res.body);  // the same KOT, byte for byte
  EXPECT_EQ(sent[1].name, "data-changed");

  // Nothing pending any more: null, and the page still hears of it.
  clear_events();
  auto again = send_kot(order);
  EXPECT_EQ(again.body, "null");
  ASSERT_EQ(events().size(), 1u);
  EXPECT_EQ(events()[0].name, "data-changed");
  // No such order: the phone is told so, and nothing is sent.
  clear_events();
  auto missing = send_kot(order + 50);
  EXPECT_EQ(missing.status, 404);
  EXPECT_EQ(missing.body, fmt::format("Order {} was not found.", order + 50));
  EXPECT_EQ(missing.header("content-type"), "text/plain; charset=utf-8");
  EXPECT_TRUE(events().empty());
}

// The counter takes back what the kitchen was sent; the phone's next KOT
// carries it.
TEST_F(KitchenRoutes, ATakenBackQuantityTravelsAsANegativeLine) {
  dispatcher_.add(orders::order_commands());
  dispatcher_.add(orders::kot_commands());
  dispatcher_.add(orders::order_list_commands());
  const auto order = new_order(3);
  ASSERT_EQ(send_kot(order).status, 200);
  auto loaded = json::parse(call("get_order", json{{"id", order}}));
  json body = {{"id", order}, {"orderType", "dine_in"}, {"tableId", t2_}, {"items", loaded["items"]}};
  body["items"][0]["qty"] = 1;
  ASSERT_TRUE(call("save_order", json{{"input", body}}).starts_with("{"));
  auto kot = json::parse(send_kot(order).body);
  ASSERT_EQ(kot["items"].size(), 1u);
  EXPECT_EQ(kot["items"][0]["qty"], -2);
  EXPECT_EQ(kot["kotNo"], 2);
}

// A KOT is made only for an order that is still open; the phone that asks is
// told the bill is closed, as when it reads the order.
TEST_F(KitchenRoutes, NoKotForAnOrderThatIsNotOpen) {
  const auto order = new_order();
  exec(fmt::format("UPDATE orders SET status = 'paid' WHERE id = {}", order));
  clear_events();
  auto res = send_kot(order);
  EXPECT_EQ(res.status, 404);
  EXPECT_EQ(res.body, "This bill is closed at the counter.");
  EXPECT_EQ(number("SELECT COUNT(*) FROM kots"), 0);
  EXPECT_EQ(number("SELECT COUNT(*) FROM order_items WHERE kot_qty > 0"), 0);
  EXPECT_TRUE(events().empty());
}

// A phone's KOT waits in the database for a counter window to print it from
// the moment it is made: the KOT and its wait are written together or not at
// all. Nothing waits where the counter does not print phone KOTs.
TEST_F(KitchenRoutes, APhoneKotWaitsToPrintFromTheMomentItIsMade) {
  set_setting("printer_host", "192.168.1.50");
  const auto order = new_order();
  const auto sent = send_kot(order);
  ASSERT_EQ(sent.status, 200) << sent.body;
  const auto kot_id = json::parse(sent.body)["id"].get<std::int64_t>();
  const std::string waiting = "SELECT p.kot_id, u.name FROM phone_kot_prints p JOIN users u ON u.id = p.user_id";
  EXPECT_EQ(rows(waiting), fmt::format("{}|Ravi", kot_id));

  // The wait cannot be written: no KOT is made, and the dishes stay to send.
  exec(fmt::format("UPDATE order_items SET qty = qty + 1 WHERE order_id = {}", order));
  exec("CREATE TRIGGER no_room BEFORE INSERT ON phone_kot_prints BEGIN SELECT RAISE(ABORT, 'disk is full'); END;");
  clear_events();
  const auto refused = send_kot(order);
  EXPECT_EQ(refused.status, 400);
  EXPECT_EQ(refused.body, "disk is full");
  EXPECT_EQ(number("SELECT COUNT(*) FROM kots"), 1);
  EXPECT_EQ(number(fmt::format("SELECT SUM(qty - kot_qty) FROM order_items WHERE order_id = {}", order)), 2);
  EXPECT_TRUE(events().empty());
  exec("DROP TRIGGER no_room");

  // Automatic KOT printing off: the KOT is made, and nothing waits to print
  // it; the one that waited goes to the alerts, and every window hears so.
  set_setting("print_kot", "0");
  const auto unprinted = send_kot(order);
  ASSERT_EQ(unprinted.status, 200) << unprinted.body;
  EXPECT_EQ(number("SELECT COUNT(*) FROM kots"), 2);
  EXPECT_EQ(number("SELECT COUNT(*) FROM phone_kot_prints"), 0);
  EXPECT_EQ(rows("SELECT kot_id, reason FROM unprinted_jobs"), fmt::format("{}|said", kot_id));
  bool told = false;
  for (const auto& event : events()) told = told || event.name == orders::kUnprintedChanged;
  EXPECT_TRUE(told);
}

TEST_F(KitchenRoutes, TheKitchenDisplayListsAndMovesKots) {
  EXPECT_EQ(get("/api/kds", kOwnerPin).body, R"({"kots":[],"more":0})");
  const auto order = new_order();
  const std::string kot = send_kot(order).body;
  const auto kot_id = json::parse(kot)["id"].get<std::int64_t>();
  auto list = get("/api/kds", kOwnerPin);
  EXPECT_EQ(list.status, 200);
  EXPECT_EQ(list.body, R"({"kots":[)" + kot + R"(],"more":0})");

  clear_events();
  auto ready = set_status(kot_id, "ready");
  EXPECT_EQ(ready.status, 200);
  EXPECT_EQ(ready.body, "null");
  ASSERT_EQ(events().size(), 1u);
  EXPECT_EQ(events()[0].name, "data-changed");
  const std::string ready_at = text(fmt::format("SELECT ready_at FROM kots WHERE id = {}", kot_id));
  EXPECT_EQ(ready_at.size(), 19u);
  EXPECT_EQ(json::parse(get("/api/kds", kOwnerPin).body)["kots"][0]["status"], "ready");

  for (const char* wrong : {"Ready", " ready", ""}) {
    auto refused = set_status(kot_id, wrong);
    EXPECT_EQ(refused.status, 400) << wrong;
    EXPECT_EQ(refused.body, "Unknown KOT status.");
  }
  EXPECT_EQ(set_status(kot_id, "served").status, 200);
  EXPECT_EQ(text(fmt::format("SELECT ready_at FROM kots WHERE id = {}", kot_id)), ready_at);
  EXPECT_EQ(get("/api/kds", kOwnerPin).body, R"({"kots":[],"more":0})");

  clear_events();
  auto missing = set_status(kot_id + 40, "new");
  EXPECT_EQ(missing.status, 404);
  EXPECT_EQ(missing.body, fmt::format("Ticket {} was not found.", kot_id + 40));
  EXPECT_TRUE(events().empty());
}

TEST_F(KitchenRoutes, WithTheKotSystemOff) {
  const auto order = new_order();
  set_setting("kot_enabled", "0");
  clear_events();
  auto quiet = send_kot(order);
  EXPECT_EQ(quiet.status, 200);
  EXPECT_EQ(quiet.body, "null");
  EXPECT_EQ(number("SELECT COUNT(*) FROM kots"), 0);
  EXPECT_TRUE(events().empty());
  auto wrong = send_kot(order, "0000");
  EXPECT_EQ(wrong.status, 401);
  EXPECT_EQ(wrong.body, "Wrong PIN");

  for (auto res : {get("/api/kds", kOwnerPin), set_status(1, "ready")}) {
    EXPECT_EQ(res.status, 403);
    EXPECT_EQ(res.body, "Kitchen display is off (no KOT system).");
  }
}

}  // namespace
}  // namespace lan
