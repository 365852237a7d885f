/*
 * Seals a database into one encrypted envelope and opens it again. Sealing runs bytes through gzip
 * and then AES-256-GCM into a buffer that grows in file order: magic, nonce, ciphertext, tag.
 * Opening goes the other way, in two passes over the ciphertext: the first checks the tag and
 * discards the plaintext, the second unpacks it into the caller's sink. Both sides derive the key
 * from the account key in backup_cipher, so a change there or in the layout has to be made for
 * both. A sealer is used in the order start, add as often as needed, finish once.
 */
#include "safety/cloud_file.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

#include "base/text.h"

namespace safety {

namespace {

// Separates this use of the account key from any other. Part of the file
// format: changing it makes every earlier cloud backup unreadable.
constexpr std::string_view kKeyPrefix = "lumvaro-cloud-backup-v1:";
// Stops the build when an edit changes the length of the prefix.
static_assert(kKeyPrefix.size() == 24);

constexpr int kGzipLevel = 6;
constexpr int kGzipWindowBits = 15 + 16;  // deflate with a gzip wrapper
constexpr int kGzipMemLevel = 8;
constexpr int kOsUnknown = 255;
constexpr std::size_t kChunk = 256 * 1024;
constexpr std::uint64_t kMaxFileSize = kMaxGzipSize + 49;

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

// May hold null when OpenSSL cannot allocate; callers test it before start_gcm.
CipherContext new_context() { return CipherContext(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free); }

// The cipher is chosen first, then the nonce length, and the key and nonce come last: OpenSSL
// reads as many nonce bytes as the length set by then.
bool start_gcm(EVP_CIPHER_CTX* ctx, const CloudKey& key, const std::uint8_t* nonce, bool encrypt) {
  const auto init = encrypt ? EVP_EncryptInit_ex : EVP_DecryptInit_ex;
  return init(ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
         EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(kNonceSize), nullptr) == 1 &&
         init(ctx, nullptr, nullptr, key.data(), nonce) == 1;
}

}  // namespace

// Moving copies the bytes and wipes the source, so that the key is not left behind in the
// moved-from object.
CloudKey::CloudKey(CloudKey&& other) noexcept : bytes_(other.bytes_) { OPENSSL_cleanse(other.bytes_.data(), 32); }

CloudKey::~CloudKey() { OPENSSL_cleanse(bytes_.data(), bytes_.size()); }

// SHA-256 of the prefix and the trimmed account key, so " owner secret 42 " and "owner secret 42"
// give the same key. A key of nothing but white space is refused.
base::Result<CloudKey> backup_cipher(std::string_view account_key) {
  const std::string_view trimmed = base::trim(account_key);
  if (trimmed.empty()) return base::fail(kNoAccountKey);
  std::string material(kKeyPrefix);
  material.append(trimmed);
  CloudKey key;
  unsigned int size = 0;
  const bool ok = EVP_Digest(material.data(), material.size(), key.data(), &size, EVP_sha256(), nullptr) == 1;
  // Wiped before the result is judged, so the failing return leaves no key text in this buffer
  // either.
  OPENSSL_cleanse(material.data(), material.size());
  if (!ok || size != 32) return base::fail(kCannotEncrypt);
  return key;
}

// The key depends on the account key alone, so the nonce is what sets one backup's encryption
// apart from another's. GCM loses its protection when a nonce is used twice under one key.
base::Result<Nonce> fresh_nonce() {
  Nonce nonce{};
  if (RAND_bytes(nonce.data(), static_cast<int>(nonce.size())) != 1) return base::fail(kCannotEncrypt);
  return nonce;
}

// ---------------------------------------------------------------------------
// Sealing

struct CloudSealer::State {
  // Held by pointer and not moved: zlib keeps the address of `header` until it has written it, so
  // moving a CloudSealer must leave this object where it is.
  CipherContext cipher = new_context();
  Input input = Input::Database;
  z_stream zip{};
  // Set once deflateInit2 has succeeded, so the destructor ends just a stream that was begun. It
  // stays false for input that is already gzip.
  bool zip_open = false;
  gz_header header{};
  std::uint64_t gzip_size = 0;
  Bytes out;
  Bytes scratch = Bytes(kChunk);

  ~State() {
    if (zip_open) deflateEnd(&zip);
  }

