#pragma once

#include <vector>

namespace core {
struct Command;
}  // namespace core

namespace backoffice {
// The stock's commands beside their bodies: list_stock, adjust_stock and
// stock_moves.
std::vector<core::Command> stock_commands();
}  // namespace backoffice
