/*
 * Fills the dispatcher with the order and bill commands. Each entry pairs a command name with its
 * argument names, their C++ types and a lambda that hands the decoded values and the call's state
 * to the function doing the work. The lambdas decide nothing themselves, so what a command answers
 * or refuses is settled in the function it calls. Two further functions then add their commands to
 * the same dispatcher.
 */
#include "orders/commands.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/dispatcher.h"
#include "orders/bills.h"
#include "orders/customer_commands.h"
#include "orders/kot_commands.h"
#include "orders/load.h"
#include "orders/order_records.h"
#include "orders/rearrange.h"
#include "orders/save.h"
#include "orders/settle.h"

namespace orders {

using core::Call;
using core::command;

void register_commands(core::Dispatcher& d) {
  // Argument names, template types and the lambda's parameters after the call pair up by position,
  // so the three lists have to change together.
  d.add({
      {"get_order", core::Runs::Main, core::Takes::State,
       command<std::int64_t>({"id"}, [](Call& c, std::int64_t id) { return get_order(*c.state, id); })},
      {"save_order", core::Runs::Main, core::Takes::State,
       command<OrderInput>({"input"}, [](Call& c, OrderInput input) { return save_order(*c.state, input); })},
      {"print_bill", core::Runs::Main, core::Takes::State,
       command<std::int64_t>({"orderId"}, [](Call& c, std::int64_t id) { return print_bill(*c.state, id); })},
      {"reprint_bill", core::Runs::Main, core::Takes::State,
       command<std::int64_t>({"orderId"}, [](Call& c, std::int64_t id) { return reprint_bill(*c.state, id); })},
      {"cancel_order", core::Runs::Main, core::Takes::State,
       command<std::int64_t, std::string>(
           {"orderId", "reason"},
           [](Call& c, std::int64_t id, std::string reason) { return cancel_order(*c.state, id, reason); })},
      {"move_order", core::Runs::Main, core::Takes::State,
       command<std::int64_t, std::int64_t>(
           {"orderId", "tableId"},
           [](Call& c, std::int64_t id, std::int64_t table_id) { return move_order(*c.state, id, table_id); })},
      {"merge_orders", core::Runs::Main, core::Takes::State,
       command<std::int64_t, std::int64_t>({"fromId", "intoId"},
                                           [](Call& c, std::int64_t from_id, std::int64_t into_id) {
                                             // Both ids have the same type, so swapping them would
                                             // still compile but merge the wrong way round.
                                             return merge_orders(*c.state, from_id, into_id);
                                           })},
      {"split_order", core::Runs::Main, core::Takes::State,
       command<std::int64_t, std::vector<SplitLine>>(
           {"orderId", "lines"},
           [](Call& c, std::int64_t id, std::vector<SplitLine> lines) { return split_order(*c.state, id, lines); })},
      {"settle_order", core::Runs::Main, core::Takes::State,
       command<std::int64_t, std::vector<Payment>, std::optional<std::string>, std::optional<std::string>>(
           {"orderId", "payments", "kind", "ncReason"},
           [](Call& c, std::int64_t id, std::vector<Payment> payments, std::optional<std::string> kind,
              std::optional<std::string> nc_reason) {
             // A caller may leave out the last two arguments, as a plain cash payment does by
             // sending just orderId and payments.
             return settle_order_command(*c.state, id, payments, kind, nc_reason);
           })},
  });
  register_kot_and_list_commands(d);
  register_customer_commands(d);
}

}  // namespace orders
