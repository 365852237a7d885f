#pragma once
// The copy of the database an upgrade keeps before it rewrites a row: made in
// the data folder, beside the database file, so that nothing on the way to a
// usable till waits on the backup folder (a network folder may hang). The
// backup thread then moves it into the backup folder, where the restore list
// offers it (move_before_upgrade_copies, backup.h).

#include <filesystem>
#include <string_view>

#include "base/result.h"
#include "core/db.h"
#include "safety/restore.h"

namespace safety {

// lumvaro-before-upgrade-YYYYMMDD-HHMMSS.db, in local time, and -2, -3, ...
// after the time where that name is taken.
inline constexpr std::string_view kBeforeUpgradePrefix = "lumvaro-before-upgrade-";
inline constexpr const char* kNoRoomForUpgradeCopy =
    "There is not enough free space on this computer's disk to keep a copy of the database before the upgrade.";

// Copies the whole database, as its last commit left it, under a scratch
// name beside it, pushes it to the disk, and only then gives it its name.
// Refuses (kNoRoomForUpgradeCopy) when the copy would leave less than
// kFreeSpaceKept free on the disk. Answers where the copy went.
base::Result<std::filesystem::path> keep_copy_before_upgrade(db::Connection& conn);
// The same, with the free space of a disk read by `free_bytes`.
base::Result<std::filesystem::path> keep_copy_before_upgrade(db::Connection& conn, const FreeSpaceProbe& free_bytes);

}  // namespace safety
