#pragma once

namespace core {
class Dispatcher;
}  // namespace core

namespace features {
// Gives the back office's staff, audit and attendance commands their bodies.
void register_commands(core::Dispatcher& dispatcher);
}  // namespace features
