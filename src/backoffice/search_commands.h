#pragma once

#include <functional>
#include <vector>

#include "backoffice/header_search.h"

namespace core {
struct Command;
}  // namespace core

namespace backoffice {
// What the restaurant network's PIN lock-out shows the counter now; asked
// afresh on every read of the header.
using PinGuessing = std::function<PinAlert()>;

// The header's commands beside their bodies: header_status and quick_search.
std::vector<core::Command> search_commands(PinGuessing pin_guessing);
// The same where no network service runs (tests, benches): nobody is guessing.
std::vector<core::Command> search_commands();
}  // namespace backoffice
