/*
 * Runs the table commands by name with JSON arguments and checks both the answer and the rows left
 * behind. A refusal is answered as text beginning "error: ", a successful save as "null". Each
 * test first calls `empty_floor` and then adds its own areas and tables.
 */
#include "menu/tables.h"

#include "menu/menu_test_support.h"

namespace menu {
namespace {

using Tables = testing::MenuDb;

// The area created first gets the higher sort, so ordering by the areas' sort would put A9 last
// instead of first. B2 is added before B1 to rule out insertion order, and "B1 later" shares B1's
// area and sort, which leaves the id to decide.
TEST_F(Tables, ListedByAreaIdThenSortThenIdNotByTheAreasSort) {
  empty_floor();
  const auto first = add_area("First", 9);
  const auto second = add_area("Second", 0);
  const auto b2 = add_table(second, "B2", 2);
  const auto b1 = add_table(second, "B1", 1);
  const auto b1_later = add_table(second, "B1 later", 1);
  const auto a9 = add_table(first, "A9", 9);
  EXPECT_EQ(call("list_tables"), fmt::format(R"([{{"id":{},"areaId":{},"name":"A9","seats":4,"sort":9}},)"
                                             R"({{"id":{},"areaId":{},"name":"B1","seats":4,"sort":1}},)"
                                             R"({{"id":{},"areaId":{},"name":"B1 later","seats":4,"sort":1}},)"
                                             R"({{"id":{},"areaId":{},"name":"B2","seats":4,"sort":2}}])",
                                             a9, first, b1, second, b1_later, second, b2, second));
}

TEST_F(Tables, SaveHoldsTheSeatsToTheirRuleAndTheAreaMustExist) {
  empty_floor();
  const auto area = add_area("Hall");
  // The seats are valid here, so the missing area is the only reason to refuse.
  EXPECT_EQ(call("save_table", R"({"table":{"areaId":999,"name":"X1","seats":4,"sort":0}})"),
            "error: FOREIGN KEY constraint failed");
  // Now the area exists and only the seats break their rule, -2 being below the range 0 to 9,999.
  EXPECT_EQ(call("save_table", fmt::format(R"({{"table":{{"areaId":{},"name":"T1","seats":-2,"sort":0}}}})", area)),
            "error: The table's seats must be a whole number from 0 to 9,999.");
  EXPECT_EQ(rows("SELECT COUNT(*) FROM dining_tables"), "0");

  EXPECT_EQ(call("save_table", fmt::format(R"({{"table":{{"areaId":{},"name":"T1","seats":2,"sort":0}}}})", area)),
            "null");
  // This is the only table, so the answer is a bare id that can be put straight into the JSON
  // below.
  const auto table = rows("SELECT id FROM dining_tables");
  EXPECT_EQ(rows("SELECT area_id, name, seats, sort FROM dining_tables"), fmt::format("{}|T1|2|0", area));
  // Moving it to an unknown area fails the same way and leaves it where it was.
  EXPECT_EQ(
      call("save_table", fmt::format(R"({{"table":{{"id":{},"areaId":999,"name":"T1","seats":4,"sort":0}}}})", table)),
      "error: FOREIGN KEY constraint failed");
  // The refused save also asked for 4 seats; the stored 2 shows that no column was changed.
  EXPECT_EQ(rows("SELECT area_id, name, seats, sort FROM dining_tables"), fmt::format("{}|T1|2|0", area));
  // An unknown id changes nothing.
  EXPECT_EQ(
      call("save_table", fmt::format(R"({{"table":{{"id":999,"areaId":{},"name":"T9","seats":4,"sort":0}}}})", area)),
      "null");
  EXPECT_EQ(rows("SELECT COUNT(*) FROM dining_tables"), "1");
}

}  // namespace
}  // namespace menu
