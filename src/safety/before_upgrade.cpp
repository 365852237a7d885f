#include "safety/before_upgrade.h"

#include <fmt/format.h>

#include <cstdint>

#include "safety/backup.h"
#include "safety/temp_file.h"

namespace safety {

namespace fs = std::filesystem;

namespace {

constexpr const char* kStampSql = "SELECT strftime('%Y%m%d-%H%M%S','now','localtime')";
constexpr const char* kDatabaseBytesSql = "SELECT page_count * page_size FROM pragma_page_count(), pragma_page_size()";

std::string copy_name(std::string_view stamp, std::uint64_t counter) {
  if (counter == 1) return fmt::format("{}{}.db", kBeforeUpgradePrefix, stamp);
  return fmt::format("{}{}-{}.db", kBeforeUpgradePrefix, stamp, counter);
}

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
  auto copy = TRY(TempFile::create(folder, kUpgradeCopyScratch));
  TRY(copy_database(conn, copy.path(), Durability::OnDisk));
  const std::string stamp = TRY(db::query_text(conn, kStampSql));
  for (std::uint64_t counter = 1;; ++counter) {
    const fs::path file = folder / copy_name(stamp, counter);
    if (TRY(copy.place_as(file))) return file;
  }
}

}  // namespace safety