  // Appends the ciphertext of `gzip` to `out`. The size is counted over the whole envelope, not
  // per call, and is checked before anything is encrypted.
  base::Status encrypt(std::span<const std::uint8_t> gzip) {
    gzip_size += gzip.size();
    if (gzip_size > kMaxGzipSize) return base::fail(kCannotEncrypt);
    const std::size_t at = out.size();
    out.resize(at + gzip.size());
    // Piece by piece: EVP takes an int length.
    for (std::size_t done = 0; done < gzip.size();) {
      // 600 KiB, for example, go in as 256, 256 and 88 KiB. GCM gives back as many bytes as it
      // takes, so a different count is a failure.
      const int piece = static_cast<int>(std::min(gzip.size() - done, kChunk));
      int written = 0;
      if (EVP_EncryptUpdate(cipher.get(), out.data() + at + done, &written, gzip.data() + done, piece) != 1 ||
          written != piece) {
        return base::fail(kCannotEncrypt);
      }
      done += static_cast<std::size_t>(piece);
    }
    return {};
  }

  // Compresses `data` and encrypts what zlib gives out, one scratch buffer at a time. Without
  // Z_FINISH zlib may hold output back until a later call, so an add need not lengthen the
  // envelope.
  base::Status deflate_some(std::span<const std::uint8_t> data, int flush) {
    zip.next_in = const_cast<Bytef*>(data.data());
    zip.avail_in = static_cast<uInt>(data.size());
    for (;;) {
      zip.next_out = scratch.data();
      zip.avail_out = static_cast<uInt>(scratch.size());
      const int rc = deflate(&zip, flush);
      // Z_BUF_ERROR is let through: it says that there was nothing to do, as when the round before
      // took the last input and exactly filled the buffer.
      if (rc == Z_STREAM_ERROR) return base::fail(zip.msg ? zip.msg : "compression failed");
      TRY(encrypt(std::span(scratch.data(), scratch.size() - zip.avail_out)));
      // A full output buffer may mean that more is waiting, so used-up input alone does not end
      // the loop. When finishing, just Z_STREAM_END does, as the gzip trailer must be out.
      if (flush == Z_FINISH ? rc == Z_STREAM_END : (zip.avail_in == 0 && zip.avail_out != 0)) return {};
    }
  }
};

CloudSealer::CloudSealer(std::unique_ptr<State> state) : state_(std::move(state)) {}
CloudSealer::CloudSealer(CloudSealer&&) noexcept = default;
CloudSealer& CloudSealer::operator=(CloudSealer&&) noexcept = default;
// Defined here, like the moves, because the unique_ptr needs the complete State to delete it.
CloudSealer::~CloudSealer() = default;

base::Result<CloudSealer> CloudSealer::start(const CloudKey& key, const Nonce& nonce, Input input) {
  auto state = std::make_unique<State>();
  state->input = input;
  if (!state->cipher || !start_gcm(state->cipher.get(), key, nonce.data(), true)) return base::fail(kCannotEncrypt);
  if (input == Input::Database) {
    if (deflateInit2(&state->zip, kGzipLevel, Z_DEFLATED, kGzipWindowBits, kGzipMemLevel, Z_DEFAULT_STRATEGY) != Z_OK) {
      return base::fail(state->zip.msg ? state->zip.msg : "compression failed");
    }
    state->zip_open = true;
    // No name, no time, operating system "unknown": the same database gives
    // the same stream on every PC.
    state->header.os = kOsUnknown;
    if (deflateSetHeader(&state->zip, &state->header) != Z_OK) return base::fail("compression failed");
  }
  state->out.reserve(kCloudHeaderSize + kTagSize);
  // The magic and the nonce go in unencrypted: the opener needs both before it can decrypt.
  state->out.insert(state->out.end(), kCloudMagic.begin(), kCloudMagic.end());
  state->out.insert(state->out.end(), nonce.begin(), nonce.end());
  return CloudSealer(std::move(state));
}

base::Status CloudSealer::add(std::span<const std::uint8_t> bytes) {
  if (state_->input == Input::GzipStream) return state_->encrypt(bytes);
  return state_->deflate_some(bytes, Z_NO_FLUSH);
}

base::Result<Bytes> CloudSealer::finish() {
  // Flushes the rest of the gzip stream into the cipher, which has to happen before the cipher is
  // closed.
  if (state_->input == Input::Database) TRY(state_->deflate_some({}, Z_FINISH));
  int written = 0;
  std::uint8_t tail[16];
  // GCM has no padding, so closing yields no more bytes; the call is needed because the tag can be
  // read only after it.
  if (EVP_EncryptFinal_ex(state_->cipher.get(), tail, &written) != 1 || written != 0) return base::fail(kCannotEncrypt);
  const std::size_t at = state_->out.size();
  state_->out.resize(at + kTagSize);
  if (EVP_CIPHER_CTX_ctrl(state_->cipher.get(), EVP_CTRL_GCM_GET_TAG, static_cast<int>(kTagSize),
                          state_->out.data() + at) != 1) {
    return base::fail(kCannotEncrypt);
  }
  // Hands the buffer over, so the sealer is spent after this.
  return std::move(state_->out);
}

// Compresses in one call with the same level, window and header as CloudSealer::start.
base::Result<Bytes> gzip_stream(std::span<const std::uint8_t> data) {
  // The gzip stream is what a sealer encrypts; here it is kept instead.
  z_stream zip{};
  if (deflateInit2(&zip, kGzipLevel, Z_DEFLATED, kGzipWindowBits, kGzipMemLevel, Z_DEFAULT_STRATEGY) != Z_OK) {
    return base::fail("compression failed");
  }
  gz_header header{};
  header.os = kOsUnknown;
  deflateSetHeader(&zip, &header);
  // Sized by zlib's own upper bound, because the single deflate call below has no second buffer to
  // go on with.
  Bytes out(deflateBound(&zip, data.size()) + 64);
  zip.next_in = const_cast<Bytef*>(data.data());
  zip.avail_in = static_cast<uInt>(data.size());
  zip.next_out = out.data();
  zip.avail_out = static_cast<uInt>(out.size());
  const int rc = deflate(&zip, Z_FINISH);
  out.resize(out.size() - zip.avail_out);
  deflateEnd(&zip);
  // Judged after deflateEnd, so the stream is freed on failure too.
  if (rc != Z_STREAM_END) return base::fail("compression failed");
  return out;
}

// ---------------------------------------------------------------------------
// Opening

namespace {

// Runs the ciphertext through AES-GCM in pieces; `use` sees each piece of
// plaintext. Answers whether the tag matched (compared in constant time by
// OpenSSL).
template <class Use>
base::Result<bool> decrypt_pass(const CloudKey& key, std::span<const std::uint8_t> nonce,
                                std::span<const std::uint8_t> ciphertext, std::span<const std::uint8_t> tag,
                                Use&& use) {
  auto ctx = new_context();
  if (!ctx || !start_gcm(ctx.get(), key, nonce.data(), false)) return base::fail(kWrongAccountKey);
  Bytes plain(kChunk);
  // Keeps the first failure, of OpenSSL or of `use`, and ends the loop, so the buffer is wiped on
  // that path as well.
  base::Status used;
  for (std::size_t done = 0; done < ciphertext.size() && used;) {
    const int piece = static_cast<int>(std::min(ciphertext.size() - done, kChunk));
    int written = 0;
    if (EVP_DecryptUpdate(ctx.get(), plain.data(), &written, ciphertext.data() + done, piece) != 1) {
      used = base::fail(kWrongAccountKey);
      break;
    }
    used = use(std::span<const std::uint8_t>(plain.data(), static_cast<std::size_t>(written)));
    done += static_cast<std::size_t>(piece);
  }
  OPENSSL_cleanse(plain.data(), plain.size());
  // The error of `use` goes out unchanged, so a sink that refuses for size or disk space is not
  // reported as a wrong key.
  if (!used) return base::fail(used.error());
  // The expected tag has to be set before the final call, which does the comparing. A mismatch is
  // the answer false, not an error.
  if (EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(kTagSize),
                          const_cast<std::uint8_t*>(tag.data())) != 1) {
    return base::fail(kWrongAccountKey);
  }
  int written = 0;
  std::uint8_t tail[16];
  return EVP_DecryptFinal_ex(ctx.get(), tail, &written) == 1;
}

// Reads one gzip member strictly: its CRC-32 and length are checked by zlib,
// and anything after its end makes the stream damaged.
class StrictGunzip {
 public:
  // 16 + 15 accepts a gzip wrapper and no other. The sink is kept by reference and must outlive
  // this object.
  explicit StrictGunzip(const ByteSink& sink) : sink_(sink) { ok_ = inflateInit2(&zip_, 16 + 15) == Z_OK; }
  ~StrictGunzip() { inflateEnd(&zip_); }

