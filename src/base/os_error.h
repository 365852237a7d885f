#pragma once
// The operating system's text for an error code, the way the cashier is shown
// it: "Connection refused (os error 111)".

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "base/result.h"

namespace core {

std::string os_error_text(int code);

// Writes all of `bytes` to `fd`, going on after an interrupted write; a
// failure is told in the system's words.
Status write_all(int fd, std::string_view bytes);

// Reads the file at `path` to its end in pieces of at most `chunk` bytes,
// handing each to `take`, so a large file is never in memory whole; stops at
// the first failure of the read or of `take`.
Status read_in_pieces(const std::filesystem::path& path, std::size_t chunk,
                      const std::function<Status(std::span<const std::uint8_t>)>& take);

}  // namespace core
