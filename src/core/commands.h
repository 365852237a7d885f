#pragma once
#include "core/dispatcher.h"

namespace core {
// Gives the application core's commands their bodies.
void register_commands(Dispatcher& dispatcher);
}  // namespace core
