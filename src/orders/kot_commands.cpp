#include "orders/kot_commands.h"

#include <cstdint>
#include <string>
#include <vector>

#include "core/dispatcher.h"
#include "orders/kitchen.h"
#include "orders/kot.h"
#include "orders/kot_print.h"
#include "orders/print_report_command.h"
#include "orders/unprinted.h"
#include <optional>

namespace orders {

using core::Call;
using core::command;
using core::RawJson;
using core::Runs;
using core::Takes;

std::vector<core::Command> kot_commands() {
  return {
      {"send_kot", Runs::Main, Takes::Writer,
       command<std::int64_t>({"orderId"}, [](Call& c, std::int64_t order_id) { return send_kot(c.db(), order_id); })},
      // The KOT a window just sent or a cancel took back, to print at once:
      // `when` "asked" or "auto".
      {"claim_kot_print", Runs::Main, Takes::Writer,
       command<std::int64_t, std::string>({"kotId", "when"},
                                          [](Call& c, std::int64_t kot_id, std::string when) -> base::Result<RawJson> {
                                            auto claimed =
                                                TRY(claim_kot_print(c.db(), kot_id, TRY(read_print_when(when))));
                                            if (claimed.unprinted_changed) c.app.emit(kUnprintedChanged, nullptr);
                                            return std::move(claimed.answer);
                                          })},
      // The report of a window that printed a KOT it claimed or reprinted.
      {"report_kot_print", Runs::Main, Takes::Writer, print_report_command(report_kot_print)},
      {"reprint_kot", Runs::Main, Takes::Writer,
       command<std::int64_t>({"kotId"},
                             [](Call& c, std::int64_t kot_id) -> base::Result<RawJson> {
                               auto out = TRY(reprint_kot(c.db(), kot_id));
                               // A ticket it took off a waiting list, or printed nothing of, may have left the failed
                               // prints' view, and a print whose hold ran out may have gone there.
                               c.app.emit(kUnprintedChanged, nullptr);
                               return out;
                             })},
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
