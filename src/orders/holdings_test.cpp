// Who holds each sent dish when the restaurant went back to a release from
// before the holdings for a while and then forward again: that release wrote
// tickets and take-backs and split, merged and cancelled bills without
// touching the holdings, and the next start brings them back to what the
// order lines sent, so the kitchen list shows each dish on the ticket that
// sent it and nothing that was taken back.

#include "orders/holdings.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/migrate.h"
#include "orders/kitchen.h"
#include "orders/kot_test_support.h"
#include "query_value.h"

namespace orders {
namespace {

using testing::Evening;
using namespace testing::evening;

class HoldingsAfterAnOlderRelease : public testing::KotDb {
 protected:
  // The kitchen list as a cook reads it, one ticket a line, with the
  // tickets its take-backs came off.
  static std::vector<std::string> kitchen(db::Connection& conn) {
    std::vector<std::string> out;
    const auto list = list_kitchen(conn);
    EXPECT_TRUE(list) << list.error();
    if (list) {
      for (const Kot& kot : list->kots) {
        out.push_back(
            testing::ticket_text(kot) +
            (kot.taken_back_from.empty() ? "" : fmt::format(" from #{}", fmt::join(kot.taken_back_from, ", #"))));
      }
    }
    return out;
  }
  static std::string holdings(db::Connection& conn) {
    auto stmt = conn.prepare("SELECT kot_item_id, order_item_id, qty FROM kot_holdings ORDER BY 1, 2");
    std::string out;
    while (stmt && stmt->step().value_or(false)) {
      out +=
          fmt::format("{}|{}|{}\n", stmt->get_int64(0).value(), stmt->get_int64(1).value(), stmt->get_int64(2).value());
    }
    return out;
  }
};

// A step as the release before the holdings takes it: the same orders and
// tickets, the holdings left as they were (but for those of lines it
// deleted, which the database drops with them), and no record of what its
// take-backs took off.
base::Status as_older_release(db::Connection& conn, Evening& evening, const Step& step) {
  TRY(conn.exec("CREATE TEMP TABLE kept_holdings AS SELECT * FROM kot_holdings"));
  const std::int64_t recorded = TRY(db::query_int64(conn, "SELECT COALESCE(MAX(id), 0) FROM kot_takebacks"));
  TRY(step(evening));
  TRY(conn.exec(
      "DELETE FROM kot_holdings;"
      "INSERT INTO kot_holdings SELECT * FROM kept_holdings k WHERE EXISTS (SELECT 1 FROM kot_items WHERE id = "
      "k.kot_item_id) AND EXISTS (SELECT 1 FROM order_items WHERE id = k.order_item_id);"
      "DROP TABLE kept_holdings"));
  return db::execute(conn, "DELETE FROM kot_takebacks WHERE id > ?1", recorded);
}

// Each case: what this release did, what the older one did on the file
// after it, what this release did after the next start, and the kitchen list
// then, as it would be had this release done it all.
TEST_F(HoldingsAfterAnOlderRelease, TheNextStartShowsTheKitchenWhatTheBillsHold) {
  struct Case {
    const char* what;
    std::vector<Step> here;
    std::vector<Step> older;
    std::vector<Step> after;
    std::vector<std::string> want;
  };
  const Case cases[] = {
      {"the older release sent more of a dish and a new one",
       {order("A", "T3", {{"Paneer Tikka", 1}}), kot("A")},
       {add("A", {{"Veg Crispy", 1}}), set("A", "Paneer Tikka", 2), kot("A")},
       {},
       {"KOT #1 new at T3: 1 Paneer Tikka", "KOT #2 new at T3: 1 Paneer Tikka, 1 Veg Crispy"}},
      {"the older release took back one of two",
       {order("A", "T3", {{"Paneer Tikka", 2}}), kot("A")},
       {set("A", "Paneer Tikka", 1), kot("A")},
       {},
       {"KOT #1 new at T3: 1 Paneer Tikka", "KOT #2 new at T3: -1 Paneer Tikka from #1"}},
      {"taken back here after it was served, ordered again there",
       {order("A", "T3", {{"Paneer Tikka", 1}, {"Dal Tadka", 1}}), kot("A"), status(1, "served"),
        set("A", "Paneer Tikka", 0), kot("A")},
       {add("A", {{"Paneer Tikka", 1}}), kot("A")},
       {},
       // The take-back came off a served ticket: nothing to stop.
       {"KOT #3 new at T3: 1 Paneer Tikka"}},
      {"the older release cancelled a bill",
       {order("A", "T3", {{"Paneer Tikka", 1}, {"Dal Tadka", 1}}), kot("A"), order("B", "T4", {{"Veg Crispy", 1}}),
        kot("B")},
       {cancel("A")},
       {},
       {"KOT #2 new at T4: 1 Veg Crispy", "cancel KOT #3 new at T3: -1 Paneer Tikka, -1 Dal Tadka from #1"}},
      {"the older release split a sent dish off, this one then cancelled the first bill",
       {order("A", "T3", {{"Paneer Tikka", 1}, {"Dal Tadka", 1}}), kot("A")},
       {split("A", "B", {{"Dal Tadka", 1}})},
       {cancel("A")},
       {"KOT #1 new at T3: 1 Dal Tadka", "cancel KOT #2 new at T3: -1 Paneer Tikka from #1"}},
      {"the older release sent a dish, this one then split one off and cancelled that bill",
       {order("A", "T3", {{"Paneer Tikka", 1}}), kot("A")},
       {add("A", {{"Veg Crispy", 2}}), kot("A"), status(2, "preparing")},
       {split("A", "B", {{"Veg Crispy", 1}}), cancel("B")},
       {"KOT #1 new at T3: 1 Paneer Tikka", "KOT #2 preparing at T3: 1 Veg Crispy",
        "cancel KOT #3 new at T3: -1 Veg Crispy from #2"}},
      {"the older release sent a dish with a note, changed since",
       {order("A", "N2", {{"Paneer Tikka", 1}, {"Veg Crispy", 1}}), note("A", "Paneer Tikka", "less spicy")},
       {kot("A"), note("A", "Paneer Tikka", "no onion")},
       {},
       {"KOT #1 new at N2: 1 Paneer Tikka, 1 Veg Crispy"}},
      {"the older release merged a bill in and sent more",
       {order("A", "T3", {{"Paneer Tikka", 1}}), kot("A"), order("B", "T4", {{"Dal Tadka", 1}}), kot("B")},
       {merge("B", "A"), add("A", {{"Veg Crispy", 1}}), kot("A")},
       {},
       {"KOT #1 new at T3: 1 Paneer Tikka", "KOT #2 new at T3: 1 Dal Tadka", "KOT #3 new at T3: 1 Veg Crispy"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    exec(
        "DELETE FROM kot_takebacks; DELETE FROM kot_holdings; DELETE FROM kot_items; DELETE FROM kots; "
        "DELETE FROM order_items; DELETE FROM orders");
    auto locked = state().lock();
    Evening evening(locked.db());
    for (const auto& step : c.here) {
      const auto done = step(evening);
      ASSERT_TRUE(done) << done.error();
    }
    for (const auto& step : c.older) {
      const auto done = as_older_release(locked.db(), evening, step);
      ASSERT_TRUE(done) << done.error();
    }
    ASSERT_TRUE(core::migrate_db(locked.db()));
    const std::string reconciled = holdings(locked.db());
    for (const auto& step : c.after) {
      const auto done = step(evening);
      ASSERT_TRUE(done) << done.error();
    }
    EXPECT_EQ(kitchen(locked.db()), c.want);
    // Every start after finds them agreeing, and changes nothing.
    if (c.after.empty()) {
      const std::string recorded = testing_support::query_rows(locked.db(), "SELECT * FROM kot_takebacks ORDER BY id");
      ASSERT_TRUE(core::migrate_db(locked.db()));
      EXPECT_EQ(holdings(locked.db()), reconciled);
      EXPECT_EQ(testing_support::query_rows(locked.db(), "SELECT * FROM kot_takebacks ORDER BY id"), recorded);
    }
  }
}

}  // namespace
}  // namespace orders