  base::Status add(std::span<const std::uint8_t> gzip) {
    if (!ok_) return base::fail(kCloudDamaged);
    // Catches bytes after the end that arrive in a later piece; the check at Z_STREAM_END below
    // catches those in the same piece.
    if (ended_) return gzip.empty() ? base::Status() : base::fail(kCloudDamaged);
    zip_.next_in = const_cast<Bytef*>(gzip.data());
    zip_.avail_in = static_cast<uInt>(gzip.size());
    while (zip_.avail_in > 0) {
      zip_.next_out = out_.data();
      zip_.avail_out = static_cast<uInt>(out_.size());
      const int rc = inflate(&zip_, Z_NO_FLUSH);
      if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) return base::fail(kCloudDamaged);
      // Output is passed on a buffer at a time, so a small input that unpacks to a great deal can
      // be stopped by the sink midway.
      TRY(sink_(std::span(out_.data(), out_.size() - zip_.avail_out)));
      if (rc == Z_STREAM_END) {
        ended_ = true;
        if (zip_.avail_in > 0) return base::fail(kCloudDamaged);
        return {};
      }
      // No progress although there was room for output: calling again with the same input would
      // loop for ever.
      if (rc == Z_BUF_ERROR && zip_.avail_out != 0) return base::fail(kCloudDamaged);
    }
    return {};
  }

