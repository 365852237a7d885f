#include "safety/commands.h"

#include <cstdint>
#include <string>
#include <vector>

#include "core/dispatcher.h"
#include "base/text.h"
#include "safety/backup.h"
#include "safety/backup_list.h"
#include "safety/restore.h"
#include "safety/telemetry.h"

namespace safety {

void register_commands(core::Dispatcher& d) {
  d.add("list_backups", core::command<>({}, [](core::Call& call) {
          auto locked = call.state->lock();
          return list_backups(locked.db());
        }));
  d.add("restore_backup", core::command<std::string>({"path"}, [](core::Call& call, std::string path) -> core::Result<nlohmann::json> {
          return TRY(restore_from_backup_file(*call.state, std::string(core::trim(path))));
        }));
  d.add("backup_database", core::command<>({}, [](core::Call& call) -> core::Result<nlohmann::json> {
          return TRY(backup_now(*call.state));
        }));
  d.add("telemetry_record",
        core::command<std::string, std::string, std::string, core::json_read::AnyJson>(
            {"kind", "message", "stack", "context"},
            [](core::Call& call, std::string kind, std::string message, std::string stack,
               core::json_read::AnyJson context) -> core::Status {
              telemetry_record(*call.state, kind, message, stack, context.value);
              return {};
            }));
  d.add("telemetry_take", core::command<std::int64_t>({"limit"}, [](core::Call& call, std::int64_t limit) {
          return telemetry_take(*call.state, limit);
        }));
  d.add("telemetry_ack",
        core::command<std::vector<std::int64_t>>({"ids"}, [](core::Call& call, std::vector<std::int64_t> ids) {
          return telemetry_ack(*call.state, ids);
        }));
}

}  // namespace safety
