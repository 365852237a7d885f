/*
 * These tests drive the staff rules through a test database: what `upsert_user` accepts, refuses
 * or quietly drops, how `list_users` orders the staff, and when `save_settings` may reopen set-up.
 * Each save passes two separate identities, the session that signed in and the editor id the
 * request claims, and many cases set them at odds to show which one counts. The helpers turn a
 * save into "ok" or its error sentence and a stored row into one line of text, so a case is a
 * plain comparison. Case tables run in order against the same rows, so an earlier accepted save
 * shapes what later cases meet.
 */
#include "backoffice/staff.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "backoffice/login.h"
#include "backoffice/test_db.h"
#include "core/device_keys.h"

namespace backoffice {
namespace {

using test::kOwnerId;
using test::kOwnerPin;
using OptInt = std::optional<std::int64_t>;
using OptText = std::optional<std::string>;

// An empty id asks `upsert_user` for a new member, a filled one for a change to that row. Active
// and permissions come last with defaults, so most cases state only what they are about.
core::User member(OptInt id, std::string name, std::string role, bool active = true, std::string permissions = "") {
  return core::User{id, std::move(name), std::move(role), active, std::move(permissions)};
}

// The owner (id 1, signed in as `owner`) and a manager (signed in as
// `manager`); `nobody` is a counter where no one has signed in. The
// installation is past its first-run set-up unless a test says otherwise.
class StaffTest : public ::testing::Test {
 protected:
  void SetUp() override {
    db.exec("UPDATE settings SET value = '1' WHERE key = 'setup_done'");
    // The manager has to exist before the login below can find PIN 2222. The id is kept because
    // cases pass it as the editor.
    manager_id = db.add_user("Meera", "2222", "manager");
    ASSERT_TRUE(login(db.conn(), owner, kOwnerPin));
    ASSERT_TRUE(login(db.conn(), manager, "2222"));
  }
  // "ok" or the error sentence.
  std::string save(const SignedIn& session, const core::User& u, OptText pin, OptInt editor) {
    // The session and the editor go in unchanged and need not agree. A manager's session with the
    // owner's id as editor is how a test plays a request that claims to come from the owner.
    auto saved = upsert_user(db.conn(), session, u, pin, editor);
    return saved ? "ok" : saved.error().text;
  }
  // name|role|active|permissions
  std::string stored(std::int64_t id) {
    // The active flag is read as an integer, so it prints as 1 or 0, and empty permissions leave a
    // trailing bar: the untouched owner reads "Owner|owner|1|". If the row can't be read, the
    // error text comes back instead, so the failed comparison shows the cause.
    auto row = db::query_row(
        db.conn(), "SELECT name, role, active, permissions FROM users WHERE id = ?1",
        [](db::Statement& s) -> base::Result<std::string> {
          return fmt::format("{}|{}|{}|{}", TRY(s.get_text(0)), TRY(s.get_text(1)), TRY(s.get_int64(2)),
                             TRY(s.get_text(3)));
        },
        id);
    return row ? *row : row.error().text;
  }
  // The table holds a hash and not the digits, so the expected PIN is hashed and the two hashes
  // are compared.
  bool has_pin(std::int64_t id, std::string_view pin) {
    return db::query_text(db.conn(), "SELECT pin_hash FROM users WHERE id = ?1", id).value_or("") ==
           core::hash_pin(pin);
  }
  std::string save_settings_as(const SignedIn& session, const core::json_read::TextMap& settings) {
    auto saved = save_settings(db.conn(), session, settings);
    return saved ? "ok" : saved.error().text;
  }
  // Taken before and after a run of refused saves, to show that none of them left a row behind.
  std::int64_t user_count() { return *db::query_int64(db.conn(), "SELECT COUNT(*) FROM users"); }

