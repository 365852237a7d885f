// Every failure a route passes on answers the status of its kind, through the
// real service: the guard, the router and the route.

#include "lan/routes.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <vector>

#include "lan/kitchen_routes.h"
#include "lan/lan_test_support.h"
#include "lan/order_routes.h"
#include "lan/read_routes.h"
#include "migrated_db.h"
#include "orders/order_row_test_support.h"
#include "temp_dir.h"

namespace lan {
namespace {

using nlohmann::json;
using testing::kCaptainPin;
using testing::kOwnerPin;

class ErrorStatus : public testing::LanServer {};

// One order and its KOT are made through the API first, and the cases lean on what that leaves
// behind: an occupied T4, a revision raised past the client's copy, and a ticket that exists.
TEST_F(ErrorStatus, EachKindOfFailureAnswersItsStatus) {
  const auto t4 = number("SELECT id FROM dining_tables WHERE name = 'T4'");
  // Four of the cases send this same line, so that what they are refused for is the order around
  // it and not its items.
  const json line = {{"itemId", number("SELECT id FROM items WHERE name = 'Paneer Tikka'")},
                     {"name", "Paneer Tikka"},
                     {"price", 26000},
                     {"taxRate", 5.0},
                     {"qty", 1}};
  // This order keeps T4 occupied for the rest of the test; the case of a table taken meanwhile
  // needs that. The braces around the line make it a JSON array of one.
  const auto created =
      post_json("/api/order", kCaptainPin, json{{"orderType", "dine_in"}, {"tableId", t4}, {"items", {line}}}.dump());
  ASSERT_EQ(created.status, 200) << created.body;
  const std::int64_t id = json::parse(created.body)["id"];
  const auto kot = request("POST", fmt::format("/api/order/{}/kot", id), {{"x-pin", std::string(kCaptainPin)}});
  ASSERT_EQ(kot.status, 200) << kot.body;
  // A real ticket's id, so that the unknown status is what gets refused and not a missing KOT.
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
  // The order matters: the last case drops kot_items for good, so a new case that touches tickets
  // belongs before it.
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
    // No case is meant to fail on its PIN: the statuses expected are 400, 404, 409 and 500.
    testing_support::HttpHeaders headers{{"x-pin", std::string(kOwnerPin)}};
    if (!c.body.is_null()) headers.push_back({"content-type", "application/json"});
    // Dumping a null json would send the four letters "null", so a case without a body is given an
    // empty string instead.
    const auto res = request(c.method, c.target, headers, c.body.is_null() ? "" : c.body.dump());
    EXPECT_EQ(res.status, c.status) << res.body;
    // The whole body is compared, so a route's wording, and even the database's own message, must
    // match to the letter.
    EXPECT_EQ(res.body, c.text);
    EXPECT_EQ(res.header("content-type"), "text/plain; charset=utf-8");
  }
}

// The routes that only read (the kitchen display's poll, the phones' floor,
// menu and order) read beside the writer: each answers from the last commit
// while a waiter's save holds it, and holds up no save itself.
TEST(ReadingRoutes, AnswerWhileASaveHoldsTheWriter) {
  // Declared first and so destroyed last: the database's files outlive the app and the state that
  // use them.
  testing_support::TempDir dir;
  auto app = host::make_app("com.lumvaro.reading-routes-test");
  // With a write-ahead log, readers keep seeing the last commit while a write transaction is open.
  const auto state = std::make_shared<core::AppState>(
      testing_support::open_migrated_db(dir / "lumvaro.db", testing_support::Journal::Wal));
  app.manage(state);
  const LanContext ctx{app};
  // A running order with a ticket the kitchen has not started.
  const auto send_ticket = [](db::Connection& conn) {
    const auto order = orders::testing::insert_order_row(conn, {}, {.order_type = "dine_in", .status = "running"});
    orders::testing::insert_sent_ticket(conn, order);
    return order;
  };
  // The lock is a temporary that ends with this statement, so it is free again when the save below
  // takes it.
  const std::int64_t order = send_ticket(*state->lock());

  struct Case {
    const char* route;
    Response (*handler)(const LanContext&, const RouteCall&);
    std::vector<std::int64_t> ids;
    bool lists_tickets = false;
  };
  const Case cases[] = {
      {"GET /api/kds", lan_get_kds, {}, true},
      {"GET /api/tables", lan_get_tables, {}},
      {"GET /api/bootstrap", lan_get_bootstrap, {}},
      {"GET /api/order/{id}", lan_get_order, {order}},
  };
  // The handlers are called directly, past the router, so one request serves them all and the
  // path's ids are handed over apart from it.
  const Request request{http::verb::get, "/", 11};
  // Declared before the save: should an answer wait for it, the save ends
  // first and the answer comes after all.
  std::vector<std::future<Response>> answers;
  {
    auto saving = state->lock();
    auto tx = db::Transaction::begin(saving.db());
    ASSERT_TRUE(tx);
    // A second ticket, not committed: the writer now sees two and a reader must still see one.
    send_ticket(saving.db());
    for (const Case& c : cases) {
      // The async policy forces a thread of its own; a deferred call would not start before get(),
      // and the wait below would never find it ready.
      answers.push_back(std::async(std::launch::async, [&ctx, &request, &c] {
        return c.handler(ctx, RouteCall{request, c.ids});
      }));
    }
    for (std::size_t i = 0; i < answers.size(); ++i) {
      SCOPED_TRACE(cases[i].route);
      // A failure here leaves the test at once: the transaction and the lock go first, then the
      // futures wait for their handlers, which can finish by then.
      ASSERT_EQ(answers[i].wait_for(std::chrono::seconds(5)), std::future_status::ready) << "it waited for the save";
      const Response answer = answers[i].get();
      EXPECT_EQ(answer.result_int(), 200) << answer.body();
      // Two would mean that the answer took in the open save's ticket.
      if (cases[i].lists_tickets) EXPECT_EQ(json::parse(answer.body()).at("kots").size(), 1u) << "the last commit's";
    }
  }
  app.runtime().stop();
}

}  // namespace
}  // namespace lan
