#pragma once

namespace core {
class Dispatcher;
}  // namespace core

namespace backoffice {
// Gives the back office's staff, audit, attendance, table editor, stock and
// recipe commands, the sales report and the exports their bodies.
void register_commands(core::Dispatcher& dispatcher);
}  // namespace backoffice
