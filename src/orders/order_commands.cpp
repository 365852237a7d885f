#include "orders/order_commands.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/dispatcher.h"
#include "orders/bills.h"
#include "orders/load.h"
#include "orders/rearrange.h"
#include "orders/save.h"
#include "orders/settle.h"

namespace orders {

using core::Call;
using core::command;
using core::Runs;
using core::Takes;
using OptApproval = std::optional<core::Approval>;

std::vector<core::Command> order_commands() {
  return {
      {"get_order", Runs::Main, Takes::Writer,
       command<std::int64_t>({"id"}, [](Call& c, std::int64_t id) { return get_order(c.db(), id); })},
      // Takes the state: the save locks for itself, so that the order's JSON
      // is read and the answer written outside the lock the phones queue on.
      // An `approval` makes the save an approved manual discount, audited with it.
      {"save_order", Runs::Main, Takes::State,
       command<OrderInput, OptApproval>(
           {"input", "approval"},
           [](Call& c, OrderInput input, OptApproval approval) { return save_order(*c.state, input, approval); })},
      {"print_bill", Runs::Main, Takes::Writer,
       command<std::int64_t>({"orderId"}, [](Call& c, std::int64_t id) { return print_bill(c.db(), id); })},
      // The approved actions take an `approval`: who acts and the approver's
      // PIN, their audit entry written with the action.
      {"reprint_bill", Runs::Main, Takes::Writer,
       command<std::int64_t, OptApproval>(
           {"orderId", "approval"},
           [](Call& c, std::int64_t id, OptApproval approval) { return reprint_bill(c.db(), id, approval); })},
      {"cancel_order", Runs::Main, Takes::Writer,
       command<std::int64_t, std::string, OptApproval>(
           {"orderId", "reason", "approval"},
           [](Call& c, std::int64_t id, std::string reason, OptApproval approval) {
             return cancel_order(c.db(), id, reason, approval);
           })},
      {"move_order", Runs::Main, Takes::Writer,
       command<std::int64_t, std::int64_t>(
           {"orderId", "tableId"},
           [](Call& c, std::int64_t id, std::int64_t table_id) { return move_order_to_table(c.db(), id, table_id); })},
      {"merge_orders", Runs::Main, Takes::Writer,
       command<std::int64_t, std::int64_t>(
           {"fromId", "intoId"},
           [](Call& c, std::int64_t from_id, std::int64_t into_id) { return merge_orders(c.db(), from_id, into_id); })},
      {"split_order", Runs::Main, Takes::Writer,
       command<std::int64_t, std::vector<SplitLine>>(
           {"orderId", "lines"},
           [](Call& c, std::int64_t id, std::vector<SplitLine> lines) { return split_order(c.db(), id, lines); })},
      {"settle_order", Runs::Main, Takes::Writer,
       command<std::int64_t, std::vector<Payment>, std::optional<std::string>, std::optional<std::string>, OptApproval>(
           {"orderId", "payments", "kind", "ncReason", "approval"},
           [](Call& c, std::int64_t id, std::vector<Payment> payments, std::optional<std::string> kind,
              std::optional<std::string> nc_reason,
              OptApproval approval) { return settle_order(c.db(), id, payments, kind, nc_reason, approval); })},
  };
}

}  // namespace orders
