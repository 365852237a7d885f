/*
 * Checks the cloud-backup format from both ends: files made by CloudSealer are compared with a
 * Python build of the same format, then opened again through open_cloud_file. Both directions go
 * through two helpers, seal and open_text; the second turns a failure into text, so one string
 * comparison covers contents and error sentences alike. Most tests use a fixed nonce and a fixed
 * database-like input, which makes the sealed bytes repeatable; only the nonce test draws random
 * ones.
 */
#include "safety/cloud_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "temp_dir.h"

namespace safety {
namespace {

const Nonce kNonce = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};

// The length 16 takes in the literal's terminating zero, so the data starts with 15 characters and
// a NUL byte. The repeated order lines give deflate something to compress.
Bytes database_like() {
  std::string text = std::string("SQLite format 3", 16);
  for (int i = 0; i < 400; ++i) text += "order " + std::to_string(i) + " | Misal Pav x2 | 18000 paise\n";
  return Bytes(text.begin(), text.end());
}

std::string hex(std::span<const std::uint8_t> bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (auto b : bytes) {
    // High half first and in lower case, as Python's bytes.hex() prints: 0x1f becomes "1f". The
    // two outputs can then be compared as text.
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

base::Result<Bytes> seal(std::span<const std::uint8_t> data, std::string_view account_key, const Nonce& nonce = kNonce,
                         CloudSealer::Input input = CloudSealer::Input::Database) {
  const CloudKey key = TRY(backup_cipher(account_key));
  auto sealer = TRY(CloudSealer::start(key, nonce, input));
  // In uneven pieces, as a file is read.
  for (std::size_t at = 0; at < data.size(); at += 1000) {
    // The last piece is whatever remains: 2500 bytes go in as 1000, 1000 and 500. Without the min,
    // subspan would reach past the end.
    TRY(sealer.add(data.subspan(at, std::min<std::size_t>(1000, data.size() - at))));
  }
  return sealer.finish();
}

// The database bytes out of a file, or the sentence.
std::string open_text(std::span<const std::uint8_t> file, std::string_view account_key) {
  std::string out;
  auto opened = open_cloud_file(file, account_key, [&](std::span<const std::uint8_t> piece) {
    out.append(piece.begin(), piece.end());
    return base::Status();
  });
  // Pieces already collected are dropped when opening fails, so a late failure such as a wrong CRC
  // yields only the sentence.
  return opened ? out : "error: " + opened.error().text;
}

TEST(CloudFileTest, SealedFileMatchesAnIndependentImplementation) {
  const Bytes data = database_like();
  testing_support::TempDir dir;
  // The stream is a temporary, closed at the end of this statement, so the bytes are on disk
  // before Python reads them. The script below is written the same way.
  std::ofstream(dir / "data.bin", std::ios::binary).write(reinterpret_cast<const char*>(data.data()), data.size());
  // Python's `cryptography` and its zlib build the same file from the
  // format's own description: gzip header, raw deflate at level 6, CRC-32
  // and length; the key is SHA-256 of the prefix and the trimmed account key.
  std::ofstream(dir / "seal.py") << R"(import hashlib, struct, sys, zlib
from cryptography.hazmat.primitives.ciphers.aead import AESGCM
data = open(sys.argv[1], 'rb').read()
deflate = zlib.compressobj(6, zlib.DEFLATED, -15, 8)
gz = bytes.fromhex('1f8b08000000000000ff') + deflate.compress(data) + deflate.flush()
gz += struct.pack('<II', zlib.crc32(data), len(data) & 0xffffffff)
key = hashlib.sha256(b'lumvaro-cloud-backup-v1:' + ' \t owner secret 42\n'.strip().encode()).digest()
nonce = bytes(range(12))
print((b'LVCB1' + nonce + AESGCM(key).encrypt(nonce, gz, None)).hex())
)";
  const std::string command = "python3 " + (dir / "seal.py").string() + " " + (dir / "data.bin").string();
  FILE* pipe = ::popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string want;
  char buffer[4096];
  while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) want.append(buffer, n);
  // Output is read to its end before pclose, which waits for the script; a nonzero status means
  // want cannot be relied on.
  ASSERT_EQ(::pclose(pipe), 0) << "python3 with python3-cryptography is needed (scripts/install-deps)";
  while (!want.empty() && want.back() == '\n') want.pop_back();

  auto file = seal(data, " \t owner secret 42\n");
  ASSERT_TRUE(file) << file.error();
  EXPECT_EQ(hex(*file), want);

  auto gzip = gzip_stream(data);
  ASSERT_TRUE(gzip);
  EXPECT_EQ(hex(std::span(*gzip).first(10)), "1f8b08000000000000ff");
  // 33 is what surrounds the gzip stream: 5 bytes of magic, 12 of nonce and 16 of tag.
  EXPECT_EQ(file->size(), gzip->size() + 33);
}

TEST(CloudFileTest, FileFormatCases) {
  const Bytes data = database_like();
  const std::string plain(data.begin(), data.end());
  const Bytes file = *seal(data, "owner secret 42");
  Bytes gzip = *gzip_stream(data);
  // Twenty bytes take away the 8-byte trailer and the last 12 bytes of deflate data.
  Bytes cut_gzip(gzip.begin(), gzip.end() - 20);
  Bytes trailing = gzip;
  trailing.push_back(0);
  Bytes bad_crc = gzip;
  // The trailer is the CRC-32 in the last 8 to 5 bytes, then the length in the last 4; size - 6
  // therefore hits the third CRC byte and leaves the length intact.
  bad_crc[bad_crc.size() - 6] ^= 1;
  const auto sealed_stream = [](const Bytes& stream) {
    // Sealing the broken stream as it stands gives it a valid tag, so opening gets past
    // authentication and reaches the gzip checks.
    return *seal(stream, "owner secret 42", kNonce, CloudSealer::Input::GzipStream);
  };
  const auto head = [&](std::size_t n) { return Bytes(file.begin(), file.begin() + n); };
  Bytes bad_magic = file;
  bad_magic[4] ^= 0x10;

  struct Case {
    const char* name;
    Bytes file;
    std::string key;
    std::string want;
  };
  const std::vector<Case> cases = {
      {"whole", file, "owner secret 42", plain},
      {"key with white space around it", file, "\u3000 owner secret 42\t\r\n\u00a0", plain},
      {"16 bytes", head(16), "owner secret 42", std::string("error: ") + kNotCloudBackup},
      {"17 bytes", head(17), "owner secret 42", std::string("error: ") + kWrongAccountKey},
      {"32 bytes", head(32), "owner secret 42", std::string("error: ") + kWrongAccountKey},
      {"magic changed", bad_magic, "owner secret 42", std::string("error: ") + kNotCloudBackup},
      {"magic changed, no key", bad_magic, "", std::string("error: ") + kNotCloudBackup},
      {"no key", file, " \t", std::string("error: ") + kNoAccountKey},
      {"another key", file, "owner secret 43", std::string("error: ") + kWrongAccountKey},
      {"gzip stream cut short", sealed_stream(cut_gzip), "owner secret 42", std::string("error: ") + kCloudDamaged},
      {"bytes after the gzip stream", sealed_stream(trailing), "owner secret 42",
       std::string("error: ") + kCloudDamaged},
      {"gzip CRC wrong", sealed_stream(bad_crc), "owner secret 42", std::string("error: ") + kCloudDamaged},
  };
  for (const Case& c : cases) EXPECT_EQ(open_text(c.file, c.key), c.want) << c.name;

  // Starts after the magic, whose change gives another sentence. Nonce, ciphertext and tag are all
  // covered, one bit per byte: byte 5 has bit 5 flipped, byte 8 has bit 0.
  for (std::size_t i = 5; i < file.size(); ++i) {
    Bytes flipped = file;
    flipped[i] ^= static_cast<std::uint8_t>(1u << (i % 8));
    ASSERT_EQ(open_text(flipped, "owner secret 42"), std::string("error: ") + kWrongAccountKey) << "byte " << i;
  }
}

TEST(CloudFileTest, EveryFileHasAFreshNonce) {
  const Bytes data = database_like();
  auto first = seal(data, "owner secret 42", *fresh_nonce());
  auto second = seal(data, "owner secret 42", *fresh_nonce());
  ASSERT_TRUE(first && second);
  ASSERT_EQ(first->size(), second->size());
  std::size_t same = 0;
  // Unrelated bytes agree about once in 256, so the limit of one in 16 leaves ample room for
  // chance. The equal sizes asserted above keep both indexes in range.
  for (std::size_t i = 5; i < first->size(); ++i) same += (*first)[i] == (*second)[i];
  EXPECT_LT(same, first->size() / 16) << "the bytes after the magic differ throughout";
  EXPECT_EQ(open_text(*second, "owner secret 42"), std::string(data.begin(), data.end()));
}

}  // namespace
}  // namespace safety
