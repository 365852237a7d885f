#include "safety/backup_commands.h"

#include <optional>
#include <string>
#include <vector>

#include "base/text.h"
#include "core/dispatcher.h"
#include "safety/backup.h"
#include "safety/backup_list.h"
#include "safety/cloud_backup.h"
#include "safety/restore.h"

namespace safety {

using base::Result;
using core::Call;
using core::command;
using core::Runs;
using core::Takes;
using nlohmann::json;

namespace {

// What the page shows of a restore: the restored restaurant's name, and how
// many values of a file of an earlier version were changed to fit.
json restored_json(const Restored& restored) { return json{{"changed", restored.changed}, {"name", restored.name}}; }

}  // namespace

// The bodies that take State lock only for their database work: the rest
// reads and writes files, in the backup folder (which may be a USB drive or
// a file server) or in the data folder, outside the lock.
std::vector<core::Command> backup_commands(core::DeviceKeysChanged keys_changed) {
  return {
      {"list_backups", Runs::Blocking, Takes::State, command<>({}, [](Call& c) { return list_backups(*c.state); })},
      {"restore_backup", Runs::Blocking, Takes::State,
       command<std::string>({"path"},
                            [keys_changed](Call& c, std::string path) -> Result<json> {
                              return restored_json(
                                  TRY(restore_from_backup_file(*c.state, std::string(base::trim(path)), keys_changed)));
                            })},
      // The copy is read from the last commit beside the writer, so it holds
      // no half-saved bill and no save waits for it.
      {"backup_database", Runs::Blocking, Takes::State,
       command<>({}, [](Call& c) -> Result<json> { return TRY(backup_now(*c.state)); })},
      {"backup_folder", Runs::Blocking, Takes::State,
       command<std::optional<std::string>>({"dir"},
                                           [](Call& c, std::optional<std::string> dir) -> Result<json> {
                                             return TRY(backup_folder_path(*c.state, dir));
                                           })},
      {"cloud_backup_file", Runs::Runtime, Takes::State,
       command<>({}, [](Call& c) -> Result<host::Bytes> { return TRY(cloud_backup_file(*c.state)); })},
      {"cloud_restore", Runs::Runtime, Takes::State,
       [keys_changed](Call& c) -> host::Answer {
         // The whole request body is the file; JSON arguments are not a backup.
         const auto* file = std::get_if<host::Bytes>(&c.invocation->payload);
         if (!file) return host::Answer::error(kNoBackupReceived);
         auto restored = cloud_restore(*c.state, *file, keys_changed);
         if (!restored) return host::Answer::error(std::move(restored).error());
         return host::Answer::json(restored_json(*restored));
       }},
      {"cloud_backup_done", Runs::Main, Takes::Writer,
       command<>({}, [](Call& c) -> Result<json> { return TRY(cloud_backup_done(c.db())); })},
  };
}

std::vector<core::Command> backup_commands() { return backup_commands(core::DeviceKeysChanged{}); }

}  // namespace safety
