#pragma once
#include "core/dispatcher.h"

namespace orders {
// Gives the order, bill, KOT and order-list commands their bodies.
void register_commands(core::Dispatcher& dispatcher);
}  // namespace orders
