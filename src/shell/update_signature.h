#pragma once
// Checks that an update file was signed by the vendor's minisign key before
// anything of it is made executable.
//
// The public key is the Base64 text of a whole minisign public-key file (an
// untrusted-comment line and the key line); a signature is the Base64 text of
// a whole ".minisig" file. Both forms come from the update endpoint's
// description and the build's configuration as they are.

#include <openssl/types.h>

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "base/result.h"

namespace shell {

inline constexpr std::string_view kBadSignature = "The update's signature does not match: it was not installed.";
inline constexpr std::string_view kOtherVersion =
    "The update's signature is for another version: it was not installed.";

struct MinisignKey {
  std::string key_id;      // 8 bytes
  std::string public_key;  // 32 bytes of Ed25519 public key
};

// Reads a key from the Base64 text of its file, or from the file's text itself.
base::Result<MinisignKey> parse_minisign_key(std::string_view text);

// The trusted comment a release is signed with (`minisign -S -t "lumvaro 1.3.7"`).
// The offered version comes from the unsigned description; only this signed
// comment ties a file to a version, so an older build that was validly signed
// cannot be passed off as a newer one.
std::string release_comment(std::string_view version);

// The BLAKE2b-512 hash of an update, fed piece by piece as it arrives, so that
// no file is ever held whole in memory.
class UpdateHash {
 public:
  UpdateHash();
  void add(const char* data, std::size_t size);
  // The digest; fails when the hash could not be computed.
  base::Result<std::string> finish();

 private:
  std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> ctx_;
  bool ok_ = false;
};

// Verifies the BLAKE2b-512 `digest` of a file against `signature` (Base64 of a
// ".minisig" file, or the file's text itself): the key id must be the key's,
// the signature must be the prehashed form ("ED", the form our releases use;
// the legacy form over the whole file is refused), it must hold over the
// digest, the global signature must hold over the trusted comment, and the
// trusted comment must be `trusted_comment` exactly.
base::Status verify_minisign_digest(std::string_view digest, std::string_view signature, const MinisignKey& key,
                                    std::string_view trusted_comment);

// The same for a file on disk, read in pieces.
base::Status verify_minisign(const std::filesystem::path& file, std::string_view signature, const MinisignKey& key,
                             std::string_view trusted_comment);

}  // namespace shell
