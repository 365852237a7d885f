#pragma once

namespace core {
class Dispatcher;
}  // namespace core

namespace backoffice {
// The stock's commands beside their bodies: list_stock, adjust_stock and
// stock_moves.
void register_stock_commands(core::Dispatcher& dispatcher);
}  // namespace backoffice
