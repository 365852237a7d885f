/*
 * Checks the live floor on a database cut down to one area and one table: a free table, several
 * open orders on one tile, unsent kitchen changes, the time window of a booking and the order of
 * the tables. Most cases read the JSON of the table_status command through tile(), which relies on
 * there being just one table. The last case adds more tables and therefore reads the records from
 * load_table_status.
 */
#include "menu/floor_status.h"

#include "menu/menu_test_support.h"

namespace menu {
namespace {

class FloorStatus : public testing::MenuDb {
 protected:
  // The base SetUp comes first because the helpers after it work on the fixture's database. Tables
  // that came with the fixture are removed, so that the answer holds a single tile.
  void SetUp() override {
    MenuDb::SetUp();
    empty_floor();
    area = add_area("Hall");
    table = add_table(area, "T1");
  }
  // The one row of the floor as JSON text.
  std::string tile() {
    auto answer = call("table_status");
    // Drops the brackets around the one-element array. A shorter answer is returned unchanged:
    // size() - 2 would wrap round below 2, and substr(1) throws on an empty string.
    return answer.size() >= 2 ? answer.substr(1, answer.size() - 2) : answer;
  }
  std::int64_t area = 0;
  std::int64_t table = 0;
};

TEST_F(FloorStatus, FreeTableHasNullsAndNoCount) {
  add_order("paid", table, 9900);
  add_order("cancelled", table, 100);
  add_order("merged", table, 100);
  add_order("running", std::nullopt, 500);  // a takeaway has no tile
  // With no open order to join, the total is null rather than 0, while the count is turned into a
  // plain 0.
  EXPECT_EQ(tile(), fmt::format(R"({{"id":{},"areaId":{},"name":"T1","seats":4,"orderId":null,"status":null,)"
                                R"("total":null,"startedAt":null,"pendingKot":false,"orderCount":0,)"
                                R"("reservation":null,"waiterName":null}})",
                                table, area));
}

TEST_F(FloorStatus, TwoOpenOrdersShowTheLowestIdAndSumTheTotals) {
  const auto waiter = insert("INSERT INTO users (name, pin_hash, role) VALUES ('Ravi', 'x', 'captain')");
  // The last argument is the order's id. Of the open orders 7 and 9 the lower one gives the status
  // and the start time, and the total is 52500 + 10000 = 62500. Order 8 is paid, so its 99999
  // stays out.
  add_order("printed", table, 52500, 7);
  add_order("running", table, 10000, 9);
  add_order("paid", table, 99999, 8);
  exec(fmt::format("UPDATE orders SET created_at = '2030-05-01 19:02:03', waiter_id = {} WHERE id = 7", waiter));
  add_line(7, "Dal", 2, 2);
  add_line(9, "Naan", 3, 1);  // only the second order has something unsent
  EXPECT_EQ(tile(), fmt::format(R"({{"id":{},"areaId":{},"name":"T1","seats":4,"orderId":7,"status":"printed",)"
                                R"("total":62500,"startedAt":"2030-05-01 19:02:03","pendingKot":true,"orderCount":2,)"
                                R"("reservation":null,"waiterName":"Ravi"}})",
                                table, area));

  // A waiter who is no longer on the staff list shows no name.
  exec(fmt::format("DELETE FROM users WHERE id = {}", waiter));
  // The waiter is joined from the left, so losing the user empties the name but keeps the tile.
  EXPECT_NE(tile().find(R"("waiterName":null)"), std::string::npos);
}

TEST_F(FloorStatus, AnyUnsentChangeOfAnOpenOrderSetsPendingKot) {
  struct Case {
    const char* name;
    // The two quantities only have to differ, in either direction: 3 against 2 means more to cook,
    // and 1 against 2 means the kitchen must be told to make less. A test for "greater than" would
    // miss the second.
    std::int64_t qty, kot_qty;
    const char* status;
    bool pending;
  } cases[] = {
      {"all sent", 2, 2, "running", false},
      {"added", 3, 2, "running", true},
      {"reduced below what the kitchen has", 1, 2, "running", true},
      {"cancelled to zero", 0, 2, "printed", true},
      {"unsent on a paid order", 3, 0, "paid", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears the previous case's order. Otherwise the open one cancelled to zero would still mark
    // the table in the last case, which expects false.
    exec("DELETE FROM orders");
    const auto order = add_order(c.status, table);
    add_line(order, "Dal", c.qty, c.kot_qty);
    EXPECT_NE(tile().find(fmt::format(R"("pendingKot":{})", c.pending)), std::string::npos) << tile();
  }
}

TEST_F(FloorStatus, BookingShowsFromTodayUntilAnHourPastByWholeMinutes) {
  // Every time is computed by SQLite from its own clock, and the expected
  // answer too, so the case holds at any hour, midnight included.
  struct Case {
    const char* name;
    // Put into the INSERT without quotes, so SQLite evaluates it as an expression; the status is
    // quoted there as plain text.
    const char* reserved_for;  // SQL expression
    const char* status;
    // Needed because the window also ends at midnight. At 14:30 a booking for 13:30 shows, but at
    // 00:30 the one from an hour ago is for 23:30 yesterday, so it must not show.
    const char* shown;  // SQL expression: whether the booking must show
  } cases[] = {
      {"exactly an hour ago, to the minute", "strftime('%Y-%m-%d %H:%M', 'now', 'localtime', '-60 minutes')", "booked",
       "date('now', 'localtime', '-60 minutes') = date('now', 'localtime')"},
      {"61 minutes ago", "strftime('%Y-%m-%d %H:%M', 'now', 'localtime', '-61 minutes')", "booked", "0"},
      {"late tonight", "date('now', 'localtime') || ' 23:59'", "booked", "1"},
      {"late tonight but seated", "date('now', 'localtime') || ' 23:59'", "seated", "0"},
      {"tomorrow at midnight", "date('now', 'localtime', '+1 day') || ' 00:00'", "booked", "0"},
      {"yesterday, late", "date('now', 'localtime', '-1 day') || ' 23:59'", "booked", "0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A minute that turns between writing and reading would move the window:
    // try again until both fall in the same minute.
    for (int attempt = 0; attempt < 3; ++attempt) {
      const std::string minute = rows("SELECT strftime('%Y-%m-%d %H:%M', 'now', 'localtime')");
      exec("DELETE FROM reservations");
      exec(
          fmt::format("INSERT INTO reservations (customer_name, table_id, reserved_for, status) "
                      "VALUES ('Mehta', {}, {}, '{}')",
                      table, c.reserved_for, c.status));
      const bool shown = rows(fmt::format("SELECT {}", c.shown)) == "1";
      // The expected time is cut from the stored row: five characters from position 12 turn
      // "2030-05-01 13:30" into "13:30".
      const std::string want =
          shown ? "\"reservation\":\"Mehta " + rows("SELECT substr(reserved_for, 12, 5) FROM reservations") + "\""
                : std::string("\"reservation\":null");
      const std::string got = tile();
      // Drops an attempt during which the minute changed, before anything is expected of it.
      if (minute != rows("SELECT strftime('%Y-%m-%d %H:%M', 'now', 'localtime')")) continue;
      EXPECT_NE(got.find(want), std::string::npos) << got;
      break;
    }
  }
}

TEST_F(FloorStatus, EarliestBookingOfTheDayWins) {
  // Both times are inside the window at any hour of the day, so only their order decides. "Late"
  // is inserted first, so a choice by id would pick the wrong one. The status is left to the
  // column's default, which has to be "booked" for either to show.
  exec(
      fmt::format("INSERT INTO reservations (customer_name, table_id, reserved_for) VALUES "
                  "('Late', {0}, date('now', 'localtime') || ' 23:59'), "
                  "('Early', {0}, date('now', 'localtime') || ' 23:58')",
                  table));
  EXPECT_NE(tile().find(R"("reservation":"Early 23:58")"), std::string::npos) << tile();
}

TEST_F(FloorStatus, TablesComeByAreaIdThenSortNotByTheAreasSort) {
  // Garden has the higher area id but a sort of -5, so ordering by the areas' sort would put G1
  // first. Within Hall, T0 was added last but comes before T1 by its sort of -1.
  const auto later_area = add_area("Garden", -5);
  const auto g = add_table(later_area, "G1", 0);
  const auto t0 = add_table(area, "T0", -1);
  // load_table_status expects its caller to hold the database lock, so this must stay in scope
  // until the read is done.
  auto locked = state().lock();
  auto status = load_table_status(locked.db());
  // Stops the test here on an error, because the loop below dereferences the result.
  ASSERT_TRUE(status) << status.error();
  std::vector<std::int64_t> ids;
  for (const auto& row : *status) ids.push_back(row.id);
  EXPECT_EQ(ids, (std::vector<std::int64_t>{t0, table, g}));
}

}  // namespace
}  // namespace menu
