#pragma once
#include "core/dispatcher.h"

namespace app {
// The dispatcher with every command whose body has been built.
const core::Dispatcher& dispatcher();
}  // namespace app
