/*
 * Draws random bytes from OpenSSL as hex text, and compares secrets in a time that does not depend
 * on where they differ.
 */
#include "base/secret.h"

#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <vector>

#include "base/text.h"

namespace base {

Result<std::string> random_hex(std::size_t bytes) {
  std::vector<unsigned char> random(bytes);
  if (RAND_bytes(random.data(), static_cast<int>(random.size())) != 1) {
    return fail("The system's random source failed.");
  }
  return to_hex(random);
}

bool same_secret(std::string_view given, std::string_view secret) {
  // CRYPTO_memcmp reads the same count from both sides, so unequal sizes must be ruled out first;
  // that early answer can tell a caller only the length.
  return given.size() == secret.size() && CRYPTO_memcmp(given.data(), secret.data(), secret.size()) == 0;
}

}  // namespace base
