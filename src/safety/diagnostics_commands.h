#pragma once
// The page's commands for diagnostics: the support summary, the usage report
// and the queue of error reports.

#include <vector>

#include "safety/support.h"

namespace core {
struct Command;
}  // namespace core

namespace safety {
// The composition root hands in how to ask the network service, the address
// and the firewall, so this subsystem does not build the network's parts.
std::vector<core::Command> diagnostics_commands(NetworkProbe probe);
}  // namespace safety
