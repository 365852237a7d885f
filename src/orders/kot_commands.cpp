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
  d.add("send_kot", command<std::int64_t>({"orderId"}, [](Call& c, std::int64_t order_id) {
          return send_kot(*c.state, order_id);
        }));
  d.add("list_kots", command<std::int64_t>({"orderId"}, [](Call& c, std::int64_t order_id) {
          return list_kots(*c.state, order_id);
        }));
  d.add("kds_list", command<>({}, [](Call& c) { return kds_list(*c.state); }));
  d.add("set_kot_status",
        command<std::int64_t, std::string>({"kotId", "status"}, [](Call& c, std::int64_t kot_id, std::string status) {
          return set_kot_status(*c.state, kot_id, status);
        }));

  // Order lists
  d.add("open_orders", command<>({}, [](Call& c) { return open_orders(*c.state); }));
  d.add("table_orders", command<std::int64_t>({"tableId"}, [](Call& c, std::int64_t table_id) {
          return table_orders(*c.state, table_id);
        }));
  d.add("running_orders", command<>({}, [](Call& c) { return running_orders(*c.state); }));
  d.add("list_orders", command<std::string, std::string, std::optional<std::string>>(
                           {"from", "to", "status"},
                           [](Call& c, std::string from, std::string to, std::optional<std::string> status) {
                             return list_orders(*c.state, from, to, status);
                           }));
}

}  // namespace orders
