#pragma once
#include "core/dispatcher.h"

namespace lan {
class Network;
}  // namespace lan

namespace app {
// The dispatcher with every command whose body has been built; the network
// commands and the settings that move the service read `network`, which
// outlives it.
core::Dispatcher make_dispatcher(lan::Network& network);
}  // namespace app
