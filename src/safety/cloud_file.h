#pragma once
// The cloud-backup file: the whole database, gzip-compressed, then encrypted
// and authenticated with AES-256-GCM under a key derived from the
// restaurant's account key. Layout: "LVCB1", a 12-byte random nonce, the
// ciphertext (as long as the gzip stream), the 16-byte tag.
//
// Both directions stream: a database of a year of orders is never held in
// memory whole, only the (much smaller) finished file is.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace safety {

using Bytes = std::vector<std::uint8_t>;
using Nonce = std::array<std::uint8_t, 12>;

inline constexpr std::string_view kCloudMagic = "LVCB1";
inline constexpr std::size_t kNonceSize = 12;
inline constexpr std::size_t kTagSize = 16;
inline constexpr std::size_t kCloudHeaderSize = 5 + kNonceSize;
// AES-GCM with a 96-bit nonce seals at most 2^36 bytes.
inline constexpr std::uint64_t kMaxGzipSize = std::uint64_t{1} << 36;

inline constexpr const char* kNotCloudBackup = "This is not a Lumvaro cloud backup.";
inline constexpr const char* kNoAccountKey = "Enter your account key in Settings to use cloud backup.";
inline constexpr const char* kWrongAccountKey =
    "This backup was made with a different account key, or it has been damaged.";
inline constexpr const char* kCloudDamaged = "This backup is damaged.";
inline constexpr const char* kCannotEncrypt = "Could not encrypt the backup.";

// The 32-byte key of one backup or restore; wiped when it goes. Never
// stored, logged or shown.
class CloudKey {
 public:
  CloudKey() = default;
  CloudKey(const CloudKey&) = delete;
  CloudKey& operator=(const CloudKey&) = delete;
  CloudKey(CloudKey&& other) noexcept;
  CloudKey& operator=(CloudKey&&) = delete;
  ~CloudKey();
  const std::uint8_t* data() const { return bytes_.data(); }
  std::uint8_t* data() { return bytes_.data(); }

 private:
  std::array<std::uint8_t, 32> bytes_{};
};

// SHA-256 of the fixed prefix and the account key without its surrounding
// Unicode white space; kNoAccountKey when nothing is left.
base::Result<CloudKey> backup_cipher(std::string_view account_key);

// Fresh nonce from the system's secure random generator; kCannotEncrypt when
// it fails, so no file is ever made without one.
base::Result<Nonce> fresh_nonce();

// Seals a cloud-backup file piece by piece: feed it the database (which it
// compresses) or, for a stream compressed elsewhere, the gzip bytes.
class CloudSealer {
 public:
  enum class Input { Database, GzipStream };
  static base::Result<CloudSealer> start(const CloudKey& key, const Nonce& nonce, Input input = Input::Database);
  CloudSealer(CloudSealer&&) noexcept;
  CloudSealer& operator=(CloudSealer&&) noexcept;
  ~CloudSealer();

  base::Status add(std::span<const std::uint8_t> bytes);
  // The whole file.
  base::Result<Bytes> finish();

 private:
  struct State;
  explicit CloudSealer(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

// The gzip stream of `data` as the file holds it: header 1F 8B 08 00
// 00000000 00 FF, deflate at level 6, CRC-32 and length.
base::Result<Bytes> gzip_stream(std::span<const std::uint8_t> data);

// Opens a cloud-backup file: the checks in their order (kind of file, account
// key, length, tag) before anything is decrypted, then the database's bytes
// in pieces to `sink`. A gzip stream that fails its checks, ends early or has
// bytes after it is kCloudDamaged; a failure of `sink` is answered unchanged.
using ByteSink = std::function<base::Status(std::span<const std::uint8_t>)>;
base::Status open_cloud_file(std::span<const std::uint8_t> file, std::string_view account_key, const ByteSink& sink);

}  // namespace safety
