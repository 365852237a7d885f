/*
 * Drives the area and table commands through the MenuDb fixture and reads the rows back with SQL,
 * while area_price is called directly. One test pairs both delete commands with five order
 * statuses to see what blocks a delete and what a delete leaves behind. Another runs a table of
 * markups, then two prices that must overflow. The last saves, lists and edits areas in one
 * sequence, so its later steps rely on the ids and rows made by the earlier ones.
 */
#include "menu/areas.h"

#include <limits>
#include <string_view>
#include <utility>

#include "menu/menu_test_support.h"

namespace menu {
namespace {

using Areas = testing::MenuDb;

// A table, or an area with all its tables, goes only once no order on it is
// open; closed orders and bookings keep their rows and lose the table.
TEST_F(Areas, AnOpenOrderBlocksDeletingItsTableOrAreaAndClosedOrdersLoseTheirTable) {
  struct Place {
    const char* command;
    const char* refusal;
  } places[] = {
      {"delete_area", "error: This area has running tables. Settle them first."},
      {"delete_table", "error: This table has a running order. Settle it first."},
  };
  // Only running and printed count as open; paid, cancelled and merged orders let the delete
  // through.
  struct Case {
    const char* status;
    bool blocks;
  } cases[] = {
      {"running", true}, {"printed", true}, {"paid", false}, {"cancelled", false}, {"merged", false},
  };
  for (const auto& place : places) {
    const bool whole_area = std::string_view(place.command) == "delete_area";
    for (const auto& c : cases) {
      SCOPED_TRACE(fmt::format("{} with a {} order", place.command, c.status));
      // Each round builds its own area, tables, order and booking, so rows left by a refused
      // delete cannot affect the next round.
      const auto area = add_area("Terrace");
      const auto table = add_table(area, "R1");
      // A second, empty table shows how far a delete reaches: it must survive delete_table and go
      // with delete_area.
      add_table(area, "R2");
      const auto order = add_order(c.status, table, 50000);
      const auto booking = insert(
          "INSERT INTO reservations (customer_name, table_id, reserved_for) VALUES ('Mehta', ?1, '2030-01-01 20:00')",
          table);
      const auto tables_in_area = fmt::format("SELECT COUNT(*) FROM dining_tables WHERE area_id = {}", area);
      // Both commands take an argument called id, but it is the area's id for one and the table's
      // for the other.
      const auto args = fmt::format(R"({{"id":{}}})", whole_area ? area : table);
      if (c.blocks) {
        EXPECT_EQ(call(place.command, args), place.refusal);
        // After a refusal both tables are still there and the order still points at its table.
        EXPECT_EQ(rows(tables_in_area), "2");
        EXPECT_EQ(rows(fmt::format("SELECT table_id FROM orders WHERE id = {}", order)), std::to_string(table));
      } else {
        EXPECT_EQ(call(place.command, args), "null");
        EXPECT_EQ(rows(fmt::format("SELECT COUNT(*) FROM areas WHERE id = {}", area)), whole_area ? "0" : "1");
        // Deleting the area takes R1 and R2, leaving 0; deleting R1 alone leaves R2, so 1.
        EXPECT_EQ(rows(tables_in_area), whole_area ? "0" : "1");
        // The order keeps its status and loses only its table, which reads back as NULL.
        EXPECT_EQ(rows(fmt::format("SELECT status, table_id FROM orders WHERE id = {}", order)),
                  std::string(c.status) + "|NULL");
        EXPECT_EQ(rows(fmt::format("SELECT table_id FROM reservations WHERE id = {}", booking)), "NULL");
      }
    }
  }
  // An unknown id has no open orders to count and no row to delete, so the command succeeds.
  EXPECT_EQ(call("delete_area", R"({"id":999})"), "null");
}

// The counter, the captain app and the network order route must charge a
// table the same price to the paisa.
TEST(AreaPrice, MarksUpAsThePagesDo) {
  struct Case {
    const char* type;
    double value;
    std::int64_t price;
    std::int64_t want;
  };
  // Flat values are rupees and prices are paise: 20 adds 2000 to 26000. A negative value lowers
  // the price, so -10 percent gives 23400. The NaN and infinity rows expect the price back
  // unchanged.
  const Case cases[] = {
      {"flat", 0, 26000, 26000},
      {"flat", 20, 26000, 28000},
      {"flat", 0.125, 26000, 26013},  // 12.5 paise: halves away from zero
      {"flat", -0.125, 26000, 25987},
      {"percent", 10, 26000, 28600},
      {"percent", 12.5, 333, 375},  // 374.625
      {"percent", 50, 1, 2},        // 1.5
      {"percent", -10, 26000, 23400},
      {"percent", 0, 26000, 26000},
      {"Percent", 10, 26000, 27000},  // only "percent" is a share; any other type is rupees
      {"percent", std::numeric_limits<double>::quiet_NaN(), 26000, 26000},
      {"flat", std::numeric_limits<double>::infinity(), 26000, 26000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(fmt::format("{} {} on {}", c.type, c.value, c.price));
    Area area;
    area.markup_type = c.type;
    area.markup_value = c.value;
    const auto price = area_price(c.price, area);
    ASSERT_TRUE(price) << price.error();
    EXPECT_EQ(*price, c.want);
  }
  for (const auto& [type, value] : {std::pair{"percent", 100.0}, std::pair{"flat", 1e17}}) {
    Area area;
    area.markup_type = type;
    area.markup_value = value;
    // The price is 2^62. Adding 100 percent doubles it to 2^63, the first value that does not fit,
    // and 1e17 rupees is 1e19 paise, beyond the limit before anything is added.
    const auto price = area_price(std::numeric_limits<std::int64_t>::max() / 2 + 1, area);
    ASSERT_FALSE(price) << *price;
    EXPECT_EQ(price.error().text, "The number is too large.");
  }
}

TEST_F(Areas, ListedBySortThenIdWithMarkupDefaults) {
  // The whole list is compared below, so no other area may be present.
  empty_floor();
  EXPECT_EQ(call("save_area", R"({"area":{"name":"Roof","sort":2,"markupType":"percent","markupValue":12.5}})"),
            "null");
  // With no markup fields given, the area must come back as flat with 0.0.
  EXPECT_EQ(call("save_area", R"({"area":{"name":"Hall","sort":1}})"), "null");
  // A null id inserts just as a missing one does, and the extra tables key is ignored.
  EXPECT_EQ(call("save_area", R"({"area":{"id":null,"name":"Bar","sort":1,"markupValue":20,"tables":[]}})"), "null");
  const auto roof = std::stoll(rows("SELECT id FROM areas WHERE name = 'Roof'"));
  // Hall and Bar share sort 1, so the lower id puts Hall first. Roof was saved first but has sort
  // 2 and comes last. The expected ids rely on the three inserts getting consecutive numbers.
  const std::string want =
      fmt::format(R"([{{"id":{},"name":"Hall","sort":1,"markupType":"flat","markupValue":0.0}},)"
                  R"({{"id":{},"name":"Bar","sort":1,"markupType":"flat","markupValue":20.0}},)"
                  R"({{"id":{},"name":"Roof","sort":2,"markupType":"percent","markupValue":12.5}}])",
                  roof + 1, roof + 2, roof);
  EXPECT_EQ(call("list_areas"), want);

  // Editing an area that is gone creates nothing.
  exec(fmt::format("DELETE FROM areas WHERE id = {}", roof));
  EXPECT_EQ(call("save_area", fmt::format(R"({{"area":{{"id":{},"name":"Roof","sort":0}}}})", roof)), "null");
  // Hall and Bar remain; an update with Roof's old id must not bring it back.
  EXPECT_EQ(rows("SELECT COUNT(*) FROM areas"), "2");
  // An edit rewrites every value, names untrimmed; a markup type the bill
  // does not know is refused.
  EXPECT_EQ(
      call("save_area", fmt::format(R"({{"area":{{"id":{},"name":" Hall ","sort":7,"markupType":"odd"}}}})", roof + 1)),
      "error: The area's markup type must be flat or percent.");
  EXPECT_EQ(call("save_area",
                 fmt::format(R"({{"area":{{"id":{},"name":" Hall ","sort":7,"markupType":"percent"}}}})", roof + 1)),
            "null");
  // The edit left out markupValue, so the stored value is the default 0, and the spaces around the
  // name are kept.
  EXPECT_EQ(rows(fmt::format("SELECT name, sort, markup_type, markup_value FROM areas WHERE id = {}", roof + 1)),
            " Hall |7|percent|0");
}

}  // namespace
}  // namespace menu
