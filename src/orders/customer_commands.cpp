#include "orders/customer_commands.h"

#include <cstdint>
#include <string>

#include "core/dispatcher.h"
#include "orders/customers.h"
#include "orders/loyalty.h"

namespace orders {

using core::Call;
using core::command;
using core::Result;
using nlohmann::json;

void register_customer_commands(core::Dispatcher& d) {
  d.add({
      {"find_customer", core::Runs::Main, core::Takes::State,
       command<std::string>({"phone"},
                            [](Call& c, std::string phone) -> Result<json> { return find_customer(*c.state, phone); })},
      {"list_customers", core::Runs::Runtime, core::Takes::State,
       command<std::string, std::optional<std::int64_t>>(
           {"query", "limit"},
           [](Call& c, std::string query, std::optional<std::int64_t> limit) -> Result<json> {
             return list_customers(*c.state, query, limit);
           })},
      {"customer_orders", core::Runs::Runtime, core::Takes::State,
       command<std::int64_t>(
           {"customerId"},
           [](Call& c, std::int64_t customer_id) -> Result<json> { return customer_orders(*c.state, customer_id); })},
      {"list_dues", core::Runs::Runtime, core::Takes::State,
       command<>({}, [](Call& c) -> Result<core::RawJson> { return list_dues(*c.state); })},
      {"receive_due", core::Runs::Main, core::Takes::State,
       command<std::int64_t, std::string, std::int64_t>(
           {"orderId", "mode", "amount"},
           [](Call& c, std::int64_t order_id, std::string mode, std::int64_t amount) -> core::Status {
             return receive_due(*c.state, order_id, mode, amount);
           })},
      {"adjust_points", core::Runs::Main, core::Takes::State,
       command<std::int64_t, std::int64_t, std::string>(
           {"customerId", "points", "note"},
           [](Call& c, std::int64_t customer_id, std::int64_t points, std::string note) -> Result<json> {
             return json(TRY(adjust_points(*c.state, customer_id, points, note)));
           })},
      {"loyalty_history", core::Runs::Main, core::Takes::State,
       command<std::int64_t>(
           {"customerId"},
           [](Call& c, std::int64_t customer_id) -> Result<json> { return loyalty_history(*c.state, customer_id); })},
  });
}

}  // namespace orders
