/*
 * Registers `get_settings` with the dispatcher, answered from the state its call carries.
 */
#include "core/commands.h"

#include "core/dispatcher.h"
#include "core/settings.h"

namespace core {

void register_commands(Dispatcher& d) {
  d.add({
      {"get_settings", Runs::Main, Takes::State, command<>({}, [](Call& c) { return get_settings(*c.state); })},
  });
}

}  // namespace core
