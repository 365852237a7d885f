#pragma once
// Scratch files for restores and cloud backups: each with a name of its own,
// private to the user from its first byte, and gone on every way out, so that
// two runs never share a file and no copy of the restaurant's data is left
// lying in the data directory.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>

#include "base/result.h"
#include "core/db.h"

namespace safety {

// The stems of the program's scratch files in the data folder.
inline constexpr std::string_view kRestoreScratch = "restore";
inline constexpr std::string_view kCloudRestoreScratch = "cloud-restore";
inline constexpr std::string_view kCloudBackupScratch = "cloud-backup";

// A scratch file holds a lock for its whole life, which a killed run loses;
// a file of one of the stems above that no run holds is left over, and is
// removed here with its journals. Meant for start-up; errors are ignored.
void remove_abandoned_scratch(const std::filesystem::path& dir);

class TempFile {
 public:
  // A new empty file "{stem}-XXXXXX.db" in `dir`, mode 0600; the error is the
  // operating system's text.
  static base::Result<TempFile> create(const std::filesystem::path& dir, std::string_view stem);

  TempFile(TempFile&& other) noexcept;
  TempFile& operator=(TempFile&&) = delete;
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  // Removes the file and any SQLite journal beside it, the file last.
  ~TempFile();

  const std::filesystem::path& path() const { return path_; }
  // Appends to the file through the descriptor made with it.
  base::Status write(std::span<const std::uint8_t> bytes);
  // Appends the first `most_bytes` of `source` (all of it when shorter),
  // read in pieces.
  base::Status copy_from(const std::filesystem::path& source, std::uint64_t most_bytes);
  // Flushes what was written to the disk and closes the descriptor.
  base::Status finish();

 private:
  TempFile(std::filesystem::path path, int fd, int lock_fd) : path_(std::move(path)), fd_(fd), lock_fd_(lock_fd) {}
  std::filesystem::path path_;
  int fd_ = -1;
  // Open until the file is gone: its lock tells a later start the file is in use.
  int lock_fd_ = -1;
};

// The folder of the live database file: where the program keeps its data.
base::Result<std::filesystem::path> data_dir_of(db::Connection& conn);

}  // namespace safety
