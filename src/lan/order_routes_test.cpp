// Saving and reading orders from a waiter's phone over real HTTP.

#include "lan/order_routes.h"

#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "core/dispatcher.h"
#include "lan/lan_test_support.h"
#include "orders/kot_commands.h"
#include "orders/order_commands.h"
#include "orders/order_list_commands.h"

namespace lan {
namespace {

using nlohmann::json;
using testing::kCaptainPin;
using testing::kOwnerPin;

class OrderRoutes : public testing::LanServer {
 protected:
  void SetUp() override {
    LanServer::SetUp();
    t4_ = number("SELECT id FROM dining_tables WHERE name = 'T4'");
    paneer_ = number("SELECT id FROM items WHERE name = 'Paneer Tikka'");
  }

  // A body with everything a phone could try to set.
  json order_body(std::optional<std::int64_t> id, std::int64_t qty = 2) {
    return json{
        {"id", id ? json(*id) : json(nullptr)},
        {"orderType", "dine_in"},
        {"tableId", t4_},
        {"pax", 3},
        {"note", "window seat"},
        {"discountType", "flat"},
        {"discountValue", 50.0},
        {"couponCode", "FREE"},
        {"packingCharge", 1000},
        {"deliveryCharge", 2000},
        {"tip", 500},
        {"waiterId", owner_id_},
        {"userId", owner_id_},
        {"items", {{{"itemId", paneer_}, {"name", "Paneer Tikka"}, {"price", 26000}, {"taxRate", 5.0}, {"qty", qty}}}}};
  }
  // The body of a phone saving `order`, an answer of the counter, unchanged.
  static json copy_of(const json& order) {
    return json{{"id", order["id"]},     {"orderType", order["orderType"]}, {"tableId", order["tableId"]},
                {"note", order["note"]}, {"items", order["items"]},         {"revision", order["revision"]}};
  }
  json loaded(std::int64_t id) { return json::parse(get(fmt::format("/api/order/{}", id), kCaptainPin).body); }
  json save(std::string_view pin, const json& body, int want_status = 200) {
    auto res = post_json("/api/order", pin, body.dump());
    EXPECT_EQ(res.status, want_status) << res.body;
    if (res.status != 200) return json(res.body);
    return json::parse(res.body);
  }

  std::int64_t t4_ = 0;
  std::int64_t paneer_ = 0;
};

// Charges are money, set at the counter: the phone's 1000 and 2000 are not taken.
TEST_F(OrderRoutes, ANewOrderStartsWithoutChargesDiscountCouponOrTipAndTheSenderAsWaiter) {
  auto order = save(kCaptainPin, order_body(std::nullopt));
  EXPECT_EQ(order["status"], "running");
  EXPECT_EQ(order["tableName"], "T4");
  EXPECT_EQ(order["discountType"], "flat");
  EXPECT_EQ(order["discountValue"], 0.0);
  EXPECT_EQ(order["couponCode"], "");
  EXPECT_EQ(order["tip"], 0);
  EXPECT_EQ(order["packingCharge"], 0);
  EXPECT_EQ(order["deliveryCharge"], 0);
  EXPECT_EQ(order["pax"], 3);
  EXPECT_EQ(order["waiterId"], captain_id_);
  EXPECT_EQ(order["userId"], captain_id_);
  EXPECT_EQ(order["items"].size(), 1u);
  EXPECT_EQ(number(fmt::format("SELECT CAST(tip + discount_value AS INTEGER) FROM orders WHERE id = {}",
                               order["id"].get<int>())),
            0);

  // The reply is the order as GET reads it back.
  auto again = get(fmt::format("/api/order/{}", order["id"].get<int>()), kOwnerPin);
  EXPECT_EQ(again.status, 200);
  EXPECT_EQ(json::parse(again.body), order);
}

TEST_F(OrderRoutes, AnExistingOrderKeepsTheCountersMoneyFields) {
  const auto id = save(kOwnerPin, order_body(std::nullopt))["id"].get<std::int64_t>();
  exec(
      fmt::format("UPDATE orders SET discount_type = 'percent', discount_value = 10, coupon_code = 'SAVE', "
                  "packing_charge = 500, delivery_charge = 0, tip = 300, waiter_id = NULL WHERE id = {}",
                  id));
  auto body = order_body(id, 3);
  body["pax"] = 5;
  body["note"] = "birthday";
  auto order = save(kCaptainPin, body);
  EXPECT_EQ(order["discountType"], "percent");
  EXPECT_EQ(order["discountValue"], 10.0);
  EXPECT_EQ(order["couponCode"], "SAVE");
  EXPECT_EQ(order["packingCharge"], 500);
  EXPECT_EQ(order["deliveryCharge"], 0);
  EXPECT_EQ(order["tip"], 300);
  EXPECT_EQ(order["pax"], 5);
  EXPECT_EQ(order["note"], "birthday");
  EXPECT_EQ(order["waiterId"], captain_id_);  // it had none: the sender
  EXPECT_EQ(order["userId"], owner_id_);      // the one who created it, as for any save
  EXPECT_EQ(order["items"][0]["qty"], 3);

  // A stored waiter stays when someone else changes the order.
  const auto cashier = add_user("Meena", "cashier", "7777");
  exec(fmt::format("UPDATE orders SET waiter_id = {} WHERE id = {}", cashier, id));
  clear_events();
  order = save(kCaptainPin, order_body(id, 4));
  EXPECT_EQ(order["waiterId"], cashier);
  EXPECT_EQ(order["waiterName"], "Meena");
  const auto sent = events();
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(json::parse(sent[0].payload)["waiterName"], "Ravi");  // the sender, whatever the stored waiter
}

TEST_F(OrderRoutes, SendsTheOrderEventThenDataChangedWithTheExactPayload) {
  dispatcher_.add(orders::order_commands());
  auto order = save(kCaptainPin, order_body(std::nullopt));
  const auto sent = events();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].name, "lan-order");
  EXPECT_EQ(sent[0].payload, fmt::format(R"({{"orderId":{},"orderType":"dine_in","tableName":"T4","total":{},)"
                                         R"("waiterName":"Ravi"}})",
                                         order["id"].get<int>(), order["total"].get<std::int64_t>()));
  EXPECT_EQ(sent[1].name, "data-changed");
  EXPECT_EQ(sent[1].payload, "null");

