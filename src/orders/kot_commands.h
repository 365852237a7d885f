#pragma once

#include <vector>

namespace core {
struct Command;
}  // namespace core

namespace orders {
// The kitchen tickets' commands beside their bodies: send_kot, list_kots,
// kds_list and set_kot_status.
std::vector<core::Command> kot_commands();
}  // namespace orders
