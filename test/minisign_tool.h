#pragma once
// Key pairs and signatures made by the minisign program itself (Debian's
// `minisign`, installed by scripts/install-deps), so that the updater's own
// verification is checked against the real tool and not against itself.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <openssl/evp.h>

namespace testing_support {

inline std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

inline std::string base64(const std::string& bytes) {
  std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
  out.resize(static_cast<std::size_t>(n));
  return out;
}

struct MinisignPair {
  std::filesystem::path public_file;
  std::filesystem::path secret_file;
  // The public-key file's text, Base64-encoded: the form a build carries.
  std::string public_base64() const { return base64(read_file(public_file)); }
};

// Makes a key pair without a password in `dir`, named `name`.pub / `name`.key.
// Answers false when the tool is missing or fails.
inline bool minisign_generate(const std::filesystem::path& dir, const std::string& name, MinisignPair& pair) {
  pair.public_file = dir / (name + ".pub");
  pair.secret_file = dir / (name + ".key");
  const std::string command =
      "minisign -G -W -f -p '" + pair.public_file.string() + "' -s '" + pair.secret_file.string() + "' >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

// Signs `file` into `file`.minisig with `trusted_comment` (a release names its
// version: "lumvaro 1.3.7"); `legacy` asks for the "Ed" form over the whole
// file instead of the prehashed "ED" form. Answers the signature file's text,
// or an empty text when the tool fails.
inline std::string minisign_sign(const MinisignPair& pair, const std::filesystem::path& file,
                                 const std::string& trusted_comment, bool legacy = false) {
  const auto sig = std::filesystem::path(file.string() + ".minisig");
  const std::string command = std::string("minisign -S ") + (legacy ? "-l " : "") + "-s '" + pair.secret_file.string() +
                              "' -m '" + file.string() + "' -x '" + sig.string() + "' -t '" + trusted_comment +
                              "' >/dev/null 2>&1";
  if (std::system(command.c_str()) != 0) return {};
  return read_file(sig);
}

}  // namespace testing_support
