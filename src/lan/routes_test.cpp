// Every failure a route passes on answers the status of its kind, through the
// real service: the guard, the router and the route.

#include "lan/routes.h"

#include <gtest/gtest.h>

#include "lan/lan_test_support.h"

namespace lan {
namespace {

using nlohmann::json;
using testing::kCaptainPin;
using testing::kOwnerPin;

class ErrorStatus : public testing::LanServer {};

TEST_F(ErrorStatus, EachKindOfFailureAnswersItsStatus) {
  const auto t4 = number("SELECT id FROM dining_tables WHERE name = 'T4'");
  const json line = {{"itemId", number("SELECT id FROM items WHERE name = 'Paneer Tikka'")},
                     {"name", "Paneer Tikka"},
                     {"price", 26000},
                     {"taxRate", 5.0},
                     {"qty", 1}};
  const auto created =
      post_json("/api/order", kCaptainPin, json{{"orderType", "dine_in"}, {"tableId", t4}, {"items", {line}}}.dump());
  ASSERT_EQ(created.status, 200) << created.body;
  const std::int64_t id = json::parse(created.body)["id"];
  const auto kot = request("POST", fmt::format("/api/order/{}/kot", id), {{"x-pin", std::string(kCaptainPin)}});
  ASSERT_EQ(kot.status, 200) << kot.body;
  const std::int64_t kot_id = json::parse(kot.body)["id"];
  // Another device saves the order after the phone loaded it.
  exec(fmt::format("UPDATE orders SET revision = revision + 1 WHERE id = {}", id));

  struct Case {
    const char* name;
    const char* method;
    std::string target;
    json body;  // null: no body
    int status;
    std::string text;
    const char* before = nullptr;  // SQL run first
  };
  const std::int64_t gone = id + 1000;
  const Case cases[] = {
      {"a missing order", "GET", fmt::format("/api/order/{}", gone), nullptr, 404,
       fmt::format("Order {} was not found.", gone)},
      {"a missing order's KOT", "POST", fmt::format("/api/order/{}/kot", gone), nullptr, 404,
       fmt::format("Order {} was not found.", gone)},
      {"saving a missing order",
       "POST",
       "/api/order",
       {{"id", gone}, {"orderType", "dine_in"}, {"tableId", t4}, {"items", {line}}},
       404,
       "Order not found."},
      {"a copy changed elsewhere",
       "POST",
       "/api/order",
       {{"id", id}, {"orderType", "dine_in"}, {"tableId", t4}, {"items", {line}}, {"revision", 0}},
       409,
       "This order was changed on another device. It has been reloaded: check it and save again."},
      {"a table taken meanwhile",
       "POST",
       "/api/order",
       {{"orderType", "dine_in"}, {"tableId", t4}, {"items", {line}}},
       409,
       "This table already has a running order."},
      {"a pick-up order from a phone",
       "POST",
       "/api/order",
       {{"orderType", "takeaway"}, {"items", {line}}},
       400,
       "Phones take only dine-in orders at tables. Ask the counter to change the order type."},
      {"a KOT status the kitchen does not know",
       "POST",
       fmt::format("/api/kds/{}", kot_id),
       {{"status", "done"}},
       400,
       "Unknown KOT status."},
      {"a failing database", "GET", "/api/kds", nullptr, 500, "no such table: kot_items", "DROP TABLE kot_items"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.before) exec(c.before);
    testing_support::HttpHeaders headers{{"x-pin", std::string(kOwnerPin)}};
    if (!c.body.is_null()) headers.push_back({"content-type", "application/json"});
    const auto res = request(c.method, c.target, headers, c.body.is_null() ? "" : c.body.dump());
    EXPECT_EQ(res.status, c.status) << res.body;
    EXPECT_EQ(res.body, c.text);
    EXPECT_EQ(res.header("content-type"), "text/plain; charset=utf-8");
  }
}

}  // namespace
}  // namespace lan
