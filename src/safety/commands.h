#pragma once
// The page's commands for backups and the report queue.


namespace core {
class Dispatcher;
}  // namespace core

namespace safety {

void register_commands(core::Dispatcher& dispatcher);

}  // namespace safety