  test::TestDb db;
  std::int64_t manager_id = 0;
  // `owner` and `manager` are filled by the logins in SetUp; `nobody` must never be passed to
  // `login`, since the tests rely on it having no member.
  SignedIn owner, manager, nobody;
};

// The devices that signed in as a member stay served first only while the
// member may still sign in: a save that makes them inactive gives their
// keys up with it, in the same step. A new PIN leaves the keys theirs, for
// their devices to sign in with it at once; every other member's keys stay.
TEST_F(StaffTest, ASaveThatEndsAMembersSignInGivesUpTheirDeviceKeys) {
  struct Case {
    const char* what;
    core::User change;  // of the waiter, id filled in below
    OptText pin;
    // Whether the waiter's own device key should still lead to the waiter after the save. The
    // manager's key is expected to survive in every case.
    bool keys_kept;
  };
  // Only the first case sets active to false, and only that one loses the key. "4242" is the PIN
  // each round's waiter is created with, so the third case sends a PIN that changes nothing.
  const Case cases[] = {
      {"made inactive", member(std::nullopt, "Ravi", "captain", false), std::nullopt, false},
      {"a new PIN", member(std::nullopt, "Ravi", "captain"), "4848", true},
      {"the same PIN typed again", member(std::nullopt, "Ravi", "captain"), "4242", true},
      {"renamed", member(std::nullopt, "Ravi K.", "captain"), std::nullopt, true},
      {"made a cashier", member(std::nullopt, "Ravi", "cashier"), std::nullopt, true},
  };
  int round = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ++round;
    // Frees 4242 for this round's waiter. Making the earlier row inactive would not be enough,
    // because a deactivated member's PIN still counts as taken and the "same PIN typed again" case
    // would be refused. The match is by name, so the row renamed to "Ravi K." in round four is
    // left alone in round five, whose case sends no PIN.
    db.exec(fmt::format("UPDATE users SET active = 0, pin_hash = 'retired {}' WHERE name = 'Ravi'", round));
    const auto waiter = db.add_user("Ravi", "4242", "captain");
    // The round number gives each round its own keys, so a key left over from an earlier round
    // cannot answer for this one.
    const std::string phone = core::hash_device_key(fmt::format("phone {}", round));
    const std::string managers = core::hash_device_key(fmt::format("manager's tablet {}", round));
    ASSERT_TRUE(core::keep_device_key(db.conn(), waiter, phone));
    ASSERT_TRUE(core::keep_device_key(db.conn(), manager_id, managers));
    // The table is const and the waiter's id exists only now, so the id is filled into a copy.
    // Without it the save would add a new member instead of changing this one.
    core::User change = c.change;
    change.id = waiter;
    ASSERT_EQ(save(owner, change, c.pin, kOwnerId), "ok");
    // The lookup has to succeed in both outcomes; a key given up shows as an empty result, not as
    // an error.
    EXPECT_EQ(core::device_key_staff(db.conn(), phone).value(), c.keys_kept ? std::optional(waiter) : std::nullopt);
    EXPECT_EQ(core::device_key_staff(db.conn(), managers).value(), manager_id);
  }
}

// Several cases break two rules at once, so the sentence that comes back shows which check runs
// first. "Owner" with PIN "12" has both an unknown role and a short PIN, and the role is reported.
// The order shown is role, owner's rights, PIN length, PIN taken, PIN missing, last active owner.
TEST_F(StaffTest, ErrorsComeInOrder) {
  // Inactive, yet the PIN 3333 stays reserved, which the "taken PIN" cases below depend on.
  const auto cashier = db.add_user("Chetan", "3333", "cashier", false);
  struct Case {
    const char* what;
    const SignedIn* session;
    core::User user;
    OptText pin;
    OptInt editor;
    const char* want;
  } cases[] = {
      {"capital letter", &owner, member(std::nullopt, "A", "Owner"), "12", kOwnerId, "Unknown role."},
      {"unknown word", &owner, member(cashier, "A", "chef"), std::nullopt, kOwnerId, "Unknown role."},
      {"new owner by a manager", &manager, member(std::nullopt, "A", "owner"), "12", manager_id,
       "Only the owner can make someone an owner."},
      {"owner's PIN by a manager", &manager, member(kOwnerId, "Owner", "owner"), "12", manager_id,
       "Only the owner can change an owner's PIN or role."},
      {"short PIN before a taken one", &owner, member(std::nullopt, "A", "cashier"), "333", kOwnerId,
       "PIN must be 4 to 6 digits."},
      {"taken PIN before a missing one", &owner, member(std::nullopt, "A", "cashier"), "3333", kOwnerId,
       "Another staff member already uses this PIN."},
      {"new without PIN", &owner, member(std::nullopt, "A", "cashier"), std::nullopt, kOwnerId,
       "Set a PIN for the new staff member."},
      {"taken PIN before the last owner", &owner, member(kOwnerId, "Owner", "owner", false), "3333", kOwnerId,
       "Another staff member already uses this PIN."},
      {"last owner", &owner, member(kOwnerId, "Owner", "owner", false), std::nullopt, kOwnerId,
       "Keep at least one active owner."},
  };
  // Every case below is refused, so the count and both existing rows must be the same afterwards.
  const auto before = user_count();
  for (const auto& c : cases) EXPECT_EQ(save(*c.session, c.user, c.pin, c.editor), c.want) << c.what;
  EXPECT_EQ(user_count(), before);
  EXPECT_EQ(stored(kOwnerId), "Owner|owner|1|");
  // The flag is still 0: the refused "chef" save asked for an active member named "A", and none of
  // it was written.
  EXPECT_EQ(stored(cashier), "Chetan|cashier|0|");
}

// Each accepted case adds a member who then holds that PIN, so the PINs in the table have to
// differ from one another. A leading zero counts as a digit: 0123 has four and is accepted, while
// 123 has three and is refused.
TEST_F(StaffTest, PinRules) {
  db.add_user("Gone", "8888", "cashier", false);
  struct Case {
    const char* pin;
    const char* want;
  } cases[] = {
      {" 4321\t", "ok"},  // stored as the bare digits
      {"0123", "ok"},
      {"01234", "ok"},
      {"012345", "ok"},
      {"123", "PIN must be 4 to 6 digits."},
      {"1234567", "PIN must be 4 to 6 digits."},
      {"12a4", "PIN must be 4 to 6 digits."},
      {"12 34", "PIN must be 4 to 6 digits."},
      {"\xEF\xBC\x91\xEF\xBC\x92\xEF\xBC\x93\xEF\xBC\x94", "PIN must be 4 to 6 digits."},  // full-width 1234
      {"8888", "Another staff member already uses this PIN."},  // held by a deactivated member
      {"2222", "Another staff member already uses this PIN."},
      {"   ", "Set a PIN for the new staff member."},
  };
  // Counts refused cases too, so the names run from "Cashier 0" to "Cashier 11" whatever the
  // outcomes.
  int n = 0;
  for (const auto& c : cases) {
    const std::string name = fmt::format("Cashier {}", n++);
    ASSERT_EQ(save(owner, member(std::nullopt, name, "cashier"), c.pin, kOwnerId), c.want) << c.pin;
  }
  // The padded form is looked up beside the bare one, because the PIN pad's text may carry the
  // same blanks that the save strips.
  for (const char* pin : {"4321", " 4321\t", "0123", "01234", "012345"}) {
    EXPECT_TRUE(core::user_by_pin(db.conn(), pin)) << pin;
  }

  // Re-saving with one's own PIN, or with none, keeps it.
  const auto asha = db.add_user("Asha", "4444", "cashier");
  // The first two are the member's own PIN, bare and padded, which must not be refused as taken by
  // another. The other three all mean "no new PIN": for an existing member blanks keep the old
  // one, while for a new member they gave "Set a PIN for the new staff member."
  for (OptText pin : {OptText("4444"), OptText(" 4444 "), OptText(), OptText(""), OptText("  ")}) {
    EXPECT_EQ(save(owner, member(asha, "Asha", "cashier"), pin, kOwnerId), "ok") << pin.value_or("<none>");
    EXPECT_TRUE(has_pin(asha, "4444"));
  }
  // A manager may replace the PIN of a cashier; the limits on managers concern owners' accounts.
  EXPECT_EQ(save(manager, member(asha, "Asha", "cashier"), "5678", manager_id), "ok");
  EXPECT_TRUE(has_pin(asha, "5678"));
}

// Sent permissions take effect only when the session belongs to an owner who is still active and
// the editor is given too. In the other cases the save still answers "ok", and the rest of the
// change is stored without them.
TEST_F(StaffTest, OnlyTheSignedInOwnerChangesPermissions) {
  const std::string kept = R"({"discount":"allow"})";
  const std::string sent = R"({"reprint":"deny"})";
  const auto cashier = db.add_user("Chetan", "3333", "cashier", true, kept);
  const auto away = db.add_user("Old Owner", "9090", "owner");
  SignedIn away_session;
  // The login has to come before the update below, since it needs an active account. The session
  // then goes on naming an owner whose row has since been switched off.
  ASSERT_TRUE(login(db.conn(), away_session, "9090"));
  db.exec("UPDATE users SET active = 0 WHERE name = 'Old Owner'");

  struct Case {
    const char* what;
    const SignedIn* session;
    OptInt editor;
    std::string want_permissions;
  } cases[] = {
      {"manager", &manager, manager_id, kept},
      {"manager claiming the owner's id", &manager, kOwnerId, kept},
      {"owner's id, no one signed in", &nobody, kOwnerId, kept},
      {"signed-in owner without an editor", &owner, std::nullopt, kept},
      {"signed-in owner since deactivated", &away_session, away, kept},
      {"signed-in owner", &owner, kOwnerId, sent},
  };
  for (const auto& c : cases) {
    // Puts the old permissions back before each case, so that a case expecting `kept` cannot pass
    // or fail because of what the case before it wrote.
    ASSERT_TRUE(db::execute(db.conn(), "UPDATE users SET permissions = ?1 WHERE id = ?2", kept, cashier));
    EXPECT_EQ(save(*c.session, member(cashier, "Chetan K", "cashier", true, sent), std::nullopt, c.editor), "ok")
        << c.what;
    EXPECT_EQ(stored(cashier), "Chetan K|cashier|1|" + c.want_permissions) << c.what;
  }

  // A new role starts from its own defaults: the differences made against the
  // old role are dropped, whoever saves, unless the signed-in owner sends new ones.
  struct RoleCase {
    const char* what;
    const SignedIn* session;
    OptInt editor;
    std::string want_permissions;
  } role_cases[] = {
      {"manager", &manager, manager_id, ""},
      {"no one signed in", &nobody, kOwnerId, ""},
      {"signed-in owner", &owner, kOwnerId, sent},
  };
  for (const auto& c : role_cases) {
    // The role is reset along with the permissions. The save below makes the member a captain, so
    // without this the second case would be a save within the same role and would follow the other
    // rule.
    ASSERT_TRUE(
        db::execute(db.conn(), "UPDATE users SET role = 'cashier', permissions = ?1 WHERE id = ?2", kept, cashier));
    // Even a session with no one signed in may change this role; only the sent permissions are
    // refused to it, and the old ones are dropped as well.
    EXPECT_EQ(save(*c.session, member(cashier, "Chetan K", "captain", true, sent), std::nullopt, c.editor), "ok")
        << c.what;
    EXPECT_EQ(stored(cashier), "Chetan K|captain|1|" + c.want_permissions) << c.what;
  }

  // A member added by anyone but the owner starts from the role's defaults.
  ASSERT_EQ(save(manager, member(std::nullopt, "New", "cashier", true, sent), "6060", manager_id), "ok");
  // `last_insert_rowid` names the connection's latest insert, so it has to be read before anything
  // else inserts a row.
  EXPECT_EQ(stored(db.conn().last_insert_rowid()), "New|cashier|1|");
  // An owner's text is always empty.
  ASSERT_EQ(save(owner, member(std::nullopt, "Partner", "owner", true, sent), "6161", kOwnerId), "ok");
  // The text is dropped although the signed-in owner sent it, which for a cashier would have been
  // enough to store it.
  EXPECT_EQ(stored(db.conn().last_insert_rowid()), "Partner|owner|1|");
}

// The second save claims the owner's id as editor and is refused like the first, so the session
// decides. After both, the cashier's row must be unchanged.
TEST_F(StaffTest, OnlyTheOwnerMakesOwners) {
  const auto cashier = db.add_user("Chetan", "3333", "cashier");
  EXPECT_EQ(save(manager, member(cashier, "Chetan", "owner"), std::nullopt, manager_id),
            "Only the owner can make someone an owner.");
  EXPECT_EQ(save(manager, member(cashier, "Chetan", "owner"), std::nullopt, kOwnerId),
            "Only the owner can make someone an owner.");
  EXPECT_EQ(stored(cashier), "Chetan|cashier|1|");
  EXPECT_EQ(save(owner, member(cashier, "Chetan", "owner", true, R"({"approve":"deny"})"), std::nullopt, kOwnerId),
            "ok");
  // The promotion is stored without the permissions sent with it, because the new role is owner.
  EXPECT_EQ(stored(cashier), "Chetan|owner|1|");
}

// The page names the editor itself, so a manager (or anyone who edits the
// request) could otherwise take over the owner's account with a new PIN.
TEST_F(StaffTest, OwnerAccountIsProtected) {
  // An inactive owner, so that reactivating one can be tested, and so that kOwnerId stays the only
  // active owner through the table.
  const auto partner = db.add_user("Partner", "7070", "owner", false);
  const char* kRefused = "Only the owner can change an owner's PIN or role.";
  // A PIN, a changed role or a changed active flag on an owner's row needs the signed-in owner; a
  // name alone does not. The owner's current PIN is refused with the same sentence as a new one,
  // so the reply doesn't tell them apart. The "name only" case sends two blanks, which count as no
  // PIN.
  struct Case {
    const char* what;
    const SignedIn* session;
    OptInt editor;
    core::User user;
    OptText pin;
    const char* want;
  } cases[] = {
      {"new PIN", &manager, manager_id, member(kOwnerId, "Owner", "owner"), "9999", kRefused},
      {"same PIN", &manager, manager_id, member(kOwnerId, "Owner", "owner"), kOwnerPin, kRefused},
      {"demoted", &manager, manager_id, member(kOwnerId, "Owner", "manager"), std::nullopt, kRefused},
      {"deactivated", &manager, manager_id, member(kOwnerId, "Owner", "owner", false), std::nullopt, kRefused},
      {"claimed owner id", &manager, kOwnerId, member(kOwnerId, "Owner", "owner"), "9999", kRefused},
      {"no one signed in", &nobody, kOwnerId, member(kOwnerId, "Owner", "cashier"), std::nullopt, kRefused},
      {"reactivated", &manager, manager_id, member(partner, "Partner", "owner", true), std::nullopt, kRefused},
      {"name only", &manager, manager_id, member(kOwnerId, "Boss", "owner"), "  ", "ok"},
      {"name only, no editor", &nobody, std::nullopt, member(partner, "Partner B", "owner", false), std::nullopt, "ok"},
  };
  for (const auto& c : cases) EXPECT_EQ(save(*c.session, c.user, c.pin, c.editor), c.want) << c.what;
  // Only the new name came through; role and active flag are as they were, and the PIN check below
  // shows the same for the PIN.
  EXPECT_EQ(stored(kOwnerId), "Boss|owner|1|");
  EXPECT_EQ(stored(partner), "Partner B|owner|0|");
  EXPECT_TRUE(has_pin(kOwnerId, kOwnerPin));

  // The owner who signed in changes owners freely.
  EXPECT_EQ(save(owner, member(kOwnerId, "Boss", "owner"), "9999", kOwnerId), "ok");
  EXPECT_TRUE(has_pin(kOwnerId, "9999"));
  // The owner's PIN has just changed to 9999, and the session opened with the old one still counts
  // as the owner's. This save also reactivates the partner, which the manager was refused above.
  EXPECT_EQ(save(owner, member(partner, "Partner B", "owner", true), "7171", kOwnerId), "ok");
  EXPECT_EQ(stored(partner), "Partner B|owner|1|");
  EXPECT_TRUE(has_pin(partner, "7171"));
}

// Deactivating and demoting both take away the last active owner, so both are refused. The rest of
// the test adds a second owner and walks through the changes that become possible.
TEST_F(StaffTest, KeepsAnActiveOwner) {
  EXPECT_EQ(save(owner, member(kOwnerId, "Owner", "owner", false), std::nullopt, kOwnerId),
            "Keep at least one active owner.");
  EXPECT_EQ(save(owner, member(kOwnerId, "Owner", "manager"), std::nullopt, kOwnerId),
            "Keep at least one active owner.");
  EXPECT_EQ(stored(kOwnerId), "Owner|owner|1|");

  // An owner may be created inactive, since the first one is active and the count holds.
  ASSERT_EQ(save(owner, member(std::nullopt, "Partner", "owner", false), "7070", kOwnerId), "ok");
  const auto partner = db.conn().last_insert_rowid();
  // A deactivated owner may stay deactivated while another owner is active,
  // and saving an active owner needs no count at all.
  EXPECT_EQ(save(owner, member(partner, "Partner", "owner", false), std::nullopt, kOwnerId), "ok");
  EXPECT_EQ(save(owner, member(partner, "Partner", "owner", true), std::nullopt, kOwnerId), "ok");
  // With two active owners, either may step down.
  EXPECT_EQ(save(owner, member(partner, "Partner", "owner", false), std::nullopt, kOwnerId), "ok");
  EXPECT_EQ(save(owner, member(partner, "Partner", "owner", true), std::nullopt, kOwnerId), "ok");
  // The owner gives up the role through their own session, which works because the partner was
  // made active one line earlier.
  EXPECT_EQ(save(owner, member(kOwnerId, "Owner", "manager"), std::nullopt, kOwnerId), "ok");
  EXPECT_EQ(stored(kOwnerId), "Owner|manager|1|");

  // With every owner deactivated (written around these rules), one stays so
  // only while nobody else is active.
  ASSERT_TRUE(db::execute(db.conn(), "UPDATE users SET active = 0 WHERE id = ?1", partner));
  SignedIn stale;
  // The session is empty, but role, PIN and active flag all stay as stored, so the protection of
  // owners' accounts does not step in. What refuses the save is the count, which finds no active
  // owner at all.
  EXPECT_EQ(save(stale, member(partner, "Partner", "owner", false), std::nullopt, std::nullopt),
            "Keep at least one active owner.");
}

TEST_F(StaffTest, UnknownIdAndDataAsText) {
  const auto before = user_count();
  // An id that is given always means a change, so an unknown one is reported as not found. It
  // neither adds a member nor asks for the PIN a new one would need.
  EXPECT_EQ(save(owner, member(424242, "Ghost", "cashier"), std::nullopt, kOwnerId),
            "Staff member 424242 was not found.");
  // Asking for the owner role changes nothing about that: the signed-in owner may grant it, and
  // the missing row is what gets reported.
  EXPECT_EQ(save(owner, member(424242, "Ghost", "owner"), std::nullopt, kOwnerId),
            "Staff member 424242 was not found.");
  EXPECT_EQ(user_count(), before);

  // Names are data: stored and listed exactly as typed, empty included.
  const std::string sly = "Robert'); DROP TABLE users; --";
  ASSERT_EQ(save(owner, member(std::nullopt, sly, "cashier"), "1357", kOwnerId), "ok");
  EXPECT_EQ(stored(db.conn().last_insert_rowid()), sly + "|cashier|1|");
  ASSERT_EQ(save(owner, member(std::nullopt, "", "captain"), "2468", kOwnerId), "ok");
  EXPECT_EQ(stored(db.conn().last_insert_rowid()), "|captain|1|");
  // Only the two accepted saves added a row, and the table is still there to be counted.
  EXPECT_EQ(user_count(), before + 2);
}

TEST_F(StaffTest, ListsActiveFirstThenRoleThenName) {
  // Removes the manager from SetUp, leaving the owner and the three members added here.
  db.exec("DELETE FROM users WHERE role = 'manager'");
  db.add_user("Zed", "1111", "captain");
  db.add_user("Ann", "3333", "cashier", false);
  db.add_user("Bob", "4444", "cashier");
  auto users = list_users(db.conn());
  ASSERT_TRUE(users);
  std::string got;
  for (const auto& u : *users) got += fmt::format("{}:{}:{} ", u.name, u.role, u.active);
  // Roles sort by their text, so captain comes before cashier and cashier before owner. Ann is a
  // cashier but comes after the owner, because the active flag is compared before the role.
  EXPECT_EQ(got, "Zed:captain:true Bob:cashier:true Owner:owner:true Ann:cashier:false ");
}

}  // namespace
}  // namespace backoffice

