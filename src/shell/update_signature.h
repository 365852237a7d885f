#pragma once
// Checks that an update file was signed by the vendor's minisign key before
// anything of it is made executable.
//
// The public key is the Base64 text of a whole minisign public-key file (an
// untrusted-comment line and the key line); a signature is the Base64 text of
// a whole ".minisig" file. Both forms come from the update endpoint's
// description and the build's configuration as they are.

#include <filesystem>
#include <string>
#include <string_view>

#include "base/result.h"

namespace shell {

inline constexpr std::string_view kBadSignature = "The update's signature does not match: it was not installed.";

struct MinisignKey {
  std::string key_id;      // 8 bytes
  std::string public_key;  // 32 bytes of Ed25519 public key
};

// Reads a key from the Base64 text of its file, or from the file's text itself.
core::Result<MinisignKey> parse_minisign_key(std::string_view text);

// Verifies `file` against `signature` (Base64 of a ".minisig" file, or the
// file's text itself): the key id must be the key's, the signature must hold
// over the file ("Ed") or over its BLAKE2b-512 hash ("ED"), and the global
// signature must hold over the trusted comment.
core::Status verify_minisign(const std::filesystem::path& file, std::string_view signature, const MinisignKey& key);

}  // namespace shell
