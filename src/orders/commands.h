#pragma once

namespace core {
class Dispatcher;
}  // namespace core

namespace orders {
// Gives the order, bill, KOT, order-list and customer commands their bodies.
void register_commands(core::Dispatcher& dispatcher);
}  // namespace orders
