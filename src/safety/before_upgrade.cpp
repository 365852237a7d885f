#include "safety/before_upgrade.h"

#include <fmt/format.h>

#include <cstdint>
#include <fstream>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>

#include "base/console.h"
#include "safety/backup.h"
#include "safety/temp_file.h"

namespace safety {

namespace fs = std::filesystem;

namespace {

constexpr const char* kDatabaseBytesSql = "SELECT page_count * page_size FROM pragma_page_count(), pragma_page_size()";

// The record's last line while the copy it names is about to take its name.
constexpr std::string_view kNotYetNamed = "not yet named";

// The record of the last copy kept: the digest of the values it was kept
// before rewriting, the copy's name, and whether the copy had taken it when
// the record was written.
struct Record {
  std::string digest;
  std::string name;
  bool named = true;
};

std::optional<Record> read_record(const fs::path& data_dir) {
  std::ifstream in(data_dir / kUpgradeCopyRecord, std::ios::binary);
  Record record;
  if (!std::getline(in, record.digest) || !std::getline(in, record.name)) return std::nullopt;
  if (!is_before_upgrade_copy(record.name)) return std::nullopt;
  std::string mark;
  if (std::getline(in, mark) && mark == kNotYetNamed) record.named = false;
  return record;
}

// Written whole under a scratch name and put in the old record's place in
// one step: a start cut off at any moment leaves the one record or the other.
base::Status write_record(const fs::path& data_dir, const Record& record) {
  auto file = TRY(TempFile::create(data_dir, kUpgradeCopyScratch));
  const std::string text = fmt::format("{}\n{}\n{}", record.digest, record.name,
                                       record.named ? std::string() : fmt::format("{}\n", kNotYetNamed));
  TRY(file.write(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size())));
  TRY(file.finish());
  return file.place_over(data_dir / kUpgradeCopyRecord);
}

// A record that could not be written leaves the copy whole: only a step cut
// off before its rewrite would keep another.
void record_copy(const fs::path& data_dir, const Record& record) {
  if (auto recorded = write_record(data_dir, record); !recorded) {
    base::print_line(stderr, "The copy kept before the upgrade was not recorded: {}", recorded.error());
  }
}

// The copy in `folder` kept of the values `digest` names, by the record
// beside the database; nothing when the record names other values, or when
// it cannot be read. A record written before its copy took its name, by a
// run cut off before it could write the record again, names a copy that has
// its name in `folder` when the cut came after the naming, and none when it
// came before: the copy's scratch file went then as a leftover. A copy found
// so is recorded as named now: once the backup thread has moved it out of
// `folder`, a record still waiting for its name would count it as never
// made, and the next step cut off would keep a second copy of the file.
std::optional<fs::path> recorded_copy(const fs::path& data_dir, const fs::path& folder, std::string_view digest) {
  auto record = read_record(data_dir);
  if (!record || record->digest != digest) return std::nullopt;
  const fs::path copy = folder / record->name;
  if (!record->named) {
    std::error_code ec;
    if (!fs::is_regular_file(copy, ec)) return std::nullopt;
    record->named = true;
    record_copy(data_dir, *record);
  }
  return copy;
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
  if (auto kept = recorded_copy(data_dir, folder, outside)) return *kept;
  // The till's saves after the upgrade must not be the ones to find the disk full.
  if (free_bytes) {
    const auto database = static_cast<std::uint64_t>(TRY(db::query_int64(conn, kDatabaseBytesSql)));
    if (const auto free = free_bytes(folder); free && *free < database + kFreeSpaceKept) {
      return base::fail(base::ErrorKind::Refused, base::Cause::DiskFull, kNoRoomForUpgradeCopy);
    }
  }
  // Recorded before the copy takes its name, and again once it has it: a
  // start cut off between the two finds the copy by its record and keeps no
  // second one.
  const auto record = [&](const fs::path& copy, bool named) {
    record_copy(data_dir, {std::string(outside), copy.filename().native(), named});
  };
  const fs::path copy = TRY(write_copy(conn, folder, kBeforeUpgradePrefix, kUpgradeCopyScratch, TRY(copy_stamp(conn)),
                                       [&](const fs::path& name) { record(name, false); }));
  record(copy, true);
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
