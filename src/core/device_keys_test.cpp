#include "core/device_keys.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "core/pin.h"
#include "migrated_db.h"
#include "temp_dir.h"

namespace core {
namespace {

class DeviceKeys : public ::testing::Test {
 protected:
  void SetUp() override { conn_ = testing_support::open_migrated_db(dir_ / "lumvaro.db"); }

  std::int64_t add_staff(const char* name, const char* pin, bool active = true) {
    EXPECT_TRUE(db::execute(conn_, "INSERT INTO users (name, pin_hash, role, active) VALUES (?1, ?2, 'captain', ?3)",
                            name, hash_pin(pin), active));
    return conn_.last_insert_rowid();
  }
  std::string kept(std::int64_t staff) {
    const std::string hash = hash_device_key(*make_device_key());
    EXPECT_TRUE(keep_device_key(conn_, staff, hash));
    return hash;
  }
  std::set<std::string> stored() {
    std::set<std::string> hashes;
    auto stmt = conn_.prepare("SELECT key_hash FROM device_keys ORDER BY id");
    EXPECT_TRUE(stmt);
    while (stmt && stmt->step().value_or(false)) hashes.insert(stmt->get_text(0).value_or("?"));
    return hashes;
  }

  testing_support::TempDir dir_;
  db::Connection conn_;
};

// Every stored key depends on this hash: a change here makes every phone a
// stranger.
TEST_F(DeviceKeys, TheHashIsAPrefixedSha256InLowerHex) {
  EXPECT_EQ(hash_device_key("0123456789abcdef"), "1b596cdef89cbfda2569df97714d7e16fcc41b29f12b14c9458a1d9b837320a6");
  const auto key = make_device_key();
  ASSERT_TRUE(key);
  EXPECT_EQ(key->size(), 64u);
  EXPECT_EQ(key->find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_NE(*key, *make_device_key());
}

// The database keeps the key's hash beside its staff member, never the key,
// and knows it only while that member is active.
TEST_F(DeviceKeys, AKeyIsKnownByItsHashWhileItsStaffMemberIsActive) {
  const auto ravi = add_staff("Ravi", "4242");
  const std::string key = *make_device_key();
  ASSERT_TRUE(keep_device_key(conn_, ravi, hash_device_key(key)));
  EXPECT_EQ(stored(), std::set<std::string>{hash_device_key(key)});
  EXPECT_EQ(*device_key_staff(conn_, hash_device_key(key)), ravi);
  EXPECT_EQ(*device_key_staff(conn_, hash_device_key("someone else's key")), std::nullopt);
  EXPECT_EQ(*device_key_staff(conn_, key), std::nullopt);

  ASSERT_TRUE(db::execute(conn_, "UPDATE users SET active = 0 WHERE id = ?1", ravi));
  EXPECT_EQ(*device_key_staff(conn_, hash_device_key(key)), std::nullopt);
}

// A new key takes the place of the keys its caller gives up, theirs only,
// in one step; the database tells which keys were used lately by the use it
// last wrote.
TEST_F(DeviceKeys, ANewKeyTakesThePlaceOfTheKeysGivenUpForIt) {
  const auto ravi = add_staff("Ravi", "4242");
  const auto asha = add_staff("Asha", "5511");
  const std::string ashas = kept(asha);
  std::vector<std::string> hashes;
  for (int i = 0; i < 3; ++i) hashes.push_back(kept(ravi));
  ASSERT_TRUE(db::execute(conn_,
                          "UPDATE device_keys SET last_used = datetime('now','localtime', ?1) WHERE key_hash = ?2",
                          fmt::format("-{} minutes", kDeviceKeyInUse.count() + 1), hashes[1]));
  const auto held = device_keys_of(conn_, ravi);
  ASSERT_TRUE(held);
  ASSERT_EQ(held->size(), 3u);
  for (std::size_t i = 0; i < held->size(); ++i) {
    EXPECT_EQ((*held)[i].hash, hashes[i]);
    EXPECT_EQ((*held)[i].in_use, i != 1) << i;
  }

  const std::string newest = hash_device_key(*make_device_key());
  ASSERT_TRUE(keep_device_key(conn_, ravi, newest, {hashes[1], ashas}));
  EXPECT_EQ(*device_key_staff(conn_, hashes[1]), std::nullopt);
  for (const auto& hash : {hashes[0], hashes[2], newest}) EXPECT_EQ(*device_key_staff(conn_, hash), ravi);
  // Another member's key is not the caller's to give up.
  EXPECT_EQ(*device_key_staff(conn_, ashas), asha);
}

// The keys of a member made inactive or removed are given up; the others
// stay.
TEST_F(DeviceKeys, KeysAreGivenUpWithTheirStaffMember) {
  struct Case {
    const char* what;
    const char* change;  // run with ?1 the member whose keys go
  };
  const Case cases[] = {
      {"made inactive", "UPDATE users SET active = 0 WHERE id = ?1"},
      {"removed", "DELETE FROM users WHERE id = ?1"},
  };
  int round = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ++round;
    const auto leaving = add_staff(fmt::format("Leaving {}", round).c_str(), fmt::format("61{:02}", round).c_str());
    const auto staying = add_staff(fmt::format("Staying {}", round).c_str(), fmt::format("62{:02}", round).c_str());
    const std::string gone = kept(leaving);
    const std::string kept_on = kept(staying);
    ASSERT_TRUE(db::execute(conn_, c.change, leaving));
    ASSERT_TRUE(give_up_device_keys_of_inactive_staff(conn_));
    EXPECT_FALSE(stored().contains(gone));
    EXPECT_TRUE(stored().contains(kept_on));
  }
}

// The keys the service loads leave out, and give up, a key unused for its
// life and the keys of a member who is not active, which a file from an
// earlier release may still hold.
TEST_F(DeviceKeys, TheKeysInUseLeaveOutUnusedOnesAndThoseOfInactiveStaff) {
  const auto ravi = add_staff("Ravi", "4242");
  const auto meera = add_staff("Meera", "7391", false);
  const std::string old = kept(ravi);
  const std::string lately = kept(ravi);
  const std::string inactive = kept(meera);
  ASSERT_TRUE(db::execute(conn_,
                          "UPDATE device_keys SET last_used = datetime('now','localtime', ?1) WHERE key_hash = ?2",
                          fmt::format("-{} days", kDeviceKeyLifeDays + 1), old));
  ASSERT_TRUE(db::execute(conn_,
                          "UPDATE device_keys SET last_used = datetime('now','localtime', ?1) WHERE key_hash = ?2",
                          fmt::format("-{} days", kDeviceKeyLifeDays - 1), lately));
  ASSERT_EQ(stored(), (std::set<std::string>{old, lately, inactive}));
  const auto in_use = device_keys_in_use(conn_);
  ASSERT_TRUE(in_use);
  ASSERT_EQ(in_use->size(), 1u);
  EXPECT_EQ(in_use->front().hash, lately);
  EXPECT_EQ(in_use->front().staff, ravi);
  EXPECT_EQ(stored(), std::set<std::string>{lately});
}

}  // namespace
}  // namespace core
