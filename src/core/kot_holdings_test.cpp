// The start's reconcile finds the order line each dish of a ticket was sent
// for by what was ordered: the dish, its size and its add-ons. A note can be
// changed after the ticket went (saving allows it, and no ticket follows), so
// a ticket's note only tells apart lines of the same dish.

#include "core/kot_holdings.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "core/db.h"
#include "core/migrate.h"
#include "migrated_db.h"
#include "query_value.h"
#include "temp_dir.h"

namespace core {
namespace {

// Table N2's bill 1, and bill 2 split off it; the tickets as sent, an hour
// ago, each case's lines and ticket lines its own.
constexpr std::string_view kBills = R"sql(
INSERT INTO categories (id, name) VALUES (70, 'Starters');
INSERT INTO items (id, category_id, name, price) VALUES (700, 70, 'Paneer Tikka', 26000);
INSERT INTO orders (id, order_type, table_id, status, created_at) VALUES
  (1, 'dine_in', 1, 'running', datetime('now','localtime','-2 hours')),
  (2, 'dine_in', 2, 'running', datetime('now','localtime','-1 hours'));
UPDATE orders SET split_from = 1 WHERE id = 2;
INSERT INTO kots (id, order_id, kot_no, created_at, status) VALUES
  (1, 1, 12, datetime('now','localtime','-90 minutes'), 'new'),
  (2, 1, 13, datetime('now','localtime','-80 minutes'), 'preparing'),
  (3, 1, 14, datetime('now','localtime','-70 minutes'), 'new');
)sql";

TEST(KotHoldingsReconcile, ADishIsFoundByWhatWasOrderedNotByItsNote) {
  struct Case {
    const char* what;
    std::string_view lines;    // order_items (id, order_id, name, qty, kot_qty, note, addons) as they are now
    std::string_view tickets;  // kot_items (id, kot_id, name, qty, note) as sent
    std::string_view want;     // kot_item|order_item|qty
  };
  const Case cases[] = {
      {"the note changed after the ticket",
       "(11, 1, 'Paneer Tikka', 1, 1, 'no onion', '[]'), (12, 1, 'Veg Crispy', 1, 1, '', '[]')",
       "(101, 1, 'Paneer Tikka', 1, 'less spicy'), (102, 1, 'Veg Crispy', 1, '')", "101|11|1\n102|12|1"},
      {"the note cleared", "(11, 1, 'Paneer Tikka', 2, 2, '', '[]')", "(101, 1, 'Paneer Tikka', 2, 'less spicy')",
       "101|11|2"},
      {"the note changed, the add-ons kept",
       "(11, 1, 'Paneer Tikka', 1, 1, 'no onion', '[{\"name\":\"Extra Cheese\",\"price\":3000}]')",
       "(101, 1, 'Paneer Tikka', 1, 'less spicy +Extra Cheese')", "101|11|1"},
      {"an add-on chosen after the ticket",
       "(11, 1, 'Butter Naan', 2, 2, '', '[{\"name\":\"Garlic\",\"price\":1000}]')", "(101, 1, 'Butter Naan', 2, '')",
       "101|11|2"},
      {"two lines of one dish, one note changed",
       "(11, 1, 'Paneer Tikka', 1, 1, 'no onion', '[]'), (12, 1, 'Paneer Tikka', 1, 1, 'extra spicy', '[]')",
       "(101, 1, 'Paneer Tikka', 1, 'less spicy'), (102, 1, 'Paneer Tikka', 1, 'extra spicy')", "101|11|1\n102|12|1"},
      // The plain naan stayed on bill 1, the garlic one went to bill 2; both
      // were given a note since. The add-ons tell them apart.
      {"two lines of one dish split apart, both notes changed",
       "(12, 1, 'Butter Naan', 1, 1, 'crispy', '[]'), "
       "(21, 2, 'Butter Naan', 1, 1, 'crispy', '[{\"name\":\"Garlic\",\"price\":1000}]')",
       "(101, 1, 'Butter Naan', 1, '+Garlic'), (102, 1, 'Butter Naan', 1, '')", "101|21|1\n102|12|1"},
      // Sent on KOT #12 and #13, the note changed, one taken back on #14:
      // the take-back ended the holding on #12, which the kitchen had not
      // started, as a take-back does.
      {"the note changed between a ticket and its take-back", "(11, 1, 'Paneer Tikka', 1, 1, 'no onion', '[]')",
       "(101, 1, 'Paneer Tikka', 1, 'less spicy'), (201, 2, 'Paneer Tikka', 1, 'less spicy'), "
       "(301, 3, 'Paneer Tikka', -1, 'no onion')",
       "201|11|1"},
      {"the dish renamed in the menu since", "(11, 1, 'Paneer Tikka', 1, 1, '', '[]')",
       "(101, 1, 'Paneer Tikka', 1, ''); UPDATE items SET name = 'Paneer Tikka (6 pcs)' WHERE id = 700", "101|11|1"},
      {"another dish with the ticket's note is not it", "(11, 1, 'Dal Tadka', 1, 1, 'less spicy', '[]')",
       "(101, 1, 'Paneer Tikka', 1, 'less spicy')", ""},
      {"the same dish in another size is not it", "(11, 1, 'Dal Tadka', 1, 1, '', '[]')",
       "(101, 1, 'Dal Tadka (Half)', 1, '')", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing_support::TempDir dir;
    auto conn = testing_support::open_migrated_db(dir / "lumvaro.db");
    // The file as a release from before the holdings left it.
    const std::string file = std::string(kBills) +
                             "INSERT INTO order_items (id, order_id, name, qty, kot_qty, note, addons, item_id, price, "
                             "tax_rate) SELECT column1, column2, column3, column4, column5, column6, column7, "
                             "CASE column3 WHEN 'Paneer Tikka' THEN 700 END, 26000, 5 FROM (VALUES " +
                             std::string(c.lines) + "); INSERT INTO kot_items (id, kot_id, name, qty, note) VALUES " +
                             std::string(c.tickets) + "; DROP TABLE kot_holdings;";
    const auto laid = conn.exec(file);
    ASSERT_TRUE(laid) << laid.error().text;

    ASSERT_TRUE(migrate_db(conn));
    EXPECT_EQ(
        testing_support::query_rows(conn, "SELECT kot_item_id, order_item_id, qty FROM kot_holdings ORDER BY 1, 2"),
        c.want);
    // The next start finds them agreeing.
    const std::string held = testing_support::query_rows(conn, "SELECT * FROM kot_holdings ORDER BY id");
    ASSERT_TRUE(migrate_db(conn));
    EXPECT_EQ(testing_support::query_rows(conn, "SELECT * FROM kot_holdings ORDER BY id"), held);
  }
}

}  // namespace
}  // namespace core
