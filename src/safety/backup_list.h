#pragma once
// The backup files the owner can pick from: those of the backup folder and
// of the default folder in Documents.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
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

// The `.db` files of each folder in turn (a folder that cannot be read is
// skipped), newest first; equal times keep the order they were found in.
std::vector<BackupEntry> backup_entries(const std::vector<std::filesystem::path>& folders);

// Keys in the order path, name, size, modified.
std::string backup_entries_json(const std::vector<BackupEntry>& entries);

// The command's body: the backup folder (created when missing) and, when it
// is another folder, "Lumvaro Backups" in Documents. The caller holds the lock.
core::Result<core::RawJson> list_backups(db::Connection& conn);
core::Result<core::RawJson> list_backups(core::AppState& state);

}  // namespace safety
