/*
 * Connects command names to the backup, restore, usage, support and telemetry functions. One call
 * hands the dispatcher a table; each entry gives a name, where the command runs, that it takes the
 * application state, and a handler. Handlers hold no state of their own: they pass call.state and
 * the decoded arguments on, and the result or error becomes the answer. The backup and support
 * entries that work locally are marked Blocking, the two that carry a cloud file Runtime, and the
 * rest Main.
 */
#include "safety/commands.h"

#include <cstdint>
#include <string>
#include <vector>

#include "base/text.h"
#include "core/dispatcher.h"
#include "lan/firewall.h"
#include "lan/lan_info.h"
#include "safety/backup.h"
#include "safety/backup_list.h"
#include "safety/cloud_backup.h"
#include "safety/restore.h"
#include "safety/support.h"
#include "safety/telemetry.h"
#include "safety/usage.h"

namespace safety {

void register_commands(core::Dispatcher& d) {
  d.add({
      {"list_backups", core::Runs::Blocking, core::Takes::State,
       core::command<>({}, [](core::Call& call) { return list_backups(*call.state); })},
      {"restore_backup", core::Runs::Blocking, core::Takes::State,
       core::command<std::string>({"path"},
                                  [](core::Call& call, std::string path) -> core::Result<nlohmann::json> {
                                    // The path is trimmed first, so white space around a pasted
                                    // path does not become part of the file name.
                                    return TRY(restore_from_backup_file(*call.state, std::string(core::trim(path))));
                                  })},
      {"backup_database", core::Runs::Blocking, core::Takes::State,
       core::command<>({},
                       [](core::Call& call) -> core::Result<nlohmann::json> { return TRY(backup_now(*call.state)); })},
      {"backup_folder", core::Runs::Blocking, core::Takes::State,
       core::command<std::optional<std::string>>(
           {"dir"},
           [](core::Call& call, std::optional<std::string> dir) -> core::Result<nlohmann::json> {
             // dir is optional and is handed on as it came, so backup_folder_path decides what an
             // absent folder means.
             return TRY(backup_folder_path(*call.state, dir));
           })},
      {"cloud_backup_file", core::Runs::Runtime, core::Takes::State,
       core::command<>(
           {}, [](core::Call& call) -> core::Result<shell::Bytes> { return TRY(cloud_backup_file(*call.state)); })},
      {"cloud_restore", core::Runs::Runtime, core::Takes::State,
       [](core::Call& call) -> shell::Answer {
         // The whole request body is the file; JSON arguments are not a backup.
         const auto* file = std::get_if<shell::Bytes>(&call.invocation->payload);
         // get_if gives null when the payload holds something other than bytes. A body of zero
         // bytes still passes here and is left to cloud_restore.
         if (!file) return shell::Answer::error(kNoBackupReceived);
         auto name = cloud_restore(*call.state, *file);
         if (!name) return shell::Answer::error(std::move(name).error());
         return shell::Answer::json(*name);
       }},
      {"cloud_backup_done", core::Runs::Main, core::Takes::State,
       core::command<>(
           {}, [](core::Call& call) -> core::Result<nlohmann::json> { return TRY(cloud_backup_done(*call.state)); })},
      {"usage_report", core::Runs::Main, core::Takes::State,
       core::command<std::int64_t>(
           {"days"}, [](core::Call& call, std::int64_t days) { return usage_report(*call.state, days); })},
      {"support_details", core::Runs::Blocking, core::Takes::State,
       core::command<>({},
                       [](core::Call& call) -> core::Result<nlohmann::json> {
                         lan::UfwFirewall firewall;
                         // The second callback refers to the local firewall object, so the probe
                         // must not be kept beyond this call. Both callbacks do their work only
                         // when support_summary calls them.
                         const NetworkProbe probe{
                             [] { return lan::local_ip(); },
                             [&firewall](std::uint16_t port) { return firewall.rule_exists(port); }};
                         return support_summary(*call.state, probe);
                       })},
      {"telemetry_record", core::Runs::Main, core::Takes::State,
       core::command<std::string, std::string, std::string, core::json_read::AnyJson>(
           {"kind", "message", "stack", "context"},
           [](core::Call& call, std::string kind, std::string message, std::string stack,
              core::json_read::AnyJson context) -> core::Status {
             telemetry_record(*call.state, kind, message, stack, context.value);
             // The empty status answers success with no value once telemetry_record has returned.
             return {};
           })},
      {"telemetry_take", core::Runs::Main, core::Takes::State,
       core::command<std::int64_t>(
           {"limit"}, [](core::Call& call, std::int64_t limit) { return telemetry_take(*call.state, limit); })},
      {"telemetry_ack", core::Runs::Main, core::Takes::State,
       core::command<std::vector<std::int64_t>>(
           {"ids"}, [](core::Call& call, std::vector<std::int64_t> ids) { return telemetry_ack(*call.state, ids); })},
  });
}

}  // namespace safety
