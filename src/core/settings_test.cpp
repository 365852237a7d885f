#include "core/settings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace core {
namespace {

TEST(CamelCase, ConvertsUnderscoreNames) {
  struct Case {
    const char* in;
    const char* want;
  } cases[] = {
      {"order_id", "orderId"},
      {"created_at", "createdAt"},
      {"bill_no", "billNo"},
      {"min__select", "minSelect"},  // a run of underscores acts as one
      {"_private", "Private"},       // a leading underscore upper-cases the first character
      {"trailing_", "trailing"},
      {"ALREADY_Up", "ALREADYUp"},  // nothing is lower-cased
      {"COUNT(*)", "COUNT(*)"},     // an expression keeps its text
      {"straße_ß", "straßeSS"},     // full upper-casing can give two characters
      {"x_é", "xÉ"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(camel_case(c.in), c.want) << c.in;
}

// A missing setting reads as its default, the empty text; a database that
// fails is the error, never a default.
TEST(GetSetting, MissingAndEmptyReadEmptyAFailureIsTheError) {
  auto conn = *db::Connection::open(":memory:");
  EXPECT_EQ(get_setting(conn, "x").error().text, "no such table: settings");
  EXPECT_EQ(setting_is(conn, "x", "").error().text, "no such table: settings");
  ASSERT_TRUE(conn.exec("CREATE TABLE settings (key TEXT PRIMARY KEY, value TEXT NOT NULL)"));
  ASSERT_TRUE(put_setting(conn, "empty", ""));
  ASSERT_TRUE(put_setting(conn, "lan_port", " 9000 "));
  EXPECT_EQ(get_setting(conn, "missing"), "");
  EXPECT_EQ(get_setting(conn, "empty"), "");
  EXPECT_EQ(get_setting(conn, "lan_port"), " 9000 ");  // stored and read unchanged
  ASSERT_TRUE(put_setting(conn, "lan_port", "9100"));
  EXPECT_EQ(get_setting(conn, "lan_port"), "9100");
  EXPECT_EQ(setting_is(conn, "missing", ""), true);
  EXPECT_EQ(setting_is(conn, "lan_port", "9100"), true);
  EXPECT_EQ(setting_is(conn, "lan_port", "910"), false);
  auto now = now_local(conn);
  ASSERT_TRUE(now);
  EXPECT_EQ(now->size(), 19u);
}

TEST(SettingsCommands, SaveThenGetRoundTrips) {
  auto conn = *db::Connection::open(":memory:");
  ASSERT_TRUE(conn.exec("CREATE TABLE settings (key TEXT PRIMARY KEY, value TEXT NOT NULL)"));
  EXPECT_EQ(get_settings(conn)->dump(), "{}");
  ASSERT_TRUE(save_settings(conn, {{"restaurant_name", "Hotel Surya"}, {"never_read_key", ""}}));
  ASSERT_TRUE(save_settings(conn, {}));
  EXPECT_EQ(get_settings(conn)->dump(), R"({"never_read_key":"","restaurant_name":"Hotel Surya"})");
}

TEST(SettingsCommands, FirstFailureStopsAndEarlierPairsStay) {
  auto conn = *db::Connection::open(":memory:");
  // A trigger stands in for a write the database refuses.
  ASSERT_TRUE(
      conn.exec("CREATE TABLE settings (key TEXT PRIMARY KEY, value TEXT NOT NULL);"
                "CREATE TRIGGER no_b BEFORE INSERT ON settings WHEN NEW.key = 'b' "
                "BEGIN SELECT RAISE(ABORT, 'refused'); END;"));
  auto status = save_settings(conn, {{"a", "1"}, {"b", "2"}, {"c", "3"}});
  ASSERT_FALSE(status);
  EXPECT_EQ(status.error().text, "refused");
  EXPECT_EQ(get_settings(conn)->dump(), R"({"a":"1"})");
}

}  // namespace
}  // namespace core
