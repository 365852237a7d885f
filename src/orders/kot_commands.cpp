#include "orders/kot_commands.h"

#include <cstdint>
#include <optional>
#include <string>

#include "core/dispatcher.h"
#include "orders/kitchen.h"
#include "orders/kot.h"
#include "orders/order_lists.h"

namespace orders {

using core::Call;
using core::command;

void register_kot_and_list_commands(core::Dispatcher& d) {
  // Kitchen tickets
  d.add({
      {"send_kot", core::Runs::Main, core::Takes::State,
       command<std::int64_t>({"orderId"}, [](Call& c, std::int64_t order_id) { return send_kot(*c.state, order_id); })},
      {"list_kots", core::Runs::Main, core::Takes::State,
       command<std::int64_t>({"orderId"},
                             [](Call& c, std::int64_t order_id) { return list_kots(*c.state, order_id); })},
      {"kds_list", core::Runs::Main, core::Takes::State, command<>({}, [](Call& c) { return kds_list(*c.state); })},
      {"set_kot_status", core::Runs::Main, core::Takes::State,
       command<std::int64_t, std::string>(
           {"kotId", "status"},
           [](Call& c, std::int64_t kot_id, std::string status) { return set_kot_status(*c.state, kot_id, status); })},

      // Order lists
      {"open_orders", core::Runs::Main, core::Takes::State,
       command<>({}, [](Call& c) { return open_orders(*c.state); })},
      {"table_orders", core::Runs::Main, core::Takes::State,
       command<std::int64_t>({"tableId"},
                             [](Call& c, std::int64_t table_id) { return table_orders(*c.state, table_id); })},
      {"running_orders", core::Runs::Main, core::Takes::State,
       command<>({}, [](Call& c) { return running_orders(*c.state); })},
      {"list_orders", core::Runs::Main, core::Takes::State,
       command<std::string, std::string, std::optional<std::string>>(
           {"from", "to", "status"},
           [](Call& c, std::string from, std::string to, std::optional<std::string> status) {
             return list_orders(*c.state, from, to, status);
           })},
  });
}

}  // namespace orders