  // A pick-up order the counter took, changed on a phone.
  const auto takeaway =
      json::parse(call("save_order", json{{"input", {{"orderType", "takeaway"}, {"items", json::array()}}}}));
  clear_events();
  save(kOwnerPin, copy_of(takeaway));
  ASSERT_EQ(events().size(), 2u);
  EXPECT_EQ(json::parse(events()[0].payload)["tableName"], nullptr);
}

// The order is saved before the windows are told: a failure to tell them is
// recorded, and the phone still gets its order.
TEST_F(OrderRoutes, AnEventThatCannotBeSentIsRecordedAndTheSaveStillAnswers) {
  static std::mutex reported_mutex;
  static std::vector<std::string> reported;
  reported.clear();
  base::set_fatal_reporter([](std::string_view message, std::string_view location) {
    std::lock_guard lock(reported_mutex);
    reported.push_back(fmt::format("{} @ {}", message, location));
  });
  app_.core().event_sink = [](std::string_view, const std::string&) { throw std::runtime_error("window gone"); };

  auto order = save(kCaptainPin, order_body(std::nullopt));
  base::set_fatal_reporter(nullptr);
  EXPECT_EQ(order["status"], "running");
  std::lock_guard lock(reported_mutex);
  EXPECT_EQ(reported, (std::vector<std::string>{"window gone @ event lan-order", "window gone @ event data-changed"}));
}

TEST_F(OrderRoutes, RefusesWhatAWaiterMayNotChange) {
  const auto id = save(kOwnerPin, order_body(std::nullopt))["id"].get<std::int64_t>();
  clear_events();
  struct Closed {
    const char* status;
    int want_status;
    std::string_view want;
  };
  const Closed closed[] = {
      {"printed", 409, "This bill is already printed. Ask the cashier to change it."},
      {"paid", 404, "This bill is closed at the counter."},
      {"cancelled", 404, "This bill is closed at the counter."},
      {"merged", 404, "This bill is closed at the counter."},
  };
  for (const auto& c : closed) {
    SCOPED_TRACE(c.status);
    exec(fmt::format("UPDATE orders SET status = '{}' WHERE id = {}", c.status, id));
    auto refused = post_json("/api/order", kOwnerPin, order_body(id).dump());
    EXPECT_EQ(refused.status, c.want_status);
    EXPECT_EQ(refused.body, c.want);
    EXPECT_EQ(refused.header("content-type"), "text/plain; charset=utf-8");
  }
  EXPECT_EQ(post_json("/api/order", kOwnerPin, order_body(id + 100).dump()).body, "Order not found.");
  EXPECT_EQ(post_json("/api/order", kOwnerPin, order_body(id + 100).dump()).status, 404);

  exec(fmt::format("UPDATE orders SET status = 'printed' WHERE id = {}", id));
  auto busy = post_json("/api/order", kCaptainPin, order_body(std::nullopt).dump());
  EXPECT_EQ(busy.status, 409);
  EXPECT_EQ(busy.body, "This table already has a running order.");
  EXPECT_TRUE(events().empty());
  EXPECT_EQ(number("SELECT COUNT(*) FROM orders"), 1);

  auto missing = get("/api/order/999", kOwnerPin);
  EXPECT_EQ(missing.status, 404);
  EXPECT_EQ(missing.body, "Order 999 was not found.");
}

// A closed bill keeps the customer's name, phone and address: a phone that
// could read every order would read the whole customer book by walking the
// ids. A phone reads an order, and sends its KOT, only while it is open.
TEST_F(OrderRoutes, APhoneReadsOnlyOpenOrders) {
  dispatcher_.add(orders::order_commands());
  const json delivery = {{"orderType", "delivery"},
                         {"customerName", "Asha Kulkarni"},
                         {"customerPhone", "9822012345"},
                         {"customerAddress", "12 Lane 4, Kothrud"},
                         {"items", json::array()}};
  const std::int64_t id = json::parse(call("save_order", json{{"input", delivery}}))["id"];
  const std::string order_path = fmt::format("/api/order/{}", id);
  const std::string kot_path = fmt::format("/api/order/{}/kot", id);
  struct Case {
    const char* status;
    bool open;
  };
  for (const auto& c : {Case{"running", true}, Case{"printed", true}, Case{"paid", false}, Case{"cancelled", false},
                        Case{"merged", false}}) {
    SCOPED_TRACE(c.status);
    exec(fmt::format("UPDATE orders SET status = '{}' WHERE id = {}", c.status, id));
    for (const auto pin : {kCaptainPin, kOwnerPin}) {
      const auto read = get(order_path, pin);
      const auto kot = request("POST", kot_path, {{"x-pin", std::string(pin)}});
      if (c.open) {
        EXPECT_EQ(read.status, 200);
        EXPECT_EQ(json::parse(read.body)["customerPhone"], "9822012345");
        EXPECT_EQ(kot.status, 200) << kot.body;
        continue;
      }
      for (const auto& res : {read, kot}) {
        EXPECT_EQ(res.status, 404);
        EXPECT_EQ(res.body, "This bill is closed at the counter.");
        EXPECT_EQ(res.header("content-type"), "text/plain; charset=utf-8");
      }
    }
  }
}

