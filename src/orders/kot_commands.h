#pragma once

namespace core {
class Dispatcher;
}  // namespace core

namespace orders {
// The kitchen tickets' commands beside their bodies: send_kot, list_kots,
// kds_list and set_kot_status.
void register_kot_commands(core::Dispatcher& dispatcher);
}  // namespace orders
