#pragma once
// The secrets the program hands out and checks again: the page's token, the
// keys of the restaurant network's devices and its admission codes.

#include <cstddef>
#include <string>
#include <string_view>

#include "base/result.h"

namespace base {

// `bytes` of the system's random source as lower-case hex, which needs no
// escaping in a header, a cookie or a URL.
Result<std::string> random_hex(std::size_t bytes);

// Whether `given` is `secret`, compared in constant time: a client that
// could time the comparison would otherwise learn a secret a character at a
// time.
bool same_secret(std::string_view given, std::string_view secret);

}  // namespace base
