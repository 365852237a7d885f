// The upgrade that first keeps who holds each sent dish: the tickets the
// kitchen list could still show get holdings, from the lines that read as
// they do, their take-backs a record of what they took off, and nothing else
// is touched.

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

std::string rows(db::Connection& conn, std::string_view sql) { return testing_support::query_rows(conn, sql); }

// An evening as the release before left it: T1's bill sent its dishes on
// KOT 1, two hours ago (one Paneer Tikka split off since to bill 2, one of
// two Veg Crispy "less oil" split off to bill 3, which was merged into bill
// 4), a Lassi no line holds, and KOT 3 of a Paneer Tikka every line's sent
// quantity is already taken for. KOT 2, thirty hours old, is done with; KOT
// 4, as old, is waiting in the failed prints. The cancelled bill 6's own
// ticket takes its dishes back.
constexpr std::string_view kEvening = R"sql(
INSERT INTO orders (id, order_type, table_id, status, created_at) VALUES
  (1, 'dine_in', 1, 'running', datetime('now','localtime','-31 hours')),
  (2, 'dine_in', 1, 'running', datetime('now','localtime','-1 hours')),
  (3, 'dine_in', 1, 'merged', datetime('now','localtime','-1 hours')),
  (4, 'dine_in', 2, 'running', datetime('now','localtime','-3 hours')),
  (5, 'takeaway', NULL, 'running', datetime('now','localtime','-31 hours')),
  (6, 'dine_in', 3, 'cancelled', datetime('now','localtime','-1 hours'));
UPDATE orders SET split_from = 1 WHERE id IN (2, 3);
UPDATE orders SET cancel_reason = 'Merged into #4' WHERE id = 3;
INSERT INTO order_items (id, order_id, name, price, tax_rate, qty, kot_qty, note, variant_name, addons) VALUES
  (11, 1, 'Paneer Tikka', 26000, 5, 1, 1, '', '', '[]'),
  (12, 1, 'Veg Crispy', 24000, 5, 1, 1, 'less oil', '', '[]'),
  (13, 1, 'Dal Tadka', 20000, 5, 1, 1, '', 'Half', '[]'),
  (14, 1, 'Butter Naan', 6000, 5, 2, 2, '', '', '[{"name":"Garlic","price":1000}]'),
  (21, 2, 'Paneer Tikka', 26000, 5, 1, 1, '', '', '[]'),
  (41, 4, 'Veg Crispy', 24000, 5, 1, 1, 'less oil', '', '[]'),
  (42, 4, 'Veg Crispy', 24000, 5, 1, 1, '', '', '[]'),
  (51, 5, 'Dal Tadka', 20000, 5, 1, 1, '', '', '[]'),
  (61, 6, 'Jeera Rice', 16000, 5, 1, 0, '', '', '[]');
INSERT INTO kots (id, order_id, kot_no, created_at, status, cancels_order) VALUES
  (1, 1, 1, datetime('now','localtime','-2 hours'), 'served', 0),
  (2, 1, 2, datetime('now','localtime','-30 hours'), 'new', 0),
  (3, 1, 3, datetime('now','localtime','-90 minutes'), 'new', 0),
  (4, 5, 4, datetime('now','localtime','-30 hours'), 'new', 0),
  (5, 6, 5, datetime('now','localtime','-1 hours'), 'new', 1);
INSERT INTO kot_items (id, kot_id, name, qty, note) VALUES
  (101, 1, 'Paneer Tikka', 2, ''),
  (102, 1, 'Veg Crispy', 2, 'less oil'),
  (103, 1, 'Dal Tadka (Half)', 1, ''),
  (104, 1, 'Butter Naan', 2, '+Garlic'),
  (105, 1, 'Sweet Lassi', 1, ''),
  (201, 2, 'Butter Naan', 1, '+Garlic'),
  (301, 3, 'Paneer Tikka', 1, ''),
  (401, 4, 'Dal Tadka', 1, ''),
  (501, 5, 'Jeera Rice', -1, '');
INSERT INTO unprinted_jobs (kot_id) VALUES (4);
)sql";

