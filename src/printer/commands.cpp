/*
 * Binds command names to the printing, probing and bill-saving functions. A command with arguments
 * lists their names in the same order as its handler's parameters. Listing, raw printing and the
 * ping hand their work to the blocking pool and wait; a job that throws there becomes an empty
 * list, an error or false respectively.
 */
#include "printer/commands.h"

#include <fmt/format.h>

#include <exception>
#include <future>
#include <type_traits>

#include "printer/bill_image.h"
#include "printer/cups_backend.h"
#include "printer/escpos.h"
#include "printer/network.h"

namespace printer {

namespace {

using nlohmann::json;
using core::json_read::Port;

// Runs `work` on the run time's blocking pool and waits for its value, so that
// a slow spooler or printer holds up neither the window nor the run time's
// workers. A job that throws, or is dropped because the run time is stopping,
// gives an error instead.
template <class F>
core::Result<std::invoke_result_t<F>> run_blocking(const shell::AppHandle& app, F work) {
  using T = std::invoke_result_t<F>;
  auto promise = std::make_shared<std::promise<T>>();
  auto result = promise->get_future();
  app.runtime().spawn_blocking([promise, work = std::move(work)]() mutable {
    try {
      promise->set_value(work());
    } catch (...) {
      // Kept in the promise so that get() rethrows it on the waiting side, where it becomes an
      // error text.
      promise->set_exception(std::current_exception());
    }
  });
  try {
    return result.get();
  } catch (const std::exception& e) {
    return core::fail(fmt::format("The printer job stopped unexpectedly: {}", e.what()));
  }
}

}  // namespace

void register_commands(core::Dispatcher& d) { register_commands(d, std::make_shared<CupsBackend>()); }

// The handlers run after this call has returned, so each one that needs the spooler holds its own
// shared pointer to it.
void register_commands(core::Dispatcher& d, std::shared_ptr<PrinterBackend> spooler) {
  d.add("list_printers", core::command<>({}, [spooler](core::Call& call) -> core::Result<json> {
          auto names = run_blocking(call.app, [spooler] { return spooler->list_printers(); });
          return json(names.value_or(std::vector<std::string>{}));
        }));

  d.add("print_raw",
        core::command<std::string, std::vector<PrintLine>, bool, bool, std::optional<bool>>(
            {"printer", "lines", "cut", "openDrawer", "checkStatus"},
            [spooler](core::Call& call, std::string printer, std::vector<PrintLine> lines, bool cut, bool open_drawer,
                      std::optional<bool> check_status) -> core::Status {
              // Encoded before the job is queued. The job holds a pointer to the bytes, so copying
              // the lambda does not copy them.
              auto job = std::make_shared<const Bytes>(encode_escpos(lines, cut, open_drawer));
              const bool check = check_status.value_or(true);
              // Two results are nested here: TRY returns early when the job itself broke off, and
              // `outcome` is what spool_raw_job answered.
              auto outcome = TRY(run_blocking(call.app, [spooler, printer, job, check] {
                return spool_raw_job(*spooler, printer, *job, check);
              }));
              return outcome;
            }));

  d.add("print_escpos", core::command<std::string, Port, std::vector<PrintLine>, bool, bool>(
                            {"host", "port", "lines", "cut", "openDrawer"},
                            [](core::Call&, std::string host, Port port, std::vector<PrintLine> lines, bool cut,
                               bool open_drawer) -> core::Status {
                              return print_escpos(host, port.value, lines, cut, open_drawer);
                            }));

  d.add("printer_ping", core::command<std::string, Port>(
                            {"host", "port"}, [](core::Call& call, std::string host, Port port) -> core::Result<json> {
                              auto reachable =
                                  run_blocking(call.app, [host, port] { return probe_printer(host, port.value); });
                              // A probe job that throws counts as not reachable.
                              return reachable.value_or(false);
                            }));

  d.add("save_bill_image", core::command<>({}, [](core::Call& call) -> core::Result<json> {
          const auto& invocation = *call.invocation;
          // The image is the raw body, so this command names no arguments. The Documents result
          // goes in unchecked, and the save returns its error only after it has checked the body.
          auto path = TRY(save_bill_image(invocation.payload, invocation.headers, shell::documents_dir()));
          return path.string();
        }));
}

}  // namespace printer
