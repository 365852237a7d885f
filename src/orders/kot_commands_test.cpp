/*
 * Calls commands by name with JSON argument text through the fixture's call() and checks the text
 * that comes back. One test walks a table of argument texts and expected answers. The other writes
 * tickets straight into the database, asks for kds_list and compares ticket ids, line counts and
 * the number still waiting.
 */
#include "orders/kot_commands.h"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "orders/kitchen.h"
#include "orders/kot_test_support.h"

namespace orders {
namespace {

using testing::KotDb;

class KotCommands : public KotDb {};

// The table's argument keys and types reach the page as the dispatcher's
// refusals; the body never runs.
TEST_F(KotCommands, ArgumentsAreReadByKeyAndType) {
  struct Case {
    const char* command;
    const char* args;
    // The whole answer: JSON when a body answered, "error: " and the message when the call failed.
    const char* want;
  };
  // With {"kotId":1} the first key is accepted, so the refusal names status. 7.0 is refused
  // although it is whole. The last row passes the argument check, and its refusal comes from
  // looking up order 7.
  const Case cases[] = {
      {"send_kot", "{}",
       "error: invalid args `orderId` for command `send_kot`: command send_kot missing required key orderId"},
      {"send_kot", R"({"orderId":"7"})",
       "error: invalid args `orderId` for command `send_kot`: invalid type: string \"7\", expected i64"},
      {"send_kot", R"({"orderId":7.0})",
       "error: invalid args `orderId` for command `send_kot`: invalid type: floating point `7.0`, expected i64"},
      {"list_kots", R"({"id":1})",
       "error: invalid args `orderId` for command `list_kots`: command list_kots missing required key orderId"},
      {"set_kot_status", R"({"kotId":1})",
       "error: invalid args `status` for command `set_kot_status`: command set_kot_status missing required key "
       "status"},
      {"set_kot_status", R"({"kotId":"1","status":"ready"})",
       "error: invalid args `kotId` for command `set_kot_status`: invalid type: string \"1\", expected i64"},
      {"table_orders", "{}",
       "error: invalid args `tableId` for command `table_orders`: command table_orders missing required key tableId"},
      {"list_orders", R"({"to":"2024-03-01"})",
       "error: invalid args `from` for command `list_orders`: command list_orders missing required key from"},
      {"list_orders", R"({"from":"2024-03-01","to":"2024-03-01","status":5})",
       "error: invalid args `status` for command `list_orders`: invalid type: integer `5`, expected a string"},
      // Commands without arguments ignore whatever is sent.
      {"kds_list", R"({"orderId":"x"})", R"({"kots":[],"more":0})"},
      {"open_orders", R"({"tableId":"x"})", "[]"},
      {"running_orders", "{}", "[]"},
      {"send_kot", R"({"orderId":7})", "error: Order 7 was not found."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.command) + " " + c.args);
    EXPECT_EQ(call(c.command, c.args), c.want);
  }
}

// A kitchen screen is sent the oldest tickets it can show, each whole, and
// how many more wait: an evening of hundreds of tickets, or of tickets of
// hundreds of lines, never makes one answer of megabytes.
TEST_F(KotCommands, AKitchenScreenIsSentWhatItCanShowAndHowManyMoreWait) {
  struct Case {
    const char* what;
    std::int64_t tickets;
    std::int64_t lines;  // on each
    std::size_t shown;
    std::int64_t more;
  };
  const auto most = static_cast<std::int64_t>(kKitchenListTickets);
  // In each row shown and more add up to tickets. Length limits the list too: of five tickets of
  // 500 lines three are sent, 1500 lines, and two are counted. A first ticket of 1600 lines is
  // still sent.
  const Case cases[] = {
      {"an empty kitchen", 0, 1, 0, 0},
      {"as many tickets as a screen shows", most, 1, kKitchenListTickets, 0},
      {"one more than that", most + 1, 1, kKitchenListTickets, 1},
      {"tickets of the most lines an order holds", 5, 500, 3, 2},
      {"tickets of 400 lines", 5, 400, 3, 2},
      {"tickets each longer than a screen", 2, 1600, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Tickets left from the row before would otherwise be counted and listed with this row's.
    exec("DELETE FROM kots");
    const auto order = add_order();
    std::vector<std::int64_t> sent;
    for (std::int64_t n = 1; n <= c.tickets; ++n) {
      sent.push_back(add_kot(order, n));
      // Each ticket's dishes held by one line of the order, as a sent line holds them.
      exec(fmt::format(
          "INSERT INTO kot_items (kot_id, name, qty) WITH RECURSIVE line(n) AS (SELECT 1 UNION ALL "
          "SELECT n + 1 FROM line WHERE n < {0}) SELECT {1}, 'Paneer Tikka', 1 FROM line;"
          "INSERT INTO order_items (order_id, name, price, tax_rate, qty, kot_qty) "
          "VALUES ({2}, 'Paneer Tikka', 100, 5, {0}, {0});"
          "INSERT INTO kot_holdings (kot_item_id, order_item_id, qty) "
          "SELECT id, (SELECT MAX(id) FROM order_items WHERE order_id = {2}), 1 FROM kot_items WHERE kot_id = {1};",
          c.lines, sent.back(), order));
    }
    // An "error: " answer is not JSON, so parse would throw and fail the test here.
    const auto answer = nlohmann::json::parse(call("kds_list"));
    std::vector<std::int64_t> shown;
    for (const auto& kot : answer.at("kots")) {
      shown.push_back(kot.at("id").get<std::int64_t>());
      EXPECT_EQ(kot.at("items").size(), static_cast<std::size_t>(c.lines)) << "a ticket is never cut";
    }
    // Compared in sequence, so the oldest must come first. A row's shown must not exceed its
    // tickets, or the range would run past the end of sent.
    EXPECT_EQ(shown, std::vector<std::int64_t>(sent.begin(), sent.begin() + static_cast<std::ptrdiff_t>(c.shown)));
    EXPECT_EQ(answer.at("more"), c.more);
  }
}

}  // namespace
}  // namespace orders