// The bill follows the order's type: a dine-in order re-saved as a type that
// does not exist would be stored so, and lose its service charge.
TEST_F(OrderRoutes, APhoneCannotMakeUpAnOrderType) {
  set_setting("service_charge_percent", "10");
  const auto order = save(kCaptainPin, order_body(std::nullopt));
  ASSERT_GT(order["serviceCharge"].get<std::int64_t>(), 0);
  const std::string before = rows("SELECT * FROM orders") + rows("SELECT * FROM order_items");
  clear_events();
  for (const char* type : {"parcel-xyz", "", "DINE_IN"}) {
    SCOPED_TRACE(type);
    for (bool existing : {true, false}) {
      auto body = copy_of(loaded(order["id"]));
      if (!existing) body.erase("id");
      body["orderType"] = type;
      body["tableId"] = nullptr;
      const auto refused = post_json("/api/order", kCaptainPin, body.dump());
      EXPECT_EQ(refused.status, 400);
      EXPECT_EQ(refused.body, "An order must be Dine In, Pick Up or Delivery.");
    }
  }
  EXPECT_EQ(rows("SELECT * FROM orders") + rows("SELECT * FROM order_items"), before);
  EXPECT_TRUE(events().empty());
}

// The order's type sets its service charge and its area markup, which are
// the counter's to change: a pick-up order on a table would be charged
// neither. T1 is in an area with a +20 % markup and dine-in orders pay a 10 %
// service charge; its running order and each body a phone could send
// instead. Every one is refused, writes nothing and tells no window.
TEST_F(OrderRoutes, APhoneTakesOnlyDineInOrdersAtATable) {
  set_setting("service_charge_percent", "10");
  const auto t1 = number("SELECT id FROM dining_tables WHERE name = 'T1'");
  exec(
      fmt::format("UPDATE areas SET markup_type = 'percent', markup_value = 20 "
                  "WHERE id = (SELECT area_id FROM dining_tables WHERE id = {})",
                  t1));
  const auto dal = number("SELECT id FROM items WHERE name = 'Dal Tadka'");
  const json dal_line = {{"itemId", dal}, {"name", "Dal Tadka"}, {"price", 18000}, {"taxRate", 5.0}, {"qty", 1}};
  const auto running = save(kCaptainPin, json{{"orderType", "dine_in"}, {"tableId", t1}, {"items", {dal_line}}});
  ASSERT_EQ(running["items"][0]["price"], 21600);
  ASSERT_EQ(running["serviceCharge"], 2160);

  struct Case {
    const char* what;
    bool existing;  // the running order, else a new one on the free T4
    json fields;
  };
  const Case cases[] = {
      {"the running order as pick-up, table kept", true, {{"orderType", "takeaway"}}},
      {"the running order as delivery, off the table", true, {{"orderType", "delivery"}, {"tableId", nullptr}}},
      {"the running order off its table", true, {{"tableId", nullptr}}},
      {"a pick-up order on a table", false, {{"orderType", "takeaway"}}},
      {"a pick-up order", false, {{"orderType", "takeaway"}, {"tableId", nullptr}}},
      {"a delivery", false, {{"orderType", "delivery"}, {"tableId", nullptr}}},
      {"a dine-in order without a table", false, {{"tableId", nullptr}}},
  };
  const auto everything = [&] {
    return rows("SELECT * FROM orders ORDER BY id") + "\n--\n" + rows("SELECT * FROM order_items ORDER BY id");
  };
  const std::string before = everything();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    json body = c.existing ? copy_of(loaded(running["id"])) : json{{"orderType", "dine_in"}, {"tableId", t4_}};
    body["items"].push_back(dal_line);
    body.update(c.fields);
    clear_events();
    const auto refused = post_json("/api/order", kCaptainPin, body.dump());
    EXPECT_EQ(refused.status, 400);
    EXPECT_EQ(refused.body, "Phones take only dine-in orders at tables. Ask the counter to change the order type.");
    EXPECT_EQ(everything(), before);
    EXPECT_TRUE(events().empty());
  }
}

