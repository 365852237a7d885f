#include "orders/kot_commands.h"

#include <gtest/gtest.h>

#include <string>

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
    const char* want;
  };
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
      {"kds_list", R"({"orderId":"x"})", "[]"},
      {"open_orders", R"({"tableId":"x"})", "[]"},
      {"running_orders", "{}", "[]"},
      {"send_kot", R"({"orderId":7})", "error: Order 7 was not found."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.command) + " " + c.args);
    EXPECT_EQ(call(c.command, c.args), c.want);
  }
}

}  // namespace
}  // namespace orders
