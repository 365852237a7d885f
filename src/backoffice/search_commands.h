#pragma once

#include <functional>
#include <vector>

namespace core {
struct Command;
}  // namespace core

namespace backoffice {
// Whether the restaurant network's PIN lock-out holds now; asked afresh on
// every read of the header.
using PinGuessing = std::function<bool()>;

// The header's commands beside their bodies: header_status and quick_search.
std::vector<core::Command> search_commands(PinGuessing pin_guessing);
// The same where no network service runs (tests, benches): nobody is guessing.
std::vector<core::Command> search_commands();
}  // namespace backoffice