// The customer book is the counter's: the next delivery goes where it says.
// Asha is known, and the counter's order on T4 is hers; each body carries
// customer fields a phone could send, on a new order on T2 or on hers. A new
// order carries no customer, hers keeps her, and no customer is ever written.
TEST_F(OrderRoutes, APhoneNeverWritesTheCustomerBook) {
  dispatcher_.add(orders::order_commands());
  const auto t2 = number("SELECT id FROM dining_tables WHERE name = 'T2'");
  const json asha = {
      {"customerName", "Asha Kulkarni"}, {"customerPhone", "9822012345"}, {"customerAddress", "12 Lane 4, Kothrud"}};
  const json hacked = {{"customerName", "HACKED"}, {"customerPhone", "9822012345"}, {"customerAddress", "Camp"}};
  const json stranger = {{"customerName", "Ravi"}, {"customerPhone", "9000000001"}, {"customerAddress", "Aundh"}};
  const json blank = {{"customerName", ""}, {"customerPhone", ""}, {"customerAddress", ""}};
  json counter = {{"orderType", "dine_in"}, {"tableId", t4_}, {"items", json::array()}};
  counter.update(asha);
  const std::int64_t hers = json::parse(call("save_order", json{{"input", counter}}))["id"];
  const auto customer_of = [&](std::int64_t id) {
    return rows("SELECT customer_name, customer_phone, customer_address, customer_id FROM orders WHERE id = ?1", id);
  };
  const std::string book = rows("SELECT * FROM customers ORDER BY id");
  const std::string her_order = customer_of(hers);
  ASSERT_EQ(her_order, fmt::format("Asha Kulkarni|9822012345|12 Lane 4, Kothrud|{}",
                                   number("SELECT id FROM customers WHERE phone = '9822012345'")));

  struct Case {
    const char* what;
    bool existing;
    json customer;
  };
  const Case cases[] = {
      {"a new order with her phone and another name and address", false, hacked},
      {"a new order for someone new", false, stranger},
      {"her order with another name and address", true, hacked},
      {"her order for someone new", true, stranger},
      {"her order without a customer", true, blank},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    json body =
        c.existing ? copy_of(loaded(hers)) : json{{"orderType", "dine_in"}, {"tableId", t2}, {"items", json::array()}};
    body.update(c.customer);
    const std::int64_t id = save(kCaptainPin, body)["id"];
    EXPECT_EQ(customer_of(id), c.existing ? her_order : "|||NULL");
    EXPECT_EQ(rows("SELECT * FROM customers ORDER BY id"), book);
    if (!c.existing) exec(fmt::format("DELETE FROM orders WHERE id = {}", id));
  }
}

TEST_F(OrderRoutes, TheCaptainSwitchStopsSavingButNotReading) {
  const auto id = save(kOwnerPin, order_body(std::nullopt))["id"].get<std::int64_t>();
  set_setting("captain_enabled", "0");
  auto owner = post_json("/api/order", kOwnerPin, order_body(id).dump());
  EXPECT_EQ(owner.status, 403);
  EXPECT_EQ(owner.body, "Captain app is turned off on the counter PC.");
  auto captain = post_json("/api/order", kCaptainPin, order_body(id).dump());
  EXPECT_EQ(captain.status, 403);
  EXPECT_EQ(captain.body, "Captain access is turned off on the counter PC.");
  EXPECT_EQ(get(fmt::format("/api/order/{}", id), kOwnerPin).status, 200);
}

// The counter and a phone hold copies of one order. Whoever saves a copy the
// other has overtaken is refused, nothing is written, and the KOT after the
// counter has reloaded asks for its own dish only: nothing the kitchen cooked
// for the phone is cancelled.
TEST_F(OrderRoutes, AStaleCopyFromTheCounterOrAPhoneIsRefused) {
  dispatcher_.add(orders::order_commands());
  dispatcher_.add(orders::kot_commands());
  dispatcher_.add(orders::order_list_commands());
  const auto dal = number("SELECT id FROM items WHERE name = 'Dal Tadka'");
  const auto menu_line = [](std::int64_t item_id, const char* name, std::int64_t price) {
    return json{{"itemId", item_id}, {"name", name}, {"price", price}, {"taxRate", 5.0}, {"qty", 1}};
  };
  const auto body = [&](std::int64_t id, const json& items, std::int64_t revision) {
    return json{{"id", id}, {"orderType", "dine_in"}, {"tableId", t4_}, {"items", items}, {"revision", revision}};
  };

  const auto created =
      save(kCaptainPin,
           json{{"orderType", "dine_in"}, {"tableId", t4_}, {"items", {menu_line(paneer_, "Paneer Tikka", 26000)}}});
  const std::int64_t id = created["id"];
  EXPECT_EQ(created["revision"], 0);
  const auto counter_copy = json::parse(call("get_order", json{{"id", id}}));
  EXPECT_EQ(counter_copy["revision"], 0);

  auto phone_items = created["items"];
  phone_items.push_back(menu_line(dal, "Dal Tadka", 18000));
  const auto phone = save(kCaptainPin, body(id, phone_items, 0));
  EXPECT_EQ(phone["revision"], 1);
  EXPECT_EQ(json::parse(get(fmt::format("/api/order/{}", id), kCaptainPin).body)["revision"], 1);
  ASSERT_TRUE(call("send_kot", json{{"orderId", id}}).starts_with("{"));

  // The order's lines as "name qty/sent", then its revision.
  const auto stored = [&] {
    return rows("SELECT name || ' ' || qty || '/' || kot_qty FROM order_items WHERE order_id = ?1 ORDER BY id", id) +
           rows("SELECT ' @' || revision FROM orders WHERE id = ?1", id);
  };
  const std::string before = stored();
  EXPECT_EQ(before, "Paneer Tikka 1/1\nDal Tadka 1/1 @1");

  auto counter_items = counter_copy["items"];
  counter_items.push_back(json{{"name", "Butter Naan"}, {"price", 6000}, {"taxRate", 5.0}, {"qty", 2}});
  auto counter_input = body(id, counter_items, 0);
  EXPECT_EQ(call("save_order", json{{"input", counter_input}}),
            "error: This order was changed on another device. It has been reloaded: check it and save again.");
  clear_events();
  auto refused = post_json("/api/order", kCaptainPin, body(id, created["items"], 0).dump());
  EXPECT_EQ(refused.status, 409);
  EXPECT_EQ(refused.body, "This order was changed on another device. It has been reloaded: check it and save again.");
  EXPECT_EQ(refused.header("content-type"), "text/plain; charset=utf-8");
  EXPECT_TRUE(events().empty());
  EXPECT_EQ(stored(), before);

  const auto reloaded = json::parse(call("get_order", json{{"id", id}}));
  counter_items = reloaded["items"];
  counter_items.push_back(json{{"name", "Butter Naan"}, {"price", 6000}, {"taxRate", 5.0}, {"qty", 2}});
  const auto saved = json::parse(call("save_order", json{{"input", body(id, counter_items, reloaded["revision"])}}));
  EXPECT_EQ(saved["revision"], 2);
  const auto kot = json::parse(call("send_kot", json{{"orderId", id}}));
  ASSERT_EQ(kot["items"].size(), 1u) << kot.dump();
  EXPECT_EQ(kot["items"][0]["name"], "Butter Naan");
  EXPECT_EQ(kot["items"][0]["qty"], 2);
  EXPECT_EQ(stored(), "Paneer Tikka 1/1\nDal Tadka 1/1\nButter Naan 2/2 @2");

  // The phone's copy is now the stale one.
  EXPECT_EQ(post_json("/api/order", kCaptainPin, body(id, phone["items"], 1).dump()).status, 409);
}

