#pragma once
// How a test or a benchmark names the rooms whose commands it needs: each
// room's function that answers its rows.

#include <vector>

#include "core/dispatcher.h"

namespace testing_support {

using RoomRows = std::vector<core::Command> (*)();

}  // namespace testing_support
