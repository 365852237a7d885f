#pragma once
// The page's commands for backups and the report queue.

#include "safety/support.h"

namespace core {
class Dispatcher;
}  // namespace core

namespace safety {

// `probe` reads the network service for the support summary.
void register_commands(core::Dispatcher& dispatcher, NetworkProbe probe);
// The same without the network service: the summary reads it as off.
void register_commands(core::Dispatcher& dispatcher);

}  // namespace safety
