#pragma once
// Scratch files: each with a name of its own, private to the user from its
// first byte, and gone on every way out, so that two runs never share a file
// and no half-written copy of the restaurant's data is left lying about.

#include <array>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>

#include "base/result.h"
#include "core/db.h"

namespace safety {

// How one kind of scratch file is named: "{stem}-XXXXXX{ending}", the X's
// unique to the file.
struct ScratchName {
  std::string_view stem;
  std::string_view ending;
};

// The copies of restores and cloud backups, in the data folder.
inline constexpr ScratchName kRestoreScratch{"restore", ".db"};
inline constexpr ScratchName kCloudRestoreScratch{"cloud-restore", ".db"};
inline constexpr ScratchName kCloudBackupScratch{"cloud-backup", ".db"};
// The copy an upgrade keeps, until it is whole and on the disk: hidden, and
// named as no copy the owner may take for one.
inline constexpr ScratchName kUpgradeCopyScratch{".lumvaro-before-upgrade", ".tmp"};
inline constexpr std::array kDataFolderScratch = {kRestoreScratch, kCloudRestoreScratch, kCloudBackupScratch,
                                                  kUpgradeCopyScratch};
// A backup still being written, in the backup folder: hidden, and with an
// ending that neither the list of backups (".db" files) nor their pruning
// (this program's backup names) can take for a backup.
inline constexpr ScratchName kBackupScratch{".lumvaro-backup", ".tmp"};

// A scratch file holds a lock for its whole life, which a killed run loses;
// a file of `dir` named as one of `kinds` that no run holds is left over,
// and is removed here with its journals. Every other file stays. Meant for
// start-up; errors are ignored.
void remove_abandoned_scratch(const std::filesystem::path& dir, std::span<const ScratchName> kinds);

class TempFile {
 public:
  // A new empty file of `dir` named as `name` says, mode 0600; the error is
  // the operating system's text.
  static base::Result<TempFile> create(const std::filesystem::path& dir, ScratchName name);

  TempFile(TempFile&& other) noexcept;
  TempFile& operator=(TempFile&&) = delete;
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  // Removes the file and any SQLite journal beside it, the file last, unless
  // it was given a name of its own.
  ~TempFile();

  const std::filesystem::path& path() const { return path_; }
  // Appends to the file through the descriptor made with it.
  base::Status write(std::span<const std::uint8_t> bytes);
  // Appends the first `most_bytes` of `source` (all of it when shorter),
  // read in pieces.
  base::Status copy_from(const std::filesystem::path& source, std::uint64_t most_bytes);
  // Flushes what was written to the disk and closes the descriptor.
  base::Status finish();
  // Gives the file the name `target` in the same folder, unless something
  // already has that name (false then), and pushes the folder's new entry to
  // the disk. From then on the file is no longer scratch: it stays.
  base::Result<bool> place_as(const std::filesystem::path& target);
  // Gives the file the name `target` in the same folder in one step, in
  // place of any file of that name, and pushes the folder's new entry to the
  // disk: a run cut off at any moment leaves the one or the other under it.
  // From then on the file is no longer scratch.
  base::Status place_over(const std::filesystem::path& target);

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
