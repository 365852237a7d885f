#include "orders/kot_commands.h"

#include <cstdint>
#include <string>
#include <vector>

#include "core/dispatcher.h"
#include "orders/kitchen.h"
#include "orders/kot.h"

namespace orders {

using core::Call;
using core::command;
using core::Runs;
using core::Takes;

std::vector<core::Command> kot_commands() {
  return {
      {"send_kot", Runs::Main, Takes::Writer,
       command<std::int64_t>({"orderId"}, [](Call& c, std::int64_t order_id) { return send_kot(c.db(), order_id); })},
      {"list_kots", Runs::Main, Takes::Writer,
       command<std::int64_t>({"orderId"}, [](Call& c, std::int64_t order_id) { return list_kots(c.db(), order_id); })},
      // A kitchen screen polls all evening: read beside the till, off the
      // window's thread, so that neither a save nor the window waits for it.
      {"kds_list", Runs::Runtime, Takes::Reader, command<>({}, [](Call& c) { return list_kitchen_json(c.db()); })},
      {"set_kot_status", Runs::Main, Takes::Writer,
       command<std::int64_t, std::string>(
           {"kotId", "status"},
           [](Call& c, std::int64_t kot_id, std::string status) { return update_kot_status(c.db(), kot_id, status); })},
  };
}

}  // namespace orders
