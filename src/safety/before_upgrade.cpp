#include "safety/before_upgrade.h"

#include <cstdint>

#include "safety/backup.h"
#include "safety/temp_file.h"

namespace safety {

namespace fs = std::filesystem;

namespace {

constexpr const char* kDatabaseBytesSql = "SELECT page_count * page_size FROM pragma_page_count(), pragma_page_size()";

}  // namespace

base::Result<fs::path> keep_copy_before_upgrade(db::Connection& conn) {
  return keep_copy_before_upgrade(conn, disk_free_bytes);
}

base::Result<fs::path> keep_copy_before_upgrade(db::Connection& conn, const FreeSpaceProbe& free_bytes) {
  const fs::path folder = TRY(data_dir_of(conn));
  // The till's saves after the upgrade must not be the ones to find the disk full.
  if (free_bytes) {
    const auto database = static_cast<std::uint64_t>(TRY(db::query_int64(conn, kDatabaseBytesSql)));
    if (const auto free = free_bytes(folder); free && *free < database + kFreeSpaceKept) {
      return base::fail(kNoRoomForUpgradeCopy);
    }
  }
  return write_copy(conn, folder, kBeforeUpgradePrefix, kUpgradeCopyScratch, TRY(copy_stamp(conn)));
}

}  // namespace safety
