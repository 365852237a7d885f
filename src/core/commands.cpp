#include "core/commands.h"

#include "core/dispatcher.h"
#include "core/settings.h"

namespace core {

void register_commands(Dispatcher& d) {
  d.add("get_settings", command<>({}, [](Call& c) { return get_settings(*c.state); }));
  d.add("save_settings", command<json_read::TextMap>({"settings"}, [](Call& c, json_read::TextMap settings) {
          return save_settings(*c.state, settings);
        }));
}

}  // namespace core
