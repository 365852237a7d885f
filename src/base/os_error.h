#pragma once
// The operating system's text for an error code, the way the cashier is shown
// it: "Connection refused (os error 111)", and the file writes that answer it.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <limits>
#include <span>
#include <string>
#include <string_view>

#include "base/result.h"

namespace base {

std::string os_error_text(int code);
// Whether the system's `code` says the disk has no room left, or the
// user's quota of it is spent: either way the owner frees some space.
bool disk_full_code(int code);
// A failure the system reported by `code`, in its words; a disk with no
// room left (or a spent quota) is named as such beside them.
std::unexpected<Error> os_failure(int code);

// Writes all of `bytes` to `fd`, going on after an interrupted write; a
// failure is told in the system's words.
Status write_all(int fd, std::string_view bytes);

// Reads the file at `path` to its end, or its first `most_bytes` when it is
// longer, in pieces of at most `chunk` bytes, handing each to `take`, so a
// large file is never in memory whole; stops at the first failure of the
// read or of `take`.
Status read_in_pieces(const std::filesystem::path& path, std::size_t chunk,
                      const std::function<Status(std::span<const std::uint8_t>)>& take,
                      std::uint64_t most_bytes = std::numeric_limits<std::uint64_t>::max());

// Pushes the entries of `folder` (a file made or renamed in it) to the disk:
// a rename is kept through a power cut only once its folder is.
Status sync_folder(const std::filesystem::path& folder);

// Writes `parts` one after the other to a new file in the folder of `target`,
// named by `temp_pattern` (ending in "XXXXXX"), flushes it to the disk and
// renames it over `target`. Whatever stood at that name, a symbolic link
// included, is replaced and never written through; on any failure the
// temporary file is removed and `target` is left as it was. The file is for
// the user to open and share: readable by everyone.
Status replace_file(const std::filesystem::path& target, std::string_view temp_pattern,
                    std::initializer_list<std::string_view> parts);

}  // namespace base
