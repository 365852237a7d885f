#include "lan/status.h"

#include <fmt/format.h>

#include <charconv>
#include <mutex>
#include <string_view>

namespace lan {

namespace {
// Held only to copy or replace the text, never together with another lock.
std::mutex status_mutex;
std::optional<std::string> status_text;

constexpr std::string_view kInUseHead = "error:Port ";
constexpr std::string_view kInUseTail =
    " is used by another program. Choose another port in Settings → Waiter app.";
}  // namespace

std::optional<std::string> lan_status() {
  std::lock_guard lock(status_mutex);
  return status_text;
}

void set_lan_status(std::string status) {
  std::lock_guard lock(status_mutex);
  status_text = std::move(status);
}

void clear_lan_status() {
  std::lock_guard lock(status_mutex);
  status_text.reset();
}

std::string port_in_use_status(std::uint16_t port) { return fmt::format("{}{}{}", kInUseHead, port, kInUseTail); }

std::optional<std::uint16_t> port_in_use(const std::optional<std::string>& status) {
  if (!status || !status->starts_with(kInUseHead) || !status->ends_with(kInUseTail)) return std::nullopt;
  const std::string_view digits =
      std::string_view(*status).substr(kInUseHead.size(), status->size() - kInUseHead.size() - kInUseTail.size());
  return port_number(digits);
}

std::optional<std::uint16_t> port_number(std::string_view digits) {
  std::uint16_t port = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), port);
  if (ec != std::errc() || end != digits.data() + digits.size() || digits.empty()) return std::nullopt;
  return port;
}

}  // namespace lan
