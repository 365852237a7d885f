#pragma once

namespace core {
class Dispatcher;
}  // namespace core

namespace backoffice {
// The day close's commands beside their bodies: day_summary, close_day and
// list_day_closes.
void register_day_close_commands(core::Dispatcher& dispatcher);
}  // namespace backoffice
