#include "menu/areas.h"

#include "menu/menu_test_support.h"

namespace menu {
namespace {

using Areas = testing::MenuDb;

TEST_F(Areas, OpenOrderBlocksDeleteAndClosedOrdersLoseTheirTable) {
  struct Case {
    const char* status;
    bool blocks;
  } cases[] = {
      {"running", true}, {"printed", true}, {"paid", false}, {"cancelled", false}, {"merged", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    const auto area = add_area("Terrace");
    const auto table = add_table(area, "R1");
    add_table(area, "R2");
    const auto order = add_order(c.status, table, 50000);
    const auto booking = insert(
        "INSERT INTO reservations (customer_name, table_id, reserved_for) VALUES ('Mehta', ?1, '2030-01-01 20:00')",
        table);
    const std::string where = fmt::format("WHERE area_id = {}", area);
    if (c.blocks) {
      EXPECT_EQ(call("delete_area", fmt::format(R"({{"id":{}}})", area)),
                "error: This area has running tables. Settle them first.");
      EXPECT_EQ(rows(fmt::format("SELECT COUNT(*) FROM dining_tables {}", where)), "2");
      EXPECT_EQ(rows(fmt::format("SELECT table_id FROM orders WHERE id = {}", order)), std::to_string(table));
      exec(fmt::format("UPDATE orders SET status = 'paid' WHERE id = {}", order));  // frees the next case
    } else {
      EXPECT_EQ(call("delete_area", fmt::format(R"({{"id":{}}})", area)), "null");
      EXPECT_EQ(rows(fmt::format("SELECT COUNT(*) FROM areas WHERE id = {}", area)), "0");
      EXPECT_EQ(rows(fmt::format("SELECT COUNT(*) FROM dining_tables {}", where)), "0");
      EXPECT_EQ(rows(fmt::format("SELECT status, table_id FROM orders WHERE id = {}", order)),
                std::string(c.status) + "|NULL");
      EXPECT_EQ(rows(fmt::format("SELECT table_id FROM reservations WHERE id = {}", booking)), "NULL");
    }
  }
  EXPECT_EQ(call("delete_area", R"({"id":999})"), "null");
}

TEST_F(Areas, ListedBySortThenIdWithMarkupDefaults) {
  empty_floor();
  EXPECT_EQ(call("save_area", R"({"area":{"name":"Roof","sort":2,"markupType":"percent","markupValue":12.5}})"),
            "null");
  EXPECT_EQ(call("save_area", R"({"area":{"name":"Hall","sort":1}})"), "null");
  EXPECT_EQ(call("save_area", R"({"area":{"id":null,"name":"Bar","sort":1,"markupValue":20,"tables":[]}})"), "null");
  const auto roof = std::stoll(rows("SELECT id FROM areas WHERE name = 'Roof'"));
  const std::string want =
      fmt::format(R"([{{"id":{},"name":"Hall","sort":1,"markupType":"flat","markupValue":0.0}},)"
                  R"({{"id":{},"name":"Bar","sort":1,"markupType":"flat","markupValue":20.0}},)"
                  R"({{"id":{},"name":"Roof","sort":2,"markupType":"percent","markupValue":12.5}}])",
                  roof + 1, roof + 2, roof);
  EXPECT_EQ(call("list_areas"), want);

  // Editing an area that is gone creates nothing.
  exec(fmt::format("DELETE FROM areas WHERE id = {}", roof));
  EXPECT_EQ(call("save_area", fmt::format(R"({{"area":{{"id":{},"name":"Roof","sort":0}}}})", roof)), "null");
  EXPECT_EQ(rows("SELECT COUNT(*) FROM areas"), "2");
  // An edit rewrites every value, names untrimmed and the markup type unchecked.
  EXPECT_EQ(
      call("save_area", fmt::format(R"({{"area":{{"id":{},"name":" Hall ","sort":7,"markupType":"odd"}}}})", roof + 1)),
      "null");
  EXPECT_EQ(rows(fmt::format("SELECT name, sort, markup_type, markup_value FROM areas WHERE id = {}", roof + 1)),
            " Hall |7|odd|0");
}

}  // namespace
}  // namespace menu
