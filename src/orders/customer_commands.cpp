/*
 * Binds command names to the functions that look up customers, take dues, move loyalty points and
 * handle notices. The dispatcher gets one table; an entry holds a name, where it runs, which kind
 * of connection it takes, the JSON argument names and a lambda. The lambda passes the call's
 * connection and the decoded arguments on to a function that does the work, so no rule about
 * customers or money is kept here.
 */
#include "orders/customer_commands.h"

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>
#include <vector>

#include "core/dispatcher.h"
#include "orders/customer_notices.h"
#include "orders/customers.h"
#include "orders/loyalty.h"

namespace orders {

using base::Result;
using core::Call;
using core::command;
using core::Runs;
using core::Takes;
using nlohmann::json;

// Argument names pair with the template types by position, and the lambda's parameters follow the
// same order: in `receive_due`, "orderId" is the first int64 and "amount" the second, so swapping
// two names of one type would still compile.
std::vector<core::Command> customer_commands() {
  return {
      {"find_customer", Runs::Main, Takes::Writer,
       command<std::string>({"phone"}, [](Call& c, std::string phone) { return find_customer(c.db(), phone); })},
      {"list_customers", Runs::Runtime, Takes::Reader,
       command<std::string, std::optional<std::int64_t>>(
           {"query", "limit"}, [](Call& c, std::string query,
                                  std::optional<std::int64_t> limit) { return list_customers(c.db(), query, limit); })},
      {"customer_orders", Runs::Runtime, Takes::Reader,
       command<std::int64_t>({"customerId"},
                             [](Call& c, std::int64_t customer_id) { return customer_orders(c.db(), customer_id); })},
      {"list_dues", Runs::Runtime, Takes::Reader, command<>({}, [](Call& c) { return list_dues(c.db()); })},
      {"receive_due", Runs::Main, Takes::Writer,
       command<std::int64_t, std::string, std::int64_t>(
           {"orderId", "mode", "amount"},
           [](Call& c, std::int64_t order_id, std::string mode, std::int64_t amount) {
             // `amount` is in paise; its bounds are checked in `receive_due`, against the due read
             // inside its transaction.
             return receive_due(c.db(), order_id, mode, amount);
           })},
      {"adjust_points", Runs::Main, Takes::Writer,
       command<std::int64_t, std::int64_t, std::string, std::optional<core::Approval>>(
           {"customerId", "points", "note", "approval"},
           [](Call& c, std::int64_t customer_id, std::int64_t points, std::string note,
              std::optional<core::Approval> approval) -> Result<json> {
             // TRY leaves the lambda early with the error, while the last line returns a json; the
             // two differ in type, so the return type is written out.
             return json(TRY(adjust_points(c.db(), customer_id, points, note, approval)));
           })},
      {"list_customer_notices", Runs::Main, Takes::Reader,
       command<>({}, [](Call& c) { return list_customer_notices(c.db()); })},
      {"dismiss_customer_notice", Runs::Main, Takes::Writer,
       command<std::int64_t>(
           {"id"},
           [](Call& c, std::int64_t id) -> Result<json> { return json(TRY(dismiss_customer_notice(c.db(), id))); })},
      {"loyalty_history", Runs::Main, Takes::Writer,
       command<std::int64_t>({"customerId"},
                             [](Call& c, std::int64_t customer_id) { return loyalty_history(c.db(), customer_id); })},
  };
}

}  // namespace orders