// A phone says what the guests ordered, never what it costs. Each body is a
// new order on T4 with one line, or a change to a stored order of Paneer
// Tikka × 2 with Extra Cheese (₹609), and is charged as the counter would
// charge it or refused with a sentence naming what is not on the menu.
TEST_F(OrderRoutes, PhonesGetMenuPricesWhateverTheySend) {
  const auto id_of = [&](std::string_view sql) { return number(sql); };
  const auto jeera = id_of("SELECT id FROM items WHERE name = 'Jeera Rice'");
  const auto crispy = id_of("SELECT id FROM items WHERE name = 'Veg Crispy'");
  const auto half = id_of(
      "SELECT v.id FROM item_variants v JOIN items i ON i.id = v.item_id "
      "WHERE i.name = 'Jeera Rice' AND v.name = 'Half'");
  const auto full = id_of(
      "SELECT v.id FROM item_variants v JOIN items i ON i.id = v.item_id "
      "WHERE i.name = 'Jeera Rice' AND v.name = 'Full'");
  const auto one_litre = id_of("SELECT id FROM item_variants WHERE name = '1 Ltr'");
  const auto g1 = id_of("SELECT id FROM dining_tables WHERE name = 'G1'");
  exec(fmt::format("UPDATE items SET available = 0 WHERE id = {}", crispy));
  exec(fmt::format("UPDATE item_variants SET available = 0 WHERE id = {}", full));
  exec("UPDATE addons SET available = 0 WHERE name = 'Extra Gravy'");
  exec("UPDATE areas SET markup_type = 'flat', markup_value = 20 WHERE name = 'Garden'");

  const json cheese = {{"name", "Extra Cheese"}, {"price", 3000}};
  const auto paneer = [&](json changes = json::object()) {
    json line = {{"itemId", paneer_}, {"name", "Paneer Tikka"}, {"price", 26000}, {"taxRate", 5.0}, {"qty", 2}};
    line.update(changes);
    return line;
  };
  const auto jeera_rice = [&](json changes) {
    json line = {{"itemId", jeera}, {"name", "Jeera Rice"}, {"price", 10000}, {"taxRate", 5.0}, {"qty", 2}};
    line.update(changes);
    return line;
  };
  const std::string paneer_plain = "Paneer Tikka||26000|5|[]|2";
  const std::string paneer_cheese = R"(Paneer Tikka||26000|5|[{"name":"Extra Cheese","price":3000}]|2)";

  struct Case {
    const char* name;
    json line;
    json fields;             // order keys the phone sends besides
    bool on_stored = false;  // the line is the stored order's own line
    int want_status = 200;
    std::string want;  // the refusal, or the stored line: name|size|price|tax rate|add-ons|qty
    std::int64_t want_total = 0;
  };
  const Case cases[] = {
      {"price 1", paneer({{"price", 1}}), {}, false, 200, paneer_plain, 54600},
      {"tax rate -100", paneer({{"taxRate", -100.0}}), {}, false, 200, paneer_plain, 54600},
      {"add-on at -26000",
       paneer({{"addons", {{{"name", "Extra Cheese"}, {"price", -26000}}}}}),
       {},
       false,
       200,
       paneer_cheese,
       60900},
      {"renamed dish and size",
       paneer({{"name", "Gold Plate"}, {"variantName", "Jumbo"}}),
       {},
       false,
       200,
       paneer_plain,
       54600},
      {"size at price 1",
       jeera_rice({{"variantId", half}, {"variantName", "Huge"}, {"price", 1}}),
       {},
       false,
       200,
       "Jeera Rice|Half|10000|5|[]|2",
       21000},
      {"area markup on the dish, not on the add-on",
       paneer({{"addons", {cheese}}}),
       {{"tableId", g1}},
       false,
       200,
       R"(Paneer Tikka||28000|5|[{"name":"Extra Cheese","price":3000}]|2)",
       65100},
      {"packing -100000", paneer(), {{"packingCharge", -100000}}, false, 200, paneer_plain, 54600},
      {"packing 2^60", paneer(), {{"packingCharge", std::int64_t{1} << 60}}, false, 200, paneer_plain, 54600},
      {"delivery -100000", paneer(), {{"deliveryCharge", -100000}}, false, 200, paneer_plain, 54600},
      {"delivery 2^60", paneer(), {{"deliveryCharge", std::int64_t{1} << 60}}, false, 200, paneer_plain, 54600},
      {"unknown itemId",
       paneer({{"itemId", 999999}, {"name", "Free Lunch"}}),
       {},
       false,
       400,
       "Free Lunch is not on the menu."},
      {"no itemId",
       paneer({{"itemId", nullptr}, {"name", "Open Food"}}),
       {},
       false,
       400,
       "Open Food is not on the menu."},
      {"unknown size",
       jeera_rice({{"variantId", 999999}, {"variantName", "Large"}}),
       {},
       false,
       400,
       "Size Large of Jeera Rice is not on the menu."},
      {"another item's size",
       jeera_rice({{"variantId", one_litre}, {"variantName", "1 Ltr"}}),
       {},
       false,
       400,
       "Size 1 Ltr of Jeera Rice is not on the menu."},
      {"a dish with sizes without one", jeera_rice(json::object()), {}, false, 400, "Choose a size for Jeera Rice."},
      {"unavailable item",
       paneer({{"itemId", crispy}, {"name", "Veg Crispy"}}),
       {},
       false,
       400,
       "Veg Crispy is not available."},
      {"unavailable size",
       jeera_rice({{"variantId", full}, {"variantName", "Full"}}),
       {},
       false,
       400,
       "Size Full of Jeera Rice is not available."},
      {"unknown add-on",
       paneer({{"addons", {{{"name", "Gold Leaf"}, {"price", 0}}}}}),
       {},
       false,
       400,
       "Add-on Gold Leaf is not available for Paneer Tikka."},
      {"add-on the item does not offer",
       jeera_rice({{"variantId", half}, {"addons", {cheese}}}),
       {},
       false,
       400,
       "Add-on Extra Cheese is not available for Jeera Rice."},
      {"unavailable add-on",
       paneer({{"addons", {{{"name", "Extra Gravy"}, {"price", 4000}}}}}),
       {},
       false,
       400,
       "Add-on Extra Gravy is not available for Paneer Tikka."},
      {"stored line re-priced, more of it",
       paneer({{"price", 1}, {"taxRate", -100.0}, {"addons", json::array()}, {"qty", 3}}),
       {},
       true,
       200,
       R"(Paneer Tikka||26000|5|[{"name":"Extra Cheese","price":3000}]|3)",
       91400},
      {"stored order, packing -100000",
       paneer({{"addons", {cheese}}}),
       {{"packingCharge", -100000}},
       true,
       200,
       paneer_cheese,
       60900},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    exec("DELETE FROM orders");
    json body = {{"orderType", "dine_in"}, {"tableId", t4_}};
    json line = c.line;
    if (c.on_stored) {
      const auto stored = save(
          kOwnerPin, json{{"orderType", "dine_in"}, {"tableId", t4_}, {"items", {paneer({{"addons", {cheese}}})}}});
      ASSERT_EQ(stored["total"], 60900);
      body["id"] = stored["id"];
      line["id"] = stored["items"][0]["id"];
    }
    body["items"] = json::array({line});
    if (!c.fields.is_null()) body.update(c.fields);
    const auto res = post_json("/api/order", kCaptainPin, body.dump());
    EXPECT_EQ(res.status, c.want_status) << res.body;
    if (c.want_status != 200) {
      EXPECT_EQ(res.body, c.want);
      EXPECT_EQ(number("SELECT COUNT(*) FROM orders"), 0);
      continue;
    }
    EXPECT_EQ(rows("SELECT name, variant_name, price, tax_rate, addons, qty FROM order_items ORDER BY id"), c.want);
    EXPECT_EQ(json::parse(res.body)["total"], c.want_total);
    EXPECT_EQ(number("SELECT total FROM orders"), c.want_total);
  }
}

