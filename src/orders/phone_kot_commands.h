#pragma once

#include <vector>

namespace core {
struct Command;
}  // namespace core

namespace orders {
// The waiters' KOTs waiting for a counter window to print them, beside their
// bodies: claim_phone_kot and release_phone_kot.
std::vector<core::Command> phone_kot_commands();
}  // namespace orders
