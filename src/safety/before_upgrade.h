#pragma once
// The copy of the database an upgrade keeps before it rewrites a row: made in
// the data folder, beside the database file, so that nothing on the way to a
// usable till waits on the backup folder (a network folder may hang). The
// backup thread then moves it into the backup folder, where the restore list
// offers it (move_before_upgrade_copies, backup.h). A step the backup thread
// runs itself keeps its copy straight in the backup folder.

#include <filesystem>
#include <optional>
#include <string_view>

#include "base/result.h"
#include "core/app_state.h"
#include "core/customer_mend.h"
#include "core/db.h"
#include "safety/restore.h"

namespace safety {

// lumvaro-before-upgrade-YYYYMMDD-HHMMSS.db, in local time, and -2, -3, ...
// after the time where that name is taken.
inline constexpr std::string_view kBeforeUpgradePrefix = "lumvaro-before-upgrade-";
// Beside the database, the record of the last copy kept: the digest of the
// values outside the rules it was kept before rewriting, then the copy's
// name, and while the copy is about to take that name, a line that says so.
inline constexpr std::string_view kUpgradeCopyRecord = ".lumvaro-upgrade-copy-record";
inline constexpr const char* kNoRoomForUpgradeCopy =
    "There is not enough free space on this computer's disk to keep a copy of the database before the upgrade.";

// Copies the whole database, as its last commit left it, under a scratch
// name beside it, pushes it to the disk, and only then gives it its name,
// recorded with `outside`, the digest of the values the upgrade is about to
// rewrite (core::values_to_bring_inside), just before and again just after.
// Refuses (kNoRoomForUpgradeCopy) when the copy would leave less than
// kFreeSpaceKept free on the disk. Answers where the copy went. Where the
// record names a copy kept of the same values (a start cut off before its
// rewrite committed, or between the copy's naming and its record), keeps
// none and answers that copy's path beside the database, though the backup
// thread may have moved it into the backup folder since; a copy recorded as
// about to take its name counts only where it has it.
base::Result<std::filesystem::path> keep_copy_before_upgrade(db::Connection& conn, std::string_view outside);
// The same, with the free space of a disk read by `free_bytes`.
base::Result<std::filesystem::path> keep_copy_before_upgrade(db::Connection& conn, std::string_view outside,
                                                             const FreeSpaceProbe& free_bytes);

// The same, keeping the copy in `folder` (the backup folder, where the
// backup thread writes) with its record beside the database: for a step
// that the backup thread runs.
base::Result<std::filesystem::path> keep_copy_before_upgrade(db::Connection& conn, std::string_view outside,
                                                             const FreeSpaceProbe& free_bytes,
                                                             const std::filesystem::path& folder);

// The copy named `name` that an earlier upgrade kept, when it lies in
// `folder`; nothing for a name that is not such a copy's. It looks into
// that folder alone: the start gives it the data folder, where the copy was
// made, and never the backup folder, where the backup thread moves it, which
// may hang.
std::optional<std::filesystem::path> find_kept_copy(const std::filesystem::path& folder, std::string_view name);

// The mend of the customers an earlier upgrade mixed up, with the copies the
// start did not find beside the database (core::mend_customers_with_copies):
// run by the backup thread, which looks for them there and in the backup
// folder `folder` and may wait on it, and keeps its copy of the database
// there first.
base::Result<core::LaterMended> mend_customers_with_copies(core::AppState& state, const std::filesystem::path& data_dir,
                                                           const std::filesystem::path& folder);

}  // namespace safety
