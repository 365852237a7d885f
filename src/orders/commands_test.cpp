/*
 * Registers into a fresh dispatcher and looks names up without running a command, so it notices a
 * listed name that is lost or renamed, not a wrong handler.
 */
#include "orders/commands.h"

#include <gtest/gtest.h>

#include "core/dispatcher.h"

namespace orders {
namespace {

TEST(OrderCommands, EveryOrderCommandIsRegistered) {
  core::Dispatcher d;
  register_commands(d);
  for (const char* name : {"get_order", "save_order", "print_bill", "reprint_bill", "cancel_order", "move_order",
                           "merge_orders", "split_order", "send_kot", "list_kots", "kds_list", "set_kot_status",
                           "open_orders", "table_orders", "running_orders", "list_orders"}) {
    EXPECT_TRUE(d.has(name)) << name;
  }
}

}  // namespace
}  // namespace orders
