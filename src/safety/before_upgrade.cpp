#include "safety/before_upgrade.h"

#include <fmt/format.h>

#include <cstdint>
#include <fstream>
#include <future>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>

#include "core/settings.h"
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
  const fs::path folder = TRY(data_dir_of(conn));
  // A start cut off after its copy was kept, before the rewrite committed,
  // left the values as that copy holds them: one copy serves, wherever the
  // backup thread has put it since. Known by the record beside the
  // database, never by reading the backup folder, which may hang.
  if (auto kept = recorded_copy(folder, outside)) return folder / *kept;
  // The till's saves after the upgrade must not be the ones to find the disk full.
  if (free_bytes) {
    const auto database = static_cast<std::uint64_t>(TRY(db::query_int64(conn, kDatabaseBytesSql)));
    if (const auto free = free_bytes(folder); free && *free < database + kFreeSpaceKept) {
      return base::fail(kNoRoomForUpgradeCopy);
    }
  }
  const fs::path copy = TRY(write_copy(conn, folder, kBeforeUpgradePrefix, kUpgradeCopyScratch, TRY(copy_stamp(conn))));
  // Without its record the copy is still whole: only a start cut off before
  // the rewrite would keep another.
  if (auto recorded = record_copy(folder, outside, copy); !recorded) {
    fmt::print(stderr, "The copy kept before the upgrade was not recorded: {}\n", recorded.error());
  }
  return copy;
}

std::optional<fs::path> find_kept_copy(db::Connection& conn, std::string_view name, std::chrono::milliseconds wait) {
  if (!is_before_upgrade_copy(name)) return std::nullopt;
  std::error_code ec;
  if (const auto folder = data_dir_of(conn)) {
    const fs::path beside = *folder / name;
    if (fs::is_regular_file(beside, ec)) return beside;
  }
  const auto folder = backup_folder_for(core::get_setting(conn, "backup_dir").value_or(std::string()));
  if (!folder) return std::nullopt;
  const fs::path moved = *folder / name;
  // Shared with the thread that looks, which may outlive this call in a
  // folder that never answers.
  auto looked = std::make_shared<std::promise<bool>>();
  std::future<bool> found = looked->get_future();
  std::thread([looked, moved] {
    std::error_code error;
    looked->set_value(fs::is_regular_file(moved, error));
  }).detach();
  if (found.wait_for(wait) != std::future_status::ready || !found.get()) return std::nullopt;
  return moved;
}

}  // namespace safety
