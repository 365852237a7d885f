#pragma once

namespace core {
class Dispatcher;
}  // namespace core

namespace backoffice {
// Gives the day close, purchase, header status and quick search commands
// their bodies.
void register_day_purchase_and_search_commands(core::Dispatcher& dispatcher);
}  // namespace backoffice
