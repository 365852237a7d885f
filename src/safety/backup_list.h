#pragma once
// The backup files the owner can pick from: those of the backup folder and
// of the default folder in Documents.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "core/app_state.h"
#include "core/db.h"
#include "core/raw_json.h"

namespace safety {

struct BackupEntry {
  std::string path;
  std::string name;
  std::uint64_t size = 0;
  std::uint64_t modified = 0;  // whole seconds since 1970, 0 before it
};

struct BackupListing {
  std::vector<BackupEntry> entries;
  std::vector<std::string> unreadable;  // folders that exist but could not be read
};

// The `.db` files of each folder in turn, then the copies an upgrade kept
// that are still in `data_dir` beside the database (safety/before_upgrade.h),
// unless it is one of `folders`; newest first, equal times in the order they
// were found in. A folder that does not exist holds none; one that cannot be
// read is named in `unreadable`, and the others are still listed.
BackupListing backup_entries(const std::vector<std::filesystem::path>& folders,
                             const std::filesystem::path& data_dir = {});

// Whether two spellings name the same folder on disk (a trailing "/", a "./"
// inside, a symbolic link); folders that do not exist are compared as text.
bool same_folder(const std::filesystem::path& a, const std::filesystem::path& b);

// The entries (keys in the order path, name, size, modified), then one row
// per folder that could not be read: its path, an empty name, size and
// modified 0, and "unreadable": true.
std::string backup_listing_json(const BackupListing& listing);

// The command's body for a `backup_dir` of `configured`: the backup folder
// (created when missing), when it is another folder "Lumvaro Backups" in
// Documents, and the copies an upgrade kept that are still beside the
// database in `data_dir`, which the backup thread could not move into the
// backup folder (a full or missing drive). A backup folder that cannot be
// made or read is named and the others still listed. Needs no database lock.
base::Result<core::RawJson> list_backups(std::string_view configured, const std::filesystem::path& data_dir);
// Reads `backup_dir` and where the database is under the lock, then lists
// without it: the folder may be a slow USB drive or a file server.
base::Result<core::RawJson> list_backups(core::AppState& state);

}  // namespace safety
