#pragma once
// Lines for standard error and standard output. They are a courtesy to
// whoever watches the program: on a full disk (a desktop session logging
// into the home folder) or a closed stream a write fails, and that must
// never end the program or change what it does. fmt::print throws there;
// these drop the line instead.

#include <fmt/format.h>

#include <cstdio>
#include <string_view>
#include <utility>

namespace base {

// Writes `text` and a line break to `stream` and flushes it; a failure is
// dropped.
void write_line(std::FILE* stream, std::string_view text) noexcept;

// Formats the line as fmt::format does and writes it as write_line does.
template <typename... Args>
void print_line(std::FILE* stream, fmt::format_string<Args...> format, Args&&... args) noexcept {
  try {
    write_line(stream, fmt::format(format, std::forward<Args>(args)...));
  } catch (...) {
    // A line that cannot even be formatted (no memory) is dropped like one that cannot be written.
  }
}

}  // namespace base