TEST(KotHoldingsUpgrade, TheTicketsTheKitchenCouldStillShowAreHeld) {
  testing_support::TempDir dir;
  auto conn = testing_support::open_migrated_db(dir / "lumvaro.db");
  // The file as the release before left it: no holdings, no record of what
  // a take-back ended, and this evening.
  ASSERT_TRUE(conn.exec("DROP TABLE kot_holdings; DROP TABLE kot_takebacks;"));
  ASSERT_TRUE(conn.exec(kEvening));
  const std::string lines_before = rows(conn, "SELECT * FROM order_items ORDER BY id");
  const std::string kots_before = rows(conn, "SELECT * FROM kot_items ORDER BY id");

  ASSERT_TRUE(migrate_db(conn));
  constexpr std::string_view kHeld = "SELECT kot_item_id, order_item_id, qty FROM kot_holdings ORDER BY 1, 2";
  EXPECT_EQ(rows(conn, kHeld),
            "101|11|1\n"  // the Paneer Tikka the first bill kept
            "101|21|1\n"  // and the one split off
            "102|12|1\n"
            "102|41|1\n"  // split off, then merged into bill 4
            "103|13|1\n"
            "104|14|2\n"
            "401|51|1");
  // The cancel's own ticket, written before the record of take-backs, took
  // its Jeera Rice off no ticket the program knows: recorded so, it is shown
  // as it was sent, and as already dealt with on paper.
  EXPECT_EQ(rows(conn, "SELECT kot_item_id, from_kot_item_id, qty, printed_with_source FROM kot_takebacks"),
            "501|NULL|1|1");
  // Nothing was rewritten.
  EXPECT_EQ(rows(conn, "SELECT * FROM order_items ORDER BY id"), lines_before);
  EXPECT_EQ(rows(conn, "SELECT * FROM kot_items ORDER BY id"), kots_before);

  // Every start after finds them agreeing with what the lines sent, and
  // changes nothing.
  const std::string held = rows(conn, "SELECT * FROM kot_holdings ORDER BY id");
  const std::string recorded = rows(conn, "SELECT * FROM kot_takebacks ORDER BY id");
  ASSERT_TRUE(migrate_db(conn));
  EXPECT_EQ(rows(conn, "SELECT * FROM kot_holdings ORDER BY id"), held);
  EXPECT_EQ(rows(conn, "SELECT * FROM kot_takebacks ORDER BY id"), recorded);
}

// The upgrade that first keeps what reached the kitchen's paper: the
// release before printed every KOT as sent unless it failed or waited for a
// window, so the tickets' lines that wait for neither are on paper as sent,
// however old; a line waiting in the failed prints, or its ticket for a
// window, is not. No other row changes.
TEST(KotPaperUpgrade, TheTicketsThatWaitForNothingAreOnPaperAsSent) {
  testing_support::TempDir dir;
  auto conn = testing_support::open_migrated_db(dir / "lumvaro.db");
  ASSERT_TRUE(conn.exec("DROP TABLE kot_paper;"));
  ASSERT_TRUE(conn.exec(kEvening));
  // KOT 1's second line failed at the bill printer; KOT 3 waits for a window.
  ASSERT_TRUE(
      conn.exec("UPDATE unprinted_jobs SET lines = '[1]' WHERE kot_id = 4; "
                "INSERT INTO unprinted_jobs (kot_id, lines) VALUES (1, '[1]'); "
                "INSERT INTO phone_kot_prints (kot_id) VALUES (3);"));
  const std::string kots_before = rows(conn, "SELECT * FROM kot_items ORDER BY id");

  ASSERT_TRUE(migrate_db(conn));
  EXPECT_EQ(rows(conn, "SELECT kot_item_id, qty, printing_qty FROM kot_paper ORDER BY 1"),
            "101|2|NULL\n"
            "103|1|NULL\n"
            "104|2|NULL\n"
            "105|1|NULL\n"
            "201|1|NULL\n"
            "401|1|NULL\n"
            "501|-1|NULL");
  EXPECT_EQ(rows(conn, "SELECT * FROM kot_items ORDER BY id"), kots_before);
  // Once made, the record is the program's own: a second start adds nothing.
  ASSERT_TRUE(conn.exec("DELETE FROM kot_paper WHERE kot_item_id = 101;"));
  ASSERT_TRUE(migrate_db(conn));
  EXPECT_EQ(rows(conn, "SELECT COUNT(*) FROM kot_paper"), "6");
}

}  // namespace
}  // namespace core
