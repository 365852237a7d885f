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

// Table G3's bill, as a release from before the record of take-backs left
// it: KOT #11 to #15 sent in the last hour and a half (#13 being made), #5
// a day and more ago; each case's lines and ticket lines its own.
constexpr std::string_view kG3 = R"sql(
INSERT INTO orders (id, order_type, table_id, status, created_at) VALUES
  (1, 'dine_in', 3, 'running', datetime('now','localtime','-31 hours'));
INSERT INTO kots (id, order_id, kot_no, created_at, status) VALUES
  (1, 1, 11, datetime('now','localtime','-90 minutes'), 'new'),
  (2, 1, 12, datetime('now','localtime','-80 minutes'), 'new'),
  (3, 1, 13, datetime('now','localtime','-70 minutes'), 'preparing'),
  (4, 1, 14, datetime('now','localtime','-60 minutes'), 'new'),
  (5, 1, 15, datetime('now','localtime','-50 minutes'), 'new'),
  (6, 1, 5, datetime('now','localtime','-30 hours'), 'new');
)sql";

// A take-back the older release wrote kept no record of the tickets its
// dishes came off; the start records it as this program records one, so the
// kitchen's notice names those tickets, and as already dealt with on paper
// unless it still waits to print. It adds rows and rewrites none, and the
// next start adds nothing.
TEST(KotHoldingsReconcile, ATakeBackFromBeforeTheRecordIsRecordedOffTheTicketsItCameOff) {
  struct Case {
    const char* what;
    bool first_open;             // the file has neither holdings nor the record yet
    std::string_view sql;        // the bill's lines and tickets, and what this program kept, if it ran before
    std::string_view takebacks;  // kot_item|from|qty|printed_with_source
    std::string_view held;       // kot_item|order_item|qty
  };
  const Case cases[] = {
      {"3 Paneer Tikka on #11, lowered to 1 on #12", true,
       "INSERT INTO order_items (id, order_id, name, price, tax_rate, qty, kot_qty) VALUES "
       "(11, 1, 'Paneer Tikka', 26000, 5, 1, 1); "
       "INSERT INTO kot_items (id, kot_id, name, qty) VALUES (101, 1, 'Paneer Tikka', 3), (201, 2, 'Paneer Tikka', -2)",
       "201|101|2|1", "101|11|1"},
      {"3 taken back off #11 and #13: the ticket not started first", true,
       "INSERT INTO order_items (id, order_id, name, price, tax_rate, qty, kot_qty) VALUES "
       "(11, 1, 'Paneer Tikka', 26000, 5, 1, 1); "
       "INSERT INTO kot_items (id, kot_id, name, qty) VALUES (101, 1, 'Paneer Tikka', 2), (301, 3, 'Paneer Tikka', 2), "
       "(401, 4, 'Paneer Tikka', -3)",
       "401|101|2|1\n401|301|1|1", "301|11|1"},
      {"taken back off a ticket more than a day old: off none the program knows", true,
       "INSERT INTO order_items (id, order_id, name, price, tax_rate, qty, kot_qty) VALUES "
       "(11, 1, 'Paneer Tikka', 26000, 5, 1, 1); "
       "INSERT INTO kot_items (id, kot_id, name, qty) VALUES (601, 6, 'Paneer Tikka', 2), (201, 2, 'Paneer Tikka', -1)",
       "201|NULL|1|1", ""},
      {"the bill cancelled: its own ticket takes back what #11 sent", true,
       "UPDATE orders SET status = 'cancelled' WHERE id = 1; UPDATE kots SET cancels_order = 1 WHERE id = 2; "
       "INSERT INTO order_items (id, order_id, name, price, tax_rate, qty, kot_qty) VALUES "
       "(11, 1, 'Paneer Tikka', 26000, 5, 2, 0); "
       "INSERT INTO kot_items (id, kot_id, name, qty) VALUES (101, 1, 'Paneer Tikka', 2), (201, 2, 'Paneer Tikka', -2)",
       "201|101|2|1", ""},
      // The slip failed to print, and still waits in the alerts: it is not
      // dealt with on paper, and prints as a take-back of this program's.
      {"#12 waiting in the failed prints", true,
       "INSERT INTO order_items (id, order_id, name, price, tax_rate, qty, kot_qty) VALUES "
       "(11, 1, 'Paneer Tikka', 26000, 5, 1, 1); "
       "INSERT INTO kot_items (id, kot_id, name, qty) VALUES (101, 1, 'Paneer Tikka', 3), (201, 2, 'Paneer Tikka', "
       "-2); "
       "INSERT INTO unprinted_jobs (kot_id) VALUES (2)",
       "201|101|2|0", "101|11|1"},
      // This program held the 3 it sent; the older release then took 2 back.
      {"the older release run on the file after this program", false,
       "INSERT INTO order_items (id, order_id, name, price, tax_rate, qty, kot_qty) VALUES "
       "(11, 1, 'Paneer Tikka', 26000, 5, 1, 1); "
       "INSERT INTO kot_items (id, kot_id, name, qty) VALUES (101, 1, 'Paneer Tikka', 3), (201, 2, 'Paneer Tikka', "
       "-2); "
       "INSERT INTO kot_holdings (kot_item_id, order_item_id, qty) VALUES (101, 11, 3)",
       "201|101|2|1", "101|11|1"},
      // This program took one back off #13 while it was new, as the newest
      // ticket not started; the kitchen has started it since. The older
      // release took the other back: off #11, the only one still held,
      // whatever #13's state says now.
      {"beside a take-back this program recorded", false,
       "INSERT INTO order_items (id, order_id, name, price, tax_rate, qty, kot_qty) VALUES "
       "(11, 1, 'Paneer Tikka', 26000, 5, 0, 0); "
       "INSERT INTO kot_items (id, kot_id, name, qty) VALUES (101, 1, 'Paneer Tikka', 1), (301, 3, 'Paneer Tikka', 1), "
       "(401, 4, 'Paneer Tikka', -1), (501, 5, 'Paneer Tikka', -1); "
       "INSERT INTO kot_holdings (kot_item_id, order_item_id, qty) VALUES (101, 11, 1); "
       "INSERT INTO kot_takebacks (kot_item_id, from_kot_item_id, qty) VALUES (401, 301, 1)",
       "401|301|1|0\n501|101|1|1", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing_support::TempDir dir;
    auto conn = testing_support::open_migrated_db(dir / "lumvaro.db");
    const std::string file = std::string(kG3) + std::string(c.sql) + ";" +
                             (c.first_open ? "DROP TABLE kot_holdings; DROP TABLE kot_takebacks;" : "");
    const auto laid = conn.exec(file);
    ASSERT_TRUE(laid) << laid.error().text;
    const std::string lines = testing_support::query_rows(conn, "SELECT * FROM order_items ORDER BY id");
    const std::string tickets = testing_support::query_rows(conn, "SELECT * FROM kot_items ORDER BY id");
    const std::string kots = testing_support::query_rows(conn, "SELECT * FROM kots ORDER BY id");

    ASSERT_TRUE(migrate_db(conn));
    constexpr std::string_view kTakebacks =
        "SELECT kot_item_id, from_kot_item_id, qty, printed_with_source FROM kot_takebacks ORDER BY 1, 2";
    EXPECT_EQ(testing_support::query_rows(conn, kTakebacks), c.takebacks);
    EXPECT_EQ(
        testing_support::query_rows(conn, "SELECT kot_item_id, order_item_id, qty FROM kot_holdings ORDER BY 1, 2"),
        c.held);
    EXPECT_EQ(testing_support::query_rows(conn, "SELECT * FROM order_items ORDER BY id"), lines);
    EXPECT_EQ(testing_support::query_rows(conn, "SELECT * FROM kot_items ORDER BY id"), tickets);
    EXPECT_EQ(testing_support::query_rows(conn, "SELECT * FROM kots ORDER BY id"), kots);

    // The next start finds them agreeing.
    const std::string recorded = testing_support::query_rows(conn, "SELECT * FROM kot_takebacks ORDER BY id");
    const std::string held = testing_support::query_rows(conn, "SELECT * FROM kot_holdings ORDER BY id");
    ASSERT_TRUE(migrate_db(conn));
    EXPECT_EQ(testing_support::query_rows(conn, "SELECT * FROM kot_takebacks ORDER BY id"), recorded);
    EXPECT_EQ(testing_support::query_rows(conn, "SELECT * FROM kot_holdings ORDER BY id"), held);
  }
}

}  // namespace
}  // namespace core