  base::Status finish() {
    // Output still held back by zlib comes out before the end is judged.
    while (ok_ && !ended_) {
      zip_.next_in = nullptr;
      zip_.avail_in = 0;
      zip_.next_out = out_.data();
      zip_.avail_out = static_cast<uInt>(out_.size());
      const int rc = inflate(&zip_, Z_FINISH);
      TRY(sink_(std::span(out_.data(), out_.size() - zip_.avail_out)));
      if (rc == Z_STREAM_END)
        ended_ = true;
      else if (zip_.avail_out != 0)
        break;
    }
    return ended_ ? base::Status() : base::fail(kCloudDamaged);
  }

 private:
  const ByteSink& sink_;
  z_stream zip_{};
  bool ok_ = false;
  bool ended_ = false;
  Bytes out_ = Bytes(kChunk);
};

}  // namespace

// The sink sees data before finish has judged the gzip end, so what it collected counts only when
// this returns success.
base::Status open_cloud_file(std::span<const std::uint8_t> file, std::string_view account_key, const ByteSink& sink) {
  if (file.size() < kCloudHeaderSize || !std::equal(kCloudMagic.begin(), kCloudMagic.end(), file.begin())) {
    return base::fail(kNotCloudBackup);
  }
  const CloudKey key = TRY(backup_cipher(account_key));
  // Must come before the subtraction below, which would wrap for a file shorter than header and
  // tag. Such a file has the right magic, and is answered as a wrong key.
  if (file.size() < kCloudHeaderSize + kTagSize || file.size() > kMaxFileSize) return base::fail(kWrongAccountKey);
  const auto nonce = file.subspan(5, kNonceSize);
  const auto ciphertext = file.subspan(kCloudHeaderSize, file.size() - kCloudHeaderSize - kTagSize);
  const auto tag = file.subspan(file.size() - kTagSize);

  // First the tag alone: the plaintext of this pass is thrown away unseen,
  // so nothing decrypted is used before the file is known to be whole.
  const bool authentic =
      TRY(decrypt_pass(key, nonce, ciphertext, tag, [](std::span<const std::uint8_t>) { return base::Status(); }));
  if (!authentic) return base::fail(kWrongAccountKey);

  StrictGunzip gunzip(sink);
  // Decrypts again instead of keeping the first pass's plaintext, so memory holds one chunk of it
  // at a time. The tag is checked a second time over the bytes really used.
  const bool still_authentic = TRY(
      decrypt_pass(key, nonce, ciphertext, tag, [&](std::span<const std::uint8_t> gzip) { return gunzip.add(gzip); }));
  if (!still_authentic) return base::fail(kWrongAccountKey);
  return gunzip.finish();
}

}  // namespace safety
