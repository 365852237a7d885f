#pragma once
// The page's commands for backups and the report queue.

#include "core/dispatcher.h"

namespace safety {

void register_commands(core::Dispatcher& dispatcher);

}  // namespace safety
