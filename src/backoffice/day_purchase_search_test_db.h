#pragma once
// The day close, purchase, header and search commands on a migrated
// database, called the way the page calls them; the shared report fixture on
// request.

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "backoffice/day_close_commands.h"
#include "backoffice/purchase_commands.h"
#include "backoffice/search_commands.h"
#include "backoffice/report_fixture.h"
#include "command_db.h"

namespace backoffice::test {

class DayPurchaseSearchDb : public ::testing_support::CommandDb {
 protected:
  DayPurchaseSearchDb() : CommandDb({register_day_close_commands, register_purchase_commands, register_search_commands}) {}

  void seed_fixture() {
    auto locked = state_->lock();
    auto seeded = seed_report_fixture(*locked);
    ASSERT_TRUE(seeded) << seeded.error();
  }
};

}  // namespace backoffice::test
