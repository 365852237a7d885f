#include "orders/order_list_commands.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/dispatcher.h"
#include "orders/order_lists.h"

namespace orders {

using core::Call;
using core::command;
using core::Runs;
using core::Takes;

std::vector<core::Command> order_list_commands() {
  return {
      {"open_orders", Runs::Main, Takes::Writer, command<>({}, [](Call& c) { return open_orders(c.db()); })},
      {"table_orders", Runs::Main, Takes::Writer,
       command<std::int64_t>({"tableId"},
                             [](Call& c, std::int64_t table_id) { return table_orders(c.db(), table_id); })},
      {"running_orders", Runs::Main, Takes::Writer, command<>({}, [](Call& c) { return running_orders(c.db()); })},
      // A range of days can hold thousands of bills: read beside the till, off
      // the window's thread, not under the writer's lock.
      {"list_orders", Runs::Runtime, Takes::Reader,
       command<std::string, std::string, std::optional<std::string>>(
           {"from", "to", "status"},
           [](Call& c, std::string from, std::string to, std::optional<std::string> status) {
             return list_orders(c.db(), from, to, status);
           })},
  };
}

}  // namespace orders
