/*
 * Connects the names the page calls to the stock functions, each run on the main thread's queue
 * with the writer connection.
 */
#include "backoffice/stock_commands.h"

#include <cstdint>
#include <string>
#include <vector>

#include "backoffice/stock.h"
#include "core/dispatcher.h"

namespace backoffice {

using base::Result;
using core::Call;
using core::command;
using core::RawJson;
using core::Runs;
using core::Takes;

// Argument names are matched to the lambda's parameters by position, so both lists and the
// template types must keep the same order.
std::vector<core::Command> stock_commands() {
  return {
      {"list_stock", Runs::Main, Takes::Writer, command<>({}, [](Call& c) { return list_stock(c.db()); })},
      {"adjust_stock", Runs::Main, Takes::Writer,
       command<std::int64_t, double, std::string, std::string>(
           {"stockItemId", "qty", "reason", "note"},
           [](Call& c, std::int64_t stock_item_id, double qty, std::string reason, std::string note) {
             // Goes through the function that opens its own transaction, since no caller holds one
             // here.
             return apply_stock_adjustment(c.db(), stock_item_id, qty, reason, note);
           })},
      {"stock_moves", Runs::Main, Takes::Writer,
       command<std::int64_t>({"stockItemId"},
                             [](Call& c, std::int64_t stock_item_id) { return stock_moves(c.db(), stock_item_id); })},
  };
}

}  // namespace backoffice
