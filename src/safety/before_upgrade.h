#pragma once
// The copy of the database an upgrade keeps before it rewrites a row: made in
// the data folder, beside the database file, so that nothing on the way to a
// usable till waits on the backup folder (a network folder may hang). The
// backup thread then moves it into the backup folder, where the restore list
// offers it (move_before_upgrade_copies, backup.h).

#include <chrono>
#include <filesystem>
#include <optional>
#include <string_view>

#include "base/result.h"
#include "core/db.h"
#include "safety/restore.h"

namespace safety {

// lumvaro-before-upgrade-YYYYMMDD-HHMMSS.db, in local time, and -2, -3, ...
// after the time where that name is taken.
inline constexpr std::string_view kBeforeUpgradePrefix = "lumvaro-before-upgrade-";
// Beside the database, the record of the last copy kept: the digest of the
// values outside the rules it was kept before rewriting, then the copy's name.
inline constexpr std::string_view kUpgradeCopyRecord = ".lumvaro-upgrade-copy-record";
inline constexpr const char* kNoRoomForUpgradeCopy =
    "There is not enough free space on this computer's disk to keep a copy of the database before the upgrade.";

// Copies the whole database, as its last commit left it, under a scratch
// name beside it, pushes it to the disk, and only then gives it its name and
// records it with `outside`, the digest of the values the upgrade is about to
// rewrite (core::values_to_bring_inside). Refuses (kNoRoomForUpgradeCopy)
// when the copy would leave less than kFreeSpaceKept free on the disk.
// Answers where the copy went. Where the record names a copy kept of the
// same values (a start cut off before its rewrite committed), keeps none and
// answers that copy's path beside the database, though the backup thread may
// have moved it into the backup folder since.
base::Result<std::filesystem::path> keep_copy_before_upgrade(db::Connection& conn, std::string_view outside);
// The same, with the free space of a disk read by `free_bytes`.
base::Result<std::filesystem::path> keep_copy_before_upgrade(db::Connection& conn, std::string_view outside,
                                                             const FreeSpaceProbe& free_bytes);

// Where the copy named `name` that an earlier upgrade kept lies now: beside
// the database, where it was made, or in the backup folder, where the
// backup thread moved it. The backup folder may be a network folder that
// stops answering: it is looked at on a thread of its own, and a folder that
// has not answered within `wait` counts as not holding the copy, so that the
// start goes on without it. Nothing for a name that is not such a copy's.
inline constexpr std::chrono::milliseconds kKeptCopyWait{500};
std::optional<std::filesystem::path> find_kept_copy(db::Connection& conn, std::string_view name,
                                                    std::chrono::milliseconds wait = kKeptCopyWait);

}  // namespace safety
