/*
 * Builds the table through which the page reaches support details, usage figures and the telemetry
 * queue. Each entry pairs a name with where it runs, the database access it takes, its argument
 * names and a handler that passes the call's database to the function doing the work. The support
 * command alone is marked Blocking, as it also questions the network through the probe.
 */
#include "safety/diagnostics_commands.h"

#include <cstdint>
#include <string>
#include <vector>

#include "core/dispatcher.h"
#include "safety/support.h"
#include "safety/telemetry.h"
#include "safety/usage.h"

namespace safety {

using base::Result;
using core::Call;
using core::command;
using core::Runs;
using core::Takes;
using nlohmann::json;

std::vector<core::Command> diagnostics_commands(NetworkProbe probe) {
  return {
      // The network service is asked under the database lock: the one lock
      // order.
      {"support_details", Runs::Blocking, Takes::Writer,
       command<>({},
                 [probe](Call& c) -> Result<json> {
                   // A probe without a status function counts as a default LanStatus, so the
                   // command also works with an empty NetworkProbe.
                   return support_summary(c.db(),
                                          network_state_text(probe.status ? probe.status() : lan::LanStatus{}, probe));
                 })},
      {"usage_report", Runs::Main, Takes::Writer,
       command<std::int64_t>({"days"}, [](Call& c, std::int64_t days) { return usage_report(c.db(), days); })},
      {"telemetry_record", Runs::Main, Takes::Writer,
       command<std::string, std::string, std::string, core::json_read::AnyJson>(
           {"kind", "message", "stack", "context"},
           [](Call& c, std::string kind, std::string message, std::string stack,
              core::json_read::AnyJson context) -> base::Status {
             // AnyJson lets the page send a context of whatever shape; its value is unwrapped
             // here. The empty status answers success without data.
             telemetry_record(c.db(), kind, message, stack, context.value);
             return {};
           })},
      {"telemetry_take", Runs::Main, Takes::Writer,
       command<std::int64_t>({"limit"}, [](Call& c, std::int64_t limit) { return telemetry_take(c.db(), limit); })},
      {"telemetry_ack", Runs::Main, Takes::Writer,
       command<std::vector<std::int64_t>>(
           {"ids"}, [](Call& c, std::vector<std::int64_t> ids) { return telemetry_ack(c.db(), ids); })},
  };
}

}  // namespace safety
