#pragma once

namespace core {
class Dispatcher;

// Gives the application core's commands their bodies.
void register_commands(Dispatcher& dispatcher);
}  // namespace core
