#pragma once

namespace core {
class Dispatcher;
}  // namespace core

namespace orders {
// Gives the order, bill, KOT and order-list commands their bodies.
void register_commands(core::Dispatcher& dispatcher);
}  // namespace orders
