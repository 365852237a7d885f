// What an older release printed, as the start finds it: the tickets it
// wrote are on paper as sent unless they wait, its bills still printed with
// a coupon carry the mark unless split since, and nothing else is written,
// nor anything twice.

#include "core/older_release_prints.h"

#include <gtest/gtest.h>

#include <initializer_list>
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

void run(db::Connection& conn, std::string_view sql) {
  const auto done = conn.exec(sql);
  ASSERT_TRUE(done) << done.error() << "\n in: " << sql;
}

constexpr std::string_view kPaper = "SELECT kot_item_id, qty FROM kot_paper ORDER BY kot_item_id";

// Bills 1 to 5, open and closed, printed or not, with a coupon or not, at
// T1: only bill 1 is still as it printed with its coupon. Bill 6 printed
// with its coupon an hour ago and bill 8 ten minutes ago; bill 7 was split
// off bill 6 half an hour ago, and bill 9 off bill 8 before it printed.
constexpr std::string_view kBills = R"sql(
INSERT INTO orders (id, order_type, status, coupon_code, discount_type, discount_value, subtotal, discount_amount,
                    total, print_count) VALUES
  (1, 'dine_in', 'printed', 'FEAST10', 'percent', 10, 64000, 6400, 60500, 1),
  (2, 'dine_in', 'running', 'FEAST10', 'percent', 10, 70000, 7000, 66200, 1),
  (3, 'dine_in', 'printed', '', 'percent', 0, 64000, 0, 67200, 1),
  (4, 'dine_in', 'paid', 'FEAST10', 'percent', 10, 64000, 6400, 60500, 1),
  (5, 'dine_in', 'running', 'FEAST10', 'percent', 10, 64000, 6400, 60500, 0);
INSERT INTO orders (id, order_type, status, coupon_code, discount_type, discount_value, subtotal, discount_amount,
                    total, print_count, created_at, billed_at, split_from) VALUES
  (6, 'dine_in', 'printed', 'FEAST10', 'percent', 10, 58000, 5800, 54800, 1, datetime('now','localtime','-2 hours'),
   datetime('now','localtime','-1 hours'), NULL),
  (7, 'dine_in', 'running', '', 'percent', 0, 6000, 0, 6300, 0, datetime('now','localtime','-30 minutes'), NULL, 6),
  (8, 'dine_in', 'printed', 'FEAST10', 'percent', 10, 58000, 5800, 54800, 1, datetime('now','localtime','-2 hours'),
   datetime('now','localtime','-10 minutes'), NULL),
  (9, 'dine_in', 'running', '', 'percent', 0, 6000, 0, 6300, 0, datetime('now','localtime','-30 minutes'), NULL, 8);
)sql";

// Every start marks the bills left printed with their coupon, as this
// release marks those it prints: on a file from before the mark, on one
// whose release began the mark without them, and on one of this release
// that a release before the mark printed a bill on since; a bill split since
// it was first printed stays unmarked, as a split on this release leaves it,
// however often the program starts. Nothing else of any bill changes.
TEST(OlderReleasePrints, ABillLeftPrintedWithItsCouponIsMarkedUnlessSplitSince) {
  const auto this_release = [](db::Connection&) {};
  for (const auto as_before : std::initializer_list<void (*)(db::Connection&)>{
           testing_support::as_release_before_paper_record, testing_support::as_release_that_began_paper_record,
           this_release}) {
    testing_support::TempDir dir;
    auto conn = testing_support::open_migrated_db(dir / "lumvaro.db");
    run(conn, kBills);
    as_before(conn);
    const std::string others = rows(conn, "SELECT * FROM orders WHERE id NOT IN (1, 8) ORDER BY id");
    const std::string bills = rows(conn, "SELECT * FROM orders WHERE id IN (1, 8) ORDER BY id");
    ASSERT_TRUE(migrate_db(conn));
    EXPECT_EQ(rows(conn, "SELECT id FROM orders WHERE coupon_on_paper = 1 ORDER BY id"), "1\n8");
    EXPECT_EQ(rows(conn, "SELECT * FROM orders WHERE id NOT IN (1, 8) ORDER BY id"), others);
    EXPECT_EQ(rows(conn, "PRAGMA user_version"), "10");
    const std::int64_t changes = sqlite3_total_changes64(conn.raw());
    ASSERT_TRUE(migrate_db(conn));
    EXPECT_EQ(sqlite3_total_changes64(conn.raw()), changes);
    run(conn, "UPDATE orders SET coupon_on_paper = 0 WHERE id IN (1, 8)");
    EXPECT_EQ(rows(conn, "SELECT * FROM orders WHERE id IN (1, 8) ORDER BY id"), bills);
    // Bill 1 split now, as this release splits a bill: still printed,
    // judged afresh. Bill 8 saved here, then printed by an older release.
    run(conn,
        "INSERT INTO orders (id, order_type, split_from) VALUES (10, 'dine_in', 1);"
        "UPDATE orders SET status = 'running', revision = revision + 1 WHERE id = 8;"
        "UPDATE orders SET status='printed', print_count = print_count + 1, revision = revision + 1 "
        "WHERE id=8 AND status IN ('running','printed')");
    ASSERT_TRUE(migrate_db(conn));
    EXPECT_EQ(rows(conn, "SELECT id FROM orders WHERE coupon_on_paper = 1 ORDER BY id"), "8");
  }
}