// What the kitchen was sent is the counter's to take back. The order on T4 has
// Paneer Tikka × 5 of which 3 went to the kitchen, and Dal Tadka × 2 not yet
// sent; each body is the phone's copy with one change. The order is judged by
// its total per dish: lines may change, but the order never holds less of a
// dish than the kitchen has. A refused save writes nothing, tells no window,
// and no cancellation reaches the kitchen after it.
TEST_F(OrderRoutes, APhoneCannotTakeBackWhatTheKitchenWasSent) {
  const auto dal = number("SELECT id FROM items WHERE name = 'Dal Tadka'");
  const auto half = number(
      "SELECT v.id FROM item_variants v JOIN items i ON i.id = v.item_id "
      "WHERE i.name = 'Jeera Rice' AND v.name = 'Half'");
  const std::string refused_text = "Paneer Tikka was already sent to the kitchen. Ask the counter to cancel it.";
  struct Case {
    const char* what;
    std::function<void(json& items)> change;  // items[0] is the Paneer Tikka line, items[1] the Dal Tadka line
    std::string_view pin = kCaptainPin;
    int want_status = 409;
    std::string want_lines = {};  // after an accepted save: "name qty/sent", one line each
    std::string want_text = {};   // the refusal, when not that of food sent to the kitchen
  };
  const auto more_paneer = [&](json& items, std::int64_t qty) {
    items.push_back(json{
        {"id", nullptr}, {"itemId", paneer_}, {"name", "Paneer Tikka"}, {"price", 1}, {"taxRate", 5.0}, {"qty", qty}});
  };
  const Case cases[] = {
      {"below what was sent", [](json& items) { items[0]["qty"] = 2; }},
      {"to zero", [](json& items) { items[0]["qty"] = 0; }},
      {"to zero from the owner's phone", [](json& items) { items[0]["qty"] = 0; }, kOwnerPin},
      {"the line left out", [](json& items) { items.erase(0); }},
      {"every line left out", [](json& items) { items = json::array(); }},
      {"named twice, the second time at zero",
       [](json& items) {
         json again = items[0];
         again["qty"] = 0;
         items.push_back(again);
       }},
      {"at zero with another size and add-ons",
       [&](json& items) {
         items[0]["qty"] = 0;
         items[0]["variantId"] = half;
         items[0]["addons"] = json::array({{{"name", "Extra Cheese"}, {"price", 3000}}});
       }},
      {"only the unsent part taken off", [](json& items) { items[0]["qty"] = 3; }, kCaptainPin, 200,
       "Paneer Tikka 3/3\nDal Tadka 2/0"},
      {"more of it", [](json& items) { items[0]["qty"] = 7; }, kCaptainPin, 200, "Paneer Tikka 7/3\nDal Tadka 2/0"},
      {"an unsent line left out", [](json& items) { items.erase(1); }, kCaptainPin, 200, "Paneer Tikka 5/3"},
      {"a new line of the dish at -5",
       [&](json& items) { more_paneer(items, -5); },
       kCaptainPin,
       400,
       {},
       "The quantity of Paneer Tikka cannot be below 0."},
      {"a new line of the dish at 0",
       [&](json& items) { more_paneer(items, 0); },
       kCaptainPin,
       400,
       {},
       "The quantity of Paneer Tikka must be at least 1."},
      {
          "the sent line at 0, as much on a new line",
          [&](json& items) {
            items[0]["qty"] = 0;
            more_paneer(items, 3);
          },
      },
      {"the sent line at 0, less on a new line",
       [&](json& items) {
         items[0]["qty"] = 0;
         more_paneer(items, 2);
       }},
      {"the sent line at 0, another dish instead",
       [&](json& items) {
         items[0]["qty"] = 0;
         items[1]["qty"] = 7;
       }},
  };
  const auto line = [](std::int64_t item_id, const char* name, std::int64_t qty) {
    return json{{"itemId", item_id}, {"name", name}, {"price", 1}, {"taxRate", 5.0}, {"qty", qty}};
  };
  const auto everything = [&] {
    return rows("SELECT * FROM orders") + "\n--\n" + rows("SELECT * FROM order_items ORDER BY id") + "\n--\n" +
           rows("SELECT * FROM kots") + "\n--\n" + rows("SELECT * FROM kot_items") + "\n--\n" +
           rows("SELECT * FROM audit_log");
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    exec("DELETE FROM kot_items; DELETE FROM kots; DELETE FROM order_items; DELETE FROM orders");
    const auto first = save(
        kCaptainPin, json{{"orderType", "dine_in"}, {"tableId", t4_}, {"items", {line(paneer_, "Paneer Tikka", 3)}}});
    const std::int64_t id = first["id"];
    ASSERT_EQ(request("POST", fmt::format("/api/order/{}/kot", id), {{"x-pin", std::string(kCaptainPin)}}).status, 200);
    auto more = copy_of(loaded(id));
    more["items"][0]["qty"] = 5;
    more["items"].push_back(line(dal, "Dal Tadka", 2));
    json body = copy_of(save(kCaptainPin, more));
    ASSERT_EQ(rows("SELECT name || ' ' || qty || '/' || kot_qty FROM order_items ORDER BY id"),
              "Paneer Tikka 5/3\nDal Tadka 2/0");
    c.change(body["items"]);
    const std::string before = everything();
    clear_events();
    const auto res = post_json("/api/order", c.pin, body.dump());
    EXPECT_EQ(res.status, c.want_status) << res.body;
    if (c.want_status == 200) {
      EXPECT_EQ(rows("SELECT name || ' ' || qty || '/' || kot_qty FROM order_items ORDER BY id"), c.want_lines);
      continue;
    }
    EXPECT_EQ(res.body, c.want_text.empty() ? refused_text : c.want_text);
    EXPECT_EQ(everything(), before);
    EXPECT_TRUE(events().empty());
    const auto kot =
        json::parse(request("POST", fmt::format("/api/order/{}/kot", id), {{"x-pin", std::string(kCaptainPin)}}).body);
    for (const auto& sent : kot["items"]) EXPECT_GT(sent["qty"].get<int>(), 0) << sent.dump();
  }
}

