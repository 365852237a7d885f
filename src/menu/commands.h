#pragma once
#include "core/dispatcher.h"

namespace menu {
// Gives the menu and floor commands their bodies.
void register_commands(core::Dispatcher& dispatcher);
}  // namespace menu
