#pragma once

namespace core {
class Dispatcher;
}  // namespace core

namespace menu {
// Gives the menu and floor commands their bodies.
void register_commands(core::Dispatcher& dispatcher);
}  // namespace menu
