/*
 * Holds the PIN hash to fixed digests, then looks staff up by PIN in an in-memory database. The
 * fixture makes its own users table with the columns the lookup reads, and add() stores PINs
 * through hash_pin, so the lookup tests would pass with another prefix: only the digest test
 * notices a changed one.
 */
#include "core/pin.h"

#include <gtest/gtest.h>

namespace core {
namespace {

TEST(Pin, HashIsSaltedSha256InLowerHex) {
  // Every stored PIN depends on these values: a change here locks staff out.
  EXPECT_EQ(hash_pin("1234"), "bec132a402c8bcce23d339169960f4196c8a47a7f1f89272cf4aef6a82f0591a");
  // An empty PIN is hashed, not refused, and gives the digest of the prefix alone.
  EXPECT_EQ(hash_pin(""), "e5b8cb55f31d13c2e1347aa73ef8c52fc9c3641a1d54fea205b769d9ba906fac");
  // hash_pin itself does not trim.
  EXPECT_EQ(hash_pin(" 1234"), "399508f928d92f211799a78d4e5400a96eab4f0f2515f4b01f6ee60df253cc63");
}

class UserByPin : public ::testing::Test {
 protected:
  // An in-memory database belongs to its connection, so each test starts with an empty table and
  // ids from 1.
  void SetUp() override {
    conn = *db::Connection::open(":memory:");
    ASSERT_TRUE(
        conn.exec("CREATE TABLE users (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL, "
                  "pin_hash TEXT NOT NULL, role TEXT NOT NULL, active INTEGER NOT NULL DEFAULT 1, "
                  "permissions TEXT NOT NULL DEFAULT '')"));
  }
  void add(const char* name, const char* pin, const char* role, int active) {
    // Permissions are left to the column's default, the empty text the first lookup test expects
    // back.
    ASSERT_TRUE(db::execute(conn, "INSERT INTO users (name, pin_hash, role, active) VALUES (?1, ?2, ?3, ?4)", name,
                            hash_pin(pin), role, active));
  }
  db::Connection conn;
};

TEST_F(UserByPin, FindsActiveUserByTrimmedPin) {
  add("Asha", "4321", "cashier", 1);
  add("Ravi", "5555", "manager", 0);
  struct Case {
    const char* pin;
    std::optional<std::string> want;
  } cases[] = {
      {"4321", "Asha"},       {" 4321\n", "Asha"},   {"\t4321 ", "Asha"},
      {"5555", std::nullopt},  // switched off: same as a wrong PIN
      {"", std::nullopt},     {"   ", std::nullopt}, {"0000", std::nullopt},
  };
  for (const auto& c : cases) {
    auto user = user_by_pin(conn, c.pin);
    // A PIN that matches no one is still a successful result, holding no user; the next check
    // looks inside it.
    ASSERT_TRUE(user) << user.error();
    EXPECT_EQ(*user ? std::optional((*user)->name) : std::nullopt, c.want) << c.pin;
  }
  auto asha = *user_by_pin(conn, "4321");
  EXPECT_EQ(asha->role, "cashier");
  EXPECT_TRUE(asha->active);
  EXPECT_EQ(asha->permissions, "");
}

TEST_F(UserByPin, SharedPinPicksLowestId) {
  add("First", "1111", "cashier", 1);
  add("Second", "1111", "owner", 1);
  // Added as ids 1 and 2, the two now have ids 10 and 2, so Second wins though added later.
  ASSERT_TRUE(conn.exec("UPDATE users SET id = 10 WHERE name = 'First'"));
  EXPECT_EQ((*user_by_pin(conn, "1111"))->name, "Second");
}

TEST_F(UserByPin, DatabaseFailureIsPassedOnNotReadAsAWrongPin) {
  add("Asha", "4321", "cashier", 1);
  ASSERT_TRUE(conn.exec("DROP TABLE users"));
  auto user = user_by_pin(conn, "4321");
  ASSERT_FALSE(user);
  EXPECT_EQ(user.error().text, "no such table: users");
}

}  // namespace
}  // namespace core
