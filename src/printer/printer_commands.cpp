#include "printer/printer_commands.h"

#include "core/dispatcher.h"
#include "printer/bill_image.h"
#include "printer/escpos.h"
#include "printer/network.h"

namespace printer {

using core::json_read::Port;
using nlohmann::json;

std::vector<core::Command> printer_commands(std::shared_ptr<PrinterBackend> spooler) {
  // The spooler and printer bodies run as jobs on the blocking pool
  // (Runs::Blocking), so a slow spooler or printer holds up neither the
  // window nor the run time's workers.
  return {
      {"list_printers", core::Runs::Blocking, core::Takes::Nothing,
       core::command<>({},
                       [spooler](core::Call&) -> base::Result<json> {
                         // A job that failed is said so: an empty list would tell the
                         // cashier that no printer is installed.
                         return json(TRY(core::run_job("printer", [spooler] { return spooler->list_printers(); })));
                       })},

      {"print_raw", core::Runs::Blocking, core::Takes::Nothing,
       core::command<std::string, std::vector<PrintLine>, bool, bool, std::optional<bool>>(
           {"printer", "lines", "cut", "openDrawer", "checkStatus"},
           [spooler](core::Call&, std::string printer, std::vector<PrintLine> lines, bool cut, bool open_drawer,
                     std::optional<bool> check_status) -> base::Status {
             const Bytes job = encode_escpos(lines, cut, open_drawer);
             const bool check = check_status.value_or(true);
             auto outcome = TRY(core::run_job("printer", [&] { return spool_raw_job(*spooler, printer, job, check); }));
             return outcome;
           })},

      // `name`, the printer's name as the owner set it up, serves only the
      // sentence of a printer that cannot be reached; callers without it stay valid.
      {"print_escpos", core::Runs::Blocking, core::Takes::Nothing,
       core::command<std::string, Port, std::vector<PrintLine>, bool, bool, std::optional<std::string>>(
           {"host", "port", "lines", "cut", "openDrawer", "name"},
           [](core::Call&, std::string host, Port port, std::vector<PrintLine> lines, bool cut, bool open_drawer,
              std::optional<std::string> name) -> base::Status {
             return print_escpos(host, port.value, lines, cut, open_drawer, name.value_or(""));
           })},

      {"printer_ping", core::Runs::Blocking, core::Takes::Nothing,
       core::command<std::string, Port>({"host", "port"},
                                        [](core::Call&, std::string host, Port port) -> base::Result<json> {
                                          auto reachable =
                                              core::run_job("printer", [&] { return probe_printer(host, port.value); });
                                          return reachable.value_or(false);
                                        })},

      {"save_bill_image", core::Runs::Runtime, core::Takes::Nothing,
       core::command<>({},
                       [](core::Call& call) -> base::Result<json> {
                         const auto& invocation = *call.invocation;
                         auto path =
                             TRY(save_bill_image(invocation.payload, invocation.headers, host::documents_dir()));
                         return path.string();
                       })},
  };
}

}  // namespace printer
