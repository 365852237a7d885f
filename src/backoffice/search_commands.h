#pragma once

namespace core {
class Dispatcher;
}  // namespace core

namespace backoffice {
// The header's commands beside their bodies: header_status and quick_search.
void register_search_commands(core::Dispatcher& dispatcher);
}  // namespace backoffice
