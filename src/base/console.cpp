#include "base/console.h"

namespace base {

void write_line(std::FILE* stream, std::string_view text) noexcept {
  (void)std::fwrite(text.data(), 1, text.size(), stream);
  (void)std::fputc('\n', stream);
  (void)std::fflush(stream);
  // A failed write leaves the stream's error flag set; the next line tries afresh.
  std::clearerr(stream);
}

}  // namespace base
