#include "safety/cloud_backup.h"

#include <fcntl.h>
#include <unistd.h>

#include <openssl/crypto.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <optional>
#include <system_error>

#include "base/os_error.h"
#include "core/settings.h"
#include "safety/backup.h"
#include "safety/restore.h"
#include "safety/temp_file.h"

namespace safety {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kReadChunk = 1 << 20;

// The account key as typed, wiped from memory when it goes.
struct AccountKey {
  std::string text;
  ~AccountKey() { OPENSSL_cleanse(text.data(), text.size()); }
};

// Feeds the file to the sealer piece by piece: the database is never in
// memory whole.
base::Status seal_file(const fs::path& file, CloudSealer& sealer) {
  return base::read_in_pieces(file, kReadChunk,
                              [&sealer](std::span<const std::uint8_t> piece) { return sealer.add(piece); });
}

}  // namespace

base::Result<Bytes> cloud_backup_file(core::AppState& state) {
  std::optional<TempFile> copy;
  AccountKey account_key;
  {
    auto locked = state.lock();
    // A name of its own for every run: two backups at once each get a whole file.
    copy.emplace(TRY(TempFile::create(TRY(data_dir_of(locked.db())), kCloudBackupScratch)));
    account_key.text = TRY(core::get_setting(locked.db(), "account_key"));
  }
  {
    // The last commit, read beside the writer: no save waits for the copy.
    auto reading = state.read();
    TRY(copy_database(reading.db(), copy->path(), Durability::Scratch));
  }
  const CloudKey key = TRY(backup_cipher(account_key.text));
  const Nonce nonce = TRY(fresh_nonce());
  auto sealer = TRY(CloudSealer::start(key, nonce));
  TRY(seal_file(copy->path(), sealer));
  return sealer.finish();
}

std::uint64_t unpack_limit(std::uint64_t file_size) {
  const std::uint64_t most = std::numeric_limits<std::uint64_t>::max() / kUnpackRatio;
  return std::max(kLeastUnpackLimit, std::min(file_size, most) * kUnpackRatio);
}

base::Result<Restored> cloud_restore(core::AppState& state, std::span<const std::uint8_t> file,
                                     const core::DeviceKeysChanged& keys_changed) {
  return cloud_restore(state, file, UnpackRoom{unpack_limit(file.size()), disk_free_bytes}, keys_changed);
}

base::Result<Restored> cloud_restore(core::AppState& state, std::span<const std::uint8_t> file, const UnpackRoom& room,
                                     const core::DeviceKeysChanged& keys_changed) {
  AccountKey account_key;
  fs::path data_dir;
  {
    auto locked = state.lock();
    account_key.text = TRY(core::get_setting(locked.db(), "account_key"));
    data_dir = TRY(data_dir_of(locked.db()));
  }
  // The checks of the file come first: a file of another kind is named so
  // before any scratch file is made.
  if (file.size() < kCloudHeaderSize || !std::equal(kCloudMagic.begin(), kCloudMagic.end(), file.begin())) {
    return base::fail(kNotCloudBackup);
  }
  auto unpacked = TRY(TempFile::create(data_dir, kCloudRestoreScratch));
  std::uint64_t unpacked_size = 0;
  TRY(open_cloud_file(file, account_key.text, [&](std::span<const std::uint8_t> piece) -> base::Status {
    unpacked_size += piece.size();
    if (unpacked_size > room.most_bytes) return base::fail(kCloudTooLarge);
    if (room.free_bytes) {
      const auto free = room.free_bytes(data_dir);
      if (free && (*free < piece.size() || *free - piece.size() < kFreeSpaceKept)) return base::fail(kCloudNoRoom);
    }
    return unpacked.write(piece);
  }));
  TRY(unpacked.finish());
  return restore_from_backup_file(state, unpacked.path(), room.free_bytes, keys_changed);
}

base::Result<std::string> cloud_backup_done(db::Connection& conn) {
  const std::string now = TRY(core::now_local(conn));
  TRY(core::put_setting(conn, "cloud_backup_last", now));
  return now;
}

}  // namespace safety