// The evening's tickets, all on bill 1: KOT 11 sent and KOT 12 taking a
// dish back, then KOT 13 failing at the printer, KOT 14 of a waiter waiting
// for a window.
constexpr std::string_view kTickets = R"sql(
INSERT INTO orders (id, order_type, status) VALUES (1, 'dine_in', 'running');
INSERT INTO kots (id, order_id, kot_no, created_at) VALUES
  (11, 1, 11, datetime('now','localtime','-3 hours')),
  (12, 1, 12, datetime('now','localtime','-2 hours')),
  (13, 1, 13, datetime('now','localtime','-1 hours')),
  (14, 1, 14, datetime('now','localtime','-1 hours'));
INSERT INTO kot_items (id, kot_id, name, qty) VALUES
  (111, 11, 'Paneer Tikka', 3), (112, 11, 'Butter Naan', 2), (121, 12, 'Paneer Tikka', -1),
  (131, 13, 'Dal Tadka', 1), (141, 14, 'Veg Crispy', 2);
INSERT INTO unprinted_jobs (kot_id) VALUES (13);
INSERT INTO phone_kot_prints (kot_id) VALUES (14);
)sql";

// Tickets an older release wrote after this release last ran are on paper
// as sent, on the next start of this release, however old, unless they
// wait; those this release wrote before keep their record as it is, and a
// start with nothing new writes nothing.
TEST(OlderReleasePrints, TheTicketsAnOlderReleaseWroteSinceThisOneRanAreOnPaperAsSent) {
  testing_support::TempDir dir;
  auto conn = testing_support::open_migrated_db(dir / "lumvaro.db");
  // This release made KOT 9 and never printed it; an older release ran
  // next, two days ago.
  run(conn,
      "INSERT INTO orders (id, order_type, status) VALUES (9, 'dine_in', 'running');"
      "INSERT INTO kots (id, order_id, kot_no) VALUES (9, 9, 9);"
      "INSERT INTO kot_items (id, kot_id, name, qty) VALUES (91, 9, 'Gulab Jamun', 1);");
  ASSERT_TRUE(account_for_kots_through(conn, 9));
  run(conn, std::string(kTickets) + "UPDATE kots SET created_at = datetime(created_at, '-2 days') WHERE id > 9;");
  const std::string tickets = rows(conn, "SELECT * FROM kot_items ORDER BY id");

  ASSERT_TRUE(migrate_db(conn));
  EXPECT_EQ(rows(conn, kPaper), "111|3\n112|2\n121|-1");
  EXPECT_EQ(rows(conn, "SELECT * FROM kot_items ORDER BY id"), tickets);
  EXPECT_EQ(rows(conn, "SELECT through_kot_id FROM kot_paper_kept"), "14");

  // Printed late here, what waited reaches paper by the rule, not by a start.
  run(conn, "DELETE FROM unprinted_jobs; DELETE FROM phone_kot_prints; DELETE FROM kot_paper WHERE kot_item_id = 111;");
  const std::int64_t changes = sqlite3_total_changes64(conn.raw());
  ASSERT_TRUE(migrate_db(conn));
  EXPECT_EQ(rows(conn, kPaper), "112|2\n121|-1");
  EXPECT_EQ(sqlite3_total_changes64(conn.raw()), changes);
}

// On a file whose paper record the release before this one began, which
// took the last day's tickets only: the older tickets below the first one
// on paper are on paper as sent, unless they wait; the tickets that release
// wrote itself, printed or not, stay as its record has them.
TEST(OlderReleasePrints, TheTicketsFromBeforeARecordBegunOnTheirLastDayAreOnPaperAsSent) {
  testing_support::TempDir dir;
  auto conn = testing_support::open_migrated_db(dir / "lumvaro.db");
  run(conn, kTickets);
  // KOTs 11 to 14 were sent three days ago; that release's first start, two
  // days ago, took the last day's KOT 15 as on paper, and it made KOT 16
  // without printing.
  run(conn,
      "UPDATE kots SET created_at = datetime(created_at, '-3 days');"
      "INSERT INTO kots (id, order_id, kot_no, created_at) VALUES "
      "  (15, 1, 15, datetime('now','localtime','-50 hours')), (16, 1, 16, datetime('now','localtime','-30 hours'));"
      "INSERT INTO kot_items (id, kot_id, name, qty) VALUES (151, 15, 'Sweet Lassi', 1), (161, 16, 'Ice Cream', 1);"
      "DELETE FROM kot_paper; INSERT INTO kot_paper (kot_item_id, qty) VALUES (151, 1);");
  testing_support::as_release_that_began_paper_record(conn);

  ASSERT_TRUE(migrate_db(conn));
  EXPECT_EQ(rows(conn, kPaper), "111|3\n112|2\n121|-1\n151|1");
  EXPECT_EQ(rows(conn, "SELECT through_kot_id FROM kot_paper_kept"), "16");
}

}  // namespace
}  // namespace core
