#include "printer/os_error.h"

#include <fmt/format.h>

#include <cstring>

namespace printer {

std::string os_error_text(int code) {
  char buffer[256];
  // The GNU strerror_r may answer a static text instead of filling the buffer.
  const char* message = strerror_r(code, buffer, sizeof buffer);
  return fmt::format("{} (os error {})", message, code);
}

}  // namespace printer