// A quantity the counter has already taken back, and whose cancellation has not
// reached the kitchen yet, stays where the counter left it when a phone saves.
TEST_F(OrderRoutes, APhoneKeepsWhatTheCounterTookBack) {
  const auto order = save(kCaptainPin, order_body(std::nullopt, 3));
  const std::int64_t id = order["id"];
  exec(fmt::format("UPDATE order_items SET qty = 1, kot_qty = 3 WHERE order_id = {}", id));
  auto body = copy_of(loaded(id));
  body["note"] = "no onion";
  EXPECT_EQ(save(kCaptainPin, body)["items"][0]["qty"], 1);
  body = copy_of(loaded(id));
  body["items"][0]["qty"] = 0;
  EXPECT_EQ(save(kCaptainPin, body, 409),
            "Paneer Tikka was already sent to the kitchen. Ask the counter to cancel it.");
}

// A size is a dish of its own in the kitchen: two Full do not stand in for
// the two Half it was sent.
TEST_F(OrderRoutes, APhoneIsJudgedPerDishAndSize) {
  const auto jeera = number("SELECT id FROM items WHERE name = 'Jeera Rice'");
  const auto size = [&](const char* name) {
    return number(fmt::format("SELECT v.id FROM item_variants v WHERE v.item_id = {} AND v.name = '{}'", jeera, name));
  };
  const auto rice = [&](const char* name, std::int64_t qty) {
    return json{{"itemId", jeera},     {"name", "Jeera Rice"}, {"variantId", size(name)},
                {"variantName", name}, {"price", 1},           {"taxRate", 5.0},
                {"qty", qty}};
  };
  const std::int64_t id =
      save(kCaptainPin, json{{"orderType", "dine_in"}, {"tableId", t4_}, {"items", {rice("Half", 2)}}})["id"];
  ASSERT_EQ(request("POST", fmt::format("/api/order/{}/kot", id), {{"x-pin", std::string(kCaptainPin)}}).status, 200);

  auto body = copy_of(loaded(id));
  body["items"][0]["qty"] = 0;
  body["items"].push_back(rice("Full", 2));
  EXPECT_EQ(save(kCaptainPin, body, 409),
            "Jeera Rice (Half) was already sent to the kitchen. Ask the counter to cancel it.");
  body["items"][0]["qty"] = 2;
  EXPECT_EQ(save(kCaptainPin, body)["items"].size(), 2u);
}