namespace backoffice {
namespace {

// Before the first sign-in the set-up names the owner and chooses the owner's
// PIN; the moment it is done, the owner's account is protected again, and no one
// but the signed-in owner can send the counter back into set-up.
TEST_F(StaffTest, SetupSetsTheOwnerOnlyWhileItRuns) {
  // Every case is saved by `nobody`, so only the setting and the editor id vary. Set-up counts as
  // running for "0" alone; "1" and an empty value both protect the owner. Even during set-up the
  // editor has to be the owner's id: none at all, or the manager's, is refused.
  struct Case {
    const char* setup_done;
    OptInt editor;
    core::User user;
    OptText pin;
    const char* want;
  } cases[] = {
      {"0", kOwnerId, member(kOwnerId, "Asha Patil", "owner"), "4321", "ok"},
      {"0", kOwnerId, member(std::nullopt, "Ravi", "cashier", true, R"({"approve":"deny"})"), "5151", "ok"},
      {"0", std::nullopt, member(kOwnerId, "Asha Patil", "owner"), "4322",
       "Only the owner can change an owner's PIN or role."},
      {"0", manager_id, member(kOwnerId, "Asha Patil", "owner"), "4323",
       "Only the owner can change an owner's PIN or role."},
      {"1", kOwnerId, member(kOwnerId, "Asha Patil", "owner"), "4324",
       "Only the owner can change an owner's PIN or role."},
      {"", kOwnerId, member(kOwnerId, "Asha Patil", "owner"), "4325",
       "Only the owner can change an owner's PIN or role."},
  };
  // The first case renames the owner and sets PIN 4321. The refused cases each send a different
  // unused PIN, so "already uses this PIN" cannot be the cause of a refusal.
  for (const auto& c : cases) {
    db.exec(fmt::format("UPDATE settings SET value = '{}' WHERE key = 'setup_done'", c.setup_done));
    EXPECT_EQ(save(nobody, c.user, c.pin, c.editor), c.want) << c.setup_done << " " << c.user.name << " " << *c.pin;
  }
  EXPECT_TRUE(has_pin(kOwnerId, "4321"));
  // During set-up the claimed owner id is enough for a new member's permissions to be stored,
  // though no one is signed in.
  EXPECT_EQ(db.text("SELECT name || '|' || permissions FROM users WHERE name = 'Ravi'"), "Ravi|{\"approve\":\"deny\"}");
}

TEST_F(StaffTest, OnlyTheSignedInOwnerReopensSetup) {
  const char* kRefused = "Only the owner can start the first-run setup again.";
  const auto retired = db.add_user("Old Owner", "8080", "owner", false);
  SignedIn retired_session;
  // The account is inactive, so the id is put into the session directly instead of through
  // `login`. This plays an owner who was deactivated after signing in.
  retired_session.remember(retired);
  // `before` is written to the setting ahead of the call and `after` is what it must hold
  // afterwards. The rule concerns only the step from "1" to "0": finishing set-up, or sending "0"
  // while it already runs, is open to anyone.
  struct Case {
    const char* what;
    const char* before;
    const SignedIn* session;
    core::json_read::TextMap settings;
    const char* want;
    const char* after;
  } cases[] = {
      {"nobody", "1", &nobody, {{"setup_done", "0"}}, kRefused, "1"},
      {"manager", "1", &manager, {{"restaurant_name", "Sneaky"}, {"setup_done", "0"}}, kRefused, "1"},
      {"inactive owner", "1", &retired_session, {{"setup_done", "0"}}, kRefused, "1"},
      {"finishing", "0", &nobody, {{"setup_done", "1"}, {"setup_draft", ""}}, "ok", "1"},
      {"other keys", "1", &manager, {{"restaurant_name", "Hotel Surya"}}, "ok", "1"},
      {"owner", "1", &owner, {{"setup_done", "0"}}, "ok", "0"},
      {"already in setup", "0", &nobody, {{"setup_done", "0"}}, "ok", "0"},
  };
  for (const auto& c : cases) {
    // Needed for each case, because an accepted one leaves the setting changed; the "owner" case,
    // for example, ends at "0".
    db.exec(fmt::format("UPDATE settings SET value = '{}' WHERE key = 'setup_done'", c.before));
    EXPECT_EQ(save_settings_as(*c.session, c.settings), c.want) << c.what;
    EXPECT_EQ(db.text("SELECT value FROM settings WHERE key = 'setup_done'"), c.after) << c.what;
    // A refused write changes nothing, also among the other keys it carried.
    EXPECT_NE(db.text("SELECT value FROM settings WHERE key = 'restaurant_name'"), "Sneaky") << c.what;
  }
}

}  // namespace
}  // namespace backoffice
