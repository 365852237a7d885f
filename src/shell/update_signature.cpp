/*
 * Checks an update against a minisign key. Key and signature texts take the same path: an outer
 * Base64 layer is undone if present, the text is cut into lines, and the binary fields are decoded
 * and split at fixed offsets. The update's bytes go through UpdateHash, and the file signature is
 * checked over that digest. A file on disk is hashed here in pieces; a caller that has already fed
 * an UpdateHash can pass its digest straight to the verification.
 */
#include "shell/update_signature.h"

#include <openssl/evp.h>

#include <array>
#include <fstream>
#include <memory>
#include <optional>
#include <vector>

#include <fmt/format.h>

namespace shell {

namespace {

// The trailing space belongs to the prefix, so what follows it is exactly the comment that was
// signed.
constexpr std::string_view kTrustedPrefix = "trusted comment: ";

// Strict Base64 (with padding): nullopt on any character outside the alphabet.
std::optional<std::string> base64_decode(std::string_view text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.remove_suffix(1);
  if (text.empty() || text.size() % 4 != 0) return std::nullopt;
  std::string out(text.size() / 4 * 3, '\0');
  const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
  if (n < 0) return std::nullopt;
  // EVP_DecodeBlock keeps the zero bytes that stand for padding.
  std::size_t pad = 0;
  if (text.ends_with("=="))
    pad = 2;
  else if (text.ends_with('='))
    pad = 1;
  // For "RWQ=", `n` is 3 and `pad` is 1, which leaves the two bytes "Ed".
  out.resize(static_cast<std::size_t>(n) - pad);
  return out;
}

// A final newline adds no empty line, and CRLF endings read like LF ones. The lines are views, so
// the text must outlive them.
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const auto at = text.find('\n');
    auto line = text.substr(0, at);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    if (at == std::string_view::npos) break;
    text.remove_prefix(at + 1);
  }
  return lines;
}

// The text of a minisign file, whether given as it is or Base64-encoded.
std::optional<std::string> file_text(std::string_view text) {
  if (text.starts_with("untrusted comment:")) return std::string(text);
  auto decoded = base64_decode(text);
  if (!decoded || !decoded->starts_with("untrusted comment:")) return std::nullopt;
  return decoded;
}

// No digest is named because Ed25519 hashes the message itself. Only a result of 1 counts as
// valid, since OpenSSL reports errors with other values; a key of the wrong length yields no
// `pkey` and so false.
bool ed25519_verify(const std::string& public_key, std::string_view message, std::string_view signature) {
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> pkey(
      EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char*>(public_key.data()),
                                  public_key.size()),
      EVP_PKEY_free);
  if (!pkey) return false;
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, pkey.get()) != 1) return false;
  return EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(signature.data()), signature.size(),
                          reinterpret_cast<const unsigned char*>(message.data()), message.size()) == 1;
}

}  // namespace

base::Result<MinisignKey> parse_minisign_key(std::string_view text) {
  const std::string bad = "This build's update key is not a minisign public key.";
  const auto whole = file_text(text);
  if (!whole) return base::fail(bad);
  const auto lines = lines_of(*whole);
  if (lines.size() < 2) return base::fail(bad);
  const auto raw = base64_decode(lines[1]);
  // The 42 bytes are the two-letter algorithm, the 8-byte key id and the 32-byte public key.
  if (!raw || raw->size() != 42 || !raw->starts_with("Ed")) return base::fail(bad);
  return MinisignKey{raw->substr(2, 8), raw->substr(10, 32)};
}

std::string release_comment(std::string_view version) { return "lumvaro " + std::string(version); }

// A failed setup is only remembered in `ok_`; it surfaces when finish() is called.
UpdateHash::UpdateHash() : ctx_(EVP_MD_CTX_new(), EVP_MD_CTX_free) {
  ok_ = ctx_ && EVP_DigestInit_ex(ctx_.get(), EVP_blake2b512(), nullptr) == 1;
}

void UpdateHash::add(const char* data, std::size_t size) {
  // After one failed piece the rest are skipped, so a digest with a gap in it is never returned.
  if (ok_ && size > 0) ok_ = EVP_DigestUpdate(ctx_.get(), data, size) == 1;
}

base::Result<std::string> UpdateHash::finish() {
  std::string digest(64, '\0');
  unsigned int size = 0;
  if (!ok_ || EVP_DigestFinal_ex(ctx_.get(), reinterpret_cast<unsigned char*>(digest.data()), &size) != 1 ||
      size != 64) {
    return base::fail("The update's signature could not be checked.");
  }
  // The context is used up, so later pieces are ignored and a second finish() fails.
  ok_ = false;
  return digest;
}

base::Status verify_minisign_digest(std::string_view digest, std::string_view signature, const MinisignKey& key,
                                    std::string_view trusted_comment) {
  const auto whole = file_text(signature);
  if (!whole) return base::fail(std::string(kBadSignature));
  const auto lines = lines_of(*whole);
  // The four lines are the untrusted comment, the signature, the trusted comment and the global
  // signature.
  if (lines.size() < 4 || !lines[2].starts_with(kTrustedPrefix)) return base::fail(std::string(kBadSignature));
  const auto sig = base64_decode(lines[1]);
  const auto global = base64_decode(lines[3]);
  // The signature line holds 2 + 8 + 64 bytes: algorithm, key id and Ed25519 signature. The global
  // line is a bare 64-byte signature.
  if (!sig || sig->size() != 74 || !global || global->size() != 64) return base::fail(std::string(kBadSignature));
  // Only the prehashed form: the legacy one would need the whole file in memory.
  if (sig->substr(0, 2) != "ED" || sig->substr(2, 8) != key.key_id) return base::fail(std::string(kBadSignature));
  const std::string file_signature = sig->substr(10, 64);
  if (!ed25519_verify(key.public_key, digest, file_signature)) return base::fail(std::string(kBadSignature));

  // The trusted comment is bound to the file's signature by a second
  // signature over both, and it names the version the file is.
  const std::string_view trusted = lines[2].substr(kTrustedPrefix.size());
  // The signed message is the 64 raw signature bytes followed directly by the comment without its
  // prefix.
  if (!ed25519_verify(key.public_key, file_signature + std::string(trusted), *global)) {
    return base::fail(std::string(kBadSignature));
  }
  // Compared last, so kOtherVersion is reported only for a comment whose signature held.
  if (trusted != trusted_comment) return base::fail(std::string(kOtherVersion));
  return {};
}

base::Status verify_minisign(const std::filesystem::path& file, std::string_view signature, const MinisignKey& key,
                             std::string_view trusted_comment) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return base::fail("The downloaded update could not be read.");
  UpdateHash hash;
  std::array<char, 1 << 16> buffer;
  // The last read usually comes up short and ends the loop, but its bytes still count: a file of
  // 70000 bytes is added as 65536 and then 4464.
  while (in) {
    in.read(buffer.data(), buffer.size());
    hash.add(buffer.data(), static_cast<std::size_t>(in.gcount()));
  }
  // Reaching the end of the file also stops the loop; bad() singles out a real read error, which
  // would otherwise show up as a wrong signature.
  if (in.bad()) return base::fail("The downloaded update could not be read.");
  return verify_minisign_digest(TRY(hash.finish()), signature, key, trusted_comment);
}

}  // namespace shell
