#pragma once

#include <vector>

namespace core {
struct Command;
}  // namespace core

namespace orders {
// The list of prints the bill printer did not take, beside their bodies:
// list_unprinted, keep_unprinted, claim_unprinted, release_unprinted,
// drop_unprinted and dismiss_unprinted_overflow.
std::vector<core::Command> unprinted_commands();
}  // namespace orders
