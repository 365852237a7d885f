#include "lan/status.h"

#include <mutex>

namespace lan {

namespace {
// Held only to copy or replace the text, never together with another lock.
std::mutex status_mutex;
std::optional<std::string> status_text;
}  // namespace

std::optional<std::string> lan_status() {
  std::lock_guard lock(status_mutex);
  return status_text;
}

void set_lan_status(std::string status) {
  std::lock_guard lock(status_mutex);
  status_text = std::move(status);
}

}  // namespace lan
