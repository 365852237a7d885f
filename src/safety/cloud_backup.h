#pragma once
// The program's side of cloud backup: a cloud-backup file of the live
// database for the page to upload, the record of an upload, and the restore
// of a file the page has downloaded.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "base/result.h"
#include "core/app_state.h"
#include "safety/cloud_file.h"
#include "safety/restore.h"

namespace safety {

inline constexpr const char* kNoBackupReceived = "No backup received.";
inline constexpr const char* kCloudTooLarge =
    "This backup unpacks to far more data than a Lumvaro backup holds, so it was not restored.";
inline constexpr const char* kCloudNoRoom = kNoRoomToRestore;

// How far a downloaded backup may unpack before it is refused. A database
// compresses a few times over, never a hundredfold: an envelope that keeps
// unpacking past that is not one of our backups, and it must not fill the
// disk the live database needs.
inline constexpr std::uint64_t kUnpackRatio = 100;
inline constexpr std::uint64_t kLeastUnpackLimit = std::uint64_t{256} << 20;

struct UnpackRoom {
  std::uint64_t most_bytes = 0;
  // Read while unpacking, and by the restore that follows.
  FreeSpaceProbe free_bytes;
};

// kUnpackRatio times the file's size, at least kLeastUnpackLimit: a real
// database that compresses well still restores.
std::uint64_t unpack_limit(std::uint64_t file_size);

// A whole-database copy sealed under `account_key`. The lock is held only to
// read the setting; the copy of the last commit is read beside the writer,
// and compression and encryption run without either.
base::Result<Bytes> cloud_backup_file(core::AppState& state);

// Opens `file` and restores the database in it; answers what the restore of
// a local file answers.
// Unpacking stops, and the file is refused, once the output passes
// unpack_limit of the file's size (kCloudTooLarge) or would leave less than
// kFreeSpaceKept free on the disk of the data folder (kCloudNoRoom).
base::Result<Restored> cloud_restore(core::AppState& state, std::span<const std::uint8_t> file,
                                     const core::DeviceKeysChanged& keys_changed = {});
// The same within `room`.
base::Result<Restored> cloud_restore(core::AppState& state, std::span<const std::uint8_t> file, const UnpackRoom& room,
                                     const core::DeviceKeysChanged& keys_changed = {});

// Stores the local time as `cloud_backup_last` and answers it.
base::Result<std::string> cloud_backup_done(db::Connection& conn);

}  // namespace safety
