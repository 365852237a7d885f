/*
 * Binds the name get_settings to the function of that name, run on the call's connection.
 */
#include "core/settings_commands.h"

#include "core/dispatcher.h"
#include "core/settings.h"

namespace core {

std::vector<Command> settings_commands() {
  return {
      {"get_settings", Runs::Main, Takes::Writer, command<>({}, [](Call& c) { return get_settings(c.db()); })},
  };
}

}  // namespace core
