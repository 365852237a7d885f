#include "safety/before_upgrade.h"

#include <fmt/format.h>

#include <cstdint>
#include <fstream>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>

#include "safety/backup.h"
#include "safety/temp_file.h"

namespace safety {

namespace fs = std::filesystem;

namespace {

constexpr const char* kDatabaseBytesSql = "SELECT page_count * page_size FROM pragma_page_count(), pragma_page_size()";

// The name of the last copy kept, when it was kept of the values `digest`
// names; nothing otherwise, or when there is no record that can be read.
std::optional<std::string> recorded_copy(const fs::path& folder, std::string_view digest) {
  std::ifstream in(folder / kUpgradeCopyRecord, std::ios::binary);
  std::string recorded;
  std::string name;
  if (!std::getline(in, recorded) || !std::getline(in, name)) return std::nullopt;
  if (recorded != digest || !is_before_upgrade_copy(name)) return std::nullopt;
  return name;
}

// Written whole under a scratch name and only then named, once the copy has
// its own name: a start cut off before that leaves the record of the copy
// before, which names other values, and keeps a copy again.
base::Status record_copy(const fs::path& folder, std::string_view digest, const fs::path& copy) {
  auto record = TRY(TempFile::create(folder, kUpgradeCopyScratch));
  const std::string text = fmt::format("{}\n{}\n", digest, copy.filename().native());
  TRY(record.write(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size())));
  TRY(record.finish());
  std::error_code ec;
  fs::remove(folder / kUpgradeCopyRecord, ec);
  if (!TRY(record.place_as(folder / kUpgradeCopyRecord))) return base::fail("another record took its place");
  return {};
}

}  // namespace

base::Result<fs::path> keep_copy_before_upgrade(db::Connection& conn, std::string_view outside) {
  return keep_copy_before_upgrade(conn, outside, disk_free_bytes);
}

base::Result<fs::path> keep_copy_before_upgrade(db::Connection& conn, std::string_view outside,
                                                const FreeSpaceProbe& free_bytes) {
  return keep_copy_before_upgrade(conn, outside, free_bytes, TRY(data_dir_of(conn)));
}

base::Result<fs::path> keep_copy_before_upgrade(db::Connection& conn, std::string_view outside,
                                                const FreeSpaceProbe& free_bytes, const fs::path& folder) {
  const fs::path data_dir = TRY(data_dir_of(conn));
  // A step cut off after its copy was kept, before the rewrite committed,
  // left the values as that copy holds them: one copy serves, wherever the
  // backup thread has put it since. Known by the record beside the
  // database, never by reading the backup folder, which may hang.
  if (auto kept = recorded_copy(data_dir, outside)) return folder / *kept;
  // The till's saves after the upgrade must not be the ones to find the disk full.
  if (free_bytes) {
    const auto database = static_cast<std::uint64_t>(TRY(db::query_int64(conn, kDatabaseBytesSql)));
    if (const auto free = free_bytes(folder); free && *free < database + kFreeSpaceKept) {
      return base::fail(kNoRoomForUpgradeCopy);
    }
  }
  const fs::path copy = TRY(write_copy(conn, folder, kBeforeUpgradePrefix, kUpgradeCopyScratch, TRY(copy_stamp(conn))));
  // Without its record the copy is still whole: only a step cut off before
  // the rewrite would keep another.
  if (auto recorded = record_copy(data_dir, outside, copy); !recorded) {
    fmt::print(stderr, "The copy kept before the upgrade was not recorded: {}\n", recorded.error());
  }
  return copy;
}

std::optional<fs::path> find_kept_copy(const fs::path& folder, std::string_view name) {
  if (!is_before_upgrade_copy(name)) return std::nullopt;
  std::error_code ec;
  fs::path file = folder / name;
  if (!fs::is_regular_file(file, ec)) return std::nullopt;
  return file;
}

base::Result<core::LaterMended> mend_customers_with_copies(core::AppState& state, const fs::path& data_dir,
                                                           const fs::path& folder) {
  const core::FindKeptCopy find = [&](std::string_view name) {
    return find_kept_copy(data_dir, name).or_else([&] { return find_kept_copy(folder, name); });
  };
  const core::KeepCopy keep = [&](db::Connection& conn, std::string_view outside) -> base::Result<fs::path> {
    TRY(make_backup_folder(folder));
    return keep_copy_before_upgrade(conn, outside, disk_free_bytes, folder);
  };
  return core::mend_customers_with_copies(state, find, keep);
}

}  // namespace safety