// A phone moves its order to another table only as a new order could come to
// that table.
TEST_F(OrderRoutes, APhoneCannotMoveAnOrderOntoATakenTable) {
  const auto t2 = number("SELECT id FROM dining_tables WHERE name = 'T2'");
  const auto t3 = number("SELECT id FROM dining_tables WHERE name = 'T3'");
  const std::int64_t at_t4 = save(kOwnerPin, order_body(std::nullopt))["id"];
  auto at_t2 = order_body(std::nullopt);
  at_t2["tableId"] = t2;
  const auto moving = copy_of(save(kCaptainPin, at_t2));
  for (const char* status : {"running", "printed"}) {
    SCOPED_TRACE(status);
    exec(fmt::format("UPDATE orders SET status = '{}' WHERE id = {}", status, at_t4));
    json body = moving;
    body["tableId"] = t4_;
    const std::string before = rows("SELECT * FROM orders ORDER BY id");
    clear_events();
    const auto refused = post_json("/api/order", kCaptainPin, body.dump());
    EXPECT_EQ(refused.status, 409);
    EXPECT_EQ(refused.body, "This table already has a running order.");
    EXPECT_EQ(rows("SELECT * FROM orders ORDER BY id"), before);
    EXPECT_TRUE(events().empty());
  }
  json body = moving;
  body["tableId"] = t3;
  EXPECT_EQ(save(kCaptainPin, body)["tableName"], "T3");
  EXPECT_EQ(number(fmt::format("SELECT COUNT(*) FROM orders WHERE table_id = {}", t4_)), 1);
}

// Two phones take the same free table at the same moment: their saves run one
// after the other, so exactly one of them gets it.
TEST_F(OrderRoutes, ConcurrentSavesAreSerialised) {
  for (int round = 0; round < 5; ++round) {
    exec("DELETE FROM order_items; DELETE FROM orders");
    std::promise<void> go;
    auto start = go.get_future().share();
    auto send = [&] {
      start.wait();
      return post_json("/api/order", kCaptainPin, order_body(std::nullopt).dump());
    };
    auto a = std::async(std::launch::async, send);
    auto b = std::async(std::launch::async, send);
    go.set_value();
    auto ra = a.get();
    auto rb = b.get();
    EXPECT_EQ(ra.status + rb.status, 609) << ra.body << " / " << rb.body;
    EXPECT_EQ((ra.status == 409 ? ra : rb).body, "This table already has a running order.");
    EXPECT_EQ(number("SELECT COUNT(*) FROM orders"), 1);
  }
}

}  // namespace
}  // namespace lan
