#include "app/commands.h"

#include "backoffice/commands.h"
#include "core/commands.h"
#include "core/dispatcher.h"
#include "lan/commands.h"
#include "menu/commands.h"
#include "orders/commands.h"
#include "printer/commands.h"
#include "safety/commands.h"

namespace app {

const core::Dispatcher& dispatcher() {
  static const core::Dispatcher instance = [] {
    core::Dispatcher d;
    core::register_commands(d);
    safety::register_commands(d);
    menu::register_commands(d);
    printer::register_commands(d);
    backoffice::register_commands(d);
    orders::register_commands(d);
    lan::register_commands(d);
    return d;
  }();
  return instance;
}

}  // namespace app
