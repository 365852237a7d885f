#pragma once
// The program's side of cloud backup: a cloud-backup file of the live
// database for the page to upload, the record of an upload, and the restore
// of a file the page has downloaded.

#include <span>
#include <string>

#include "base/result.h"
#include "core/app_state.h"
#include "safety/cloud_file.h"

namespace safety {

inline constexpr const char* kNoBackupReceived = "No backup received.";

// A whole-database copy sealed under `account_key`. The lock is held only for
// the copy and the setting; compression and encryption run without it.
core::Result<Bytes> cloud_backup_file(core::AppState& state);

// Opens `file` and restores the database in it; answers the restaurant name.
core::Result<std::string> cloud_restore(core::AppState& state, std::span<const std::uint8_t> file);

// Stores the local time as `cloud_backup_last` and answers it.
core::Result<std::string> cloud_backup_done(db::Connection& conn);
core::Result<std::string> cloud_backup_done(core::AppState& state);

}  // namespace safety
