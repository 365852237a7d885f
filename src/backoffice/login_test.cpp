/*
 * Checks login and core::verify_approver against a test database, comparing most outcomes as text.
 * Both take a PIN but follow different rules: login heeds the captain switch and updates
 * signed_in, while approval goes by role and stored permissions and is not handed signed_in.
 * GoogleTest builds the fixture anew for each test, so db and signed_in start over there, yet the
 * rows of one case table share them.
 */
#include "backoffice/login.h"

#include <gtest/gtest.h>

#include <optional>

#include "backoffice/test_db.h"
#include "core/settings.h"

namespace backoffice {
namespace {

using test::kOwnerId;
using test::kOwnerPin;

class LoginTest : public ::testing::Test {
 protected:
  // "ok:<name>" or the error sentence.
  std::string sign_in(std::string_view pin) {
    auto user = login(db.conn(), signed_in, pin);
    return user ? "ok:" + user->name : user.error().text;
  }
  std::string approve(std::string_view pin) {
    auto user = core::verify_approver(db.conn(), pin);
    return user ? "ok:" + user->name : user.error().text;
  }

  test::TestDb db;
  SignedIn signed_in;
};

TEST_F(LoginTest, CaptainsNeedTheSwitchOnlyToSignIn) {
  db.add_user("Meera", "2001", "manager");
  db.add_user("Chetan", "2002", "cashier");
  // A captain cannot approve by role alone, so Kiran gets a stored "allow"; otherwise the approve
  // check below would fail whatever the switch says.
  db.add_user("Kiran", "2003", "captain", true, R"({"approve":"allow"})");
  struct Case {
    std::optional<const char*> captain_enabled;  // none = no such setting
    const char* pin;
    const char* want_login;
  } cases[] = {
      {"1", "2003", "ok:Kiran"},
      {std::nullopt, "2003", "ok:Kiran"},
      {"", "2003", "ok:Kiran"},
      {" 0", "2003", "ok:Kiran"},  // only exactly "0" turns it off
      {"0", "2003", "Captain access is turned off in Settings."},
      {"0", "2002", "ok:Chetan"},
      {"0", "2001", "ok:Meera"},
      {"0", kOwnerPin.c_str(), "ok:Owner"},
  };
  for (const auto& c : cases) {
    // Clears what the previous row stored. Without this the second row, meant to run with no
    // setting, would still find the "1" of the first.
    db.exec("DELETE FROM settings WHERE key = 'captain_enabled'");
    if (c.captain_enabled) {
      ASSERT_TRUE(core::put_setting(db.conn(), "captain_enabled", *c.captain_enabled));
    }
    EXPECT_EQ(sign_in(c.pin), c.want_login) << c.pin << " with " << c.captain_enabled.value_or("<none>");
    // Approval ignores the switch: the captain here may approve.
    if (std::string_view(c.pin) == "2003") {
      EXPECT_EQ(approve(c.pin), "ok:Kiran");
    }
  }
}

// Except for owners, a string under "approve" decides: "allow" approves, while "approval", "deny"
// or even "" refuses. Anything else, such as a missing key, an array or broken JSON, falls back to
// the role, which lets a manager approve but not a cashier or captain.
TEST_F(LoginTest, ApprovalByRoleAndStoredPermissions) {
  struct Case {
    const char* role;
    const char* permissions;
    bool approves;
  } cases[] = {
      {"owner", "", true},
      {"owner", R"({"approve":"deny"})", true},  // owners are never limited
      {"manager", "", true},
      {"manager", R"({"approve":"allow"})", true},
      {"manager", R"({"approve":"approval"})", false},
      {"manager", R"({"approve":"deny"})", false},
      {"manager", R"({"approve":""})", false},
      {"manager", R"({"approve":true})", true},  // not a string: the role decides
      {"manager", R"({"discount":"deny"})", true},
      {"manager", R"(["approve","deny"])", true},
      {"manager", "not json", true},
      {"cashier", "", false},
      {"cashier", R"({"approve":"allow"})", true},
      {"cashier", R"({"approve":"approval"})", false},
      {"cashier", R"(["allow"])", false},
      {"cashier", "not json", false},
      {"captain", "", false},
      {"captain", R"({"approve":"allow"})", true},
  };
  int n = 0;
  for (const auto& c : cases) {
    // Earlier users stay in the table, so each row needs a PIN of its own: 5000 for the first,
    // 5017 for the last.
    const std::string pin = std::to_string(5000 + n++);
    const std::string name = std::string(c.role) + " " + c.permissions;
    {
      // Permissions no writer may store any more are still read safely.
      testing_support::PastTheRules past(db.conn());
      db.add_user(name, pin, c.role, true, c.permissions);
    }
    EXPECT_EQ(approve(pin), c.approves ? "ok:" + name : "This PIN cannot approve. Ask a manager.") << name;
  }
}

TEST_F(LoginTest, PinsAreTrimmedAndOnlyActiveStaffSignIn) {
  db.add_user("Asha", "4321", "cashier");
  // Ravi's role would let him approve, so his refusal in both calls comes from being inactive.
  db.add_user("Ravi", "5555", "manager", false);
  struct Case {
    const char* pin;
    const char* want;  // for both commands, with Asha refused approval
  } cases[] = {
      {"4321", "ok:Asha"},    {" 4321\t", "ok:Asha"}, {"\n4321 ", "ok:Asha"},
      {"5555", "Wrong PIN."},  // deactivated manager
      {"0000", "Wrong PIN."}, {"", "Wrong PIN."},     {"   ", "Wrong PIN."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(sign_in(c.pin), c.want) << c.pin;
    // Asha's PIN is found, but a cashier may not approve; the other rows expect the same error
    // from both calls.
    const std::string want_approve =
        std::string_view(c.want) == "ok:Asha" ? "This PIN cannot approve. Ask a manager." : c.want;
    EXPECT_EQ(approve(c.pin), want_approve) << c.pin;
  }
}

TEST_F(LoginTest, SharedPinSignsInTheLowestId) {
  // Only data written around the save rules can share a PIN.
  const auto first = db.add_user("First", "7777", "cashier");
  db.add_user("Second", "7777", "manager");
  EXPECT_EQ(sign_in("7777"), "ok:First");
  EXPECT_EQ(signed_in.user_id(), first);
  // Second is a manager and could approve, so this refusal shows that approval also stops at the
  // lowest id.
  EXPECT_EQ(approve("7777"), "This PIN cannot approve. Ask a manager.");
}

TEST_F(LoginTest, RemembersOnlySuccessfulLogins) {
  const auto captain = db.add_user("Kiran", "2003", "captain");
  const auto cashier = db.add_user("Asha", "4321", "cashier");
  EXPECT_EQ(signed_in.user_id(), std::nullopt);
  // The owner signs in first so that the refusals below have an id they could wrongly clear or
  // replace.
  auto owner = login(db.conn(), signed_in, kOwnerPin);
  ASSERT_TRUE(owner);
  EXPECT_EQ(owner->id, kOwnerId);
  EXPECT_EQ(owner->role, "owner");
  EXPECT_TRUE(owner->active);
  EXPECT_EQ(signed_in.user_id(), kOwnerId);

  EXPECT_EQ(sign_in("9999"), "Wrong PIN.");
  ASSERT_TRUE(core::put_setting(db.conn(), "captain_enabled", "0"));
  EXPECT_EQ(sign_in("2003"), "Captain access is turned off in Settings.");
  EXPECT_EQ(approve("4321"), "This PIN cannot approve. Ask a manager.");
  EXPECT_EQ(signed_in.user_id(), kOwnerId);

  EXPECT_EQ(sign_in("4321"), "ok:Asha");
  EXPECT_EQ(signed_in.user_id(), cashier);
  ASSERT_TRUE(core::put_setting(db.conn(), "captain_enabled", "1"));
  EXPECT_EQ(sign_in("2003"), "ok:Kiran");
  EXPECT_EQ(signed_in.user_id(), captain);
}

}  // namespace
}  // namespace backoffice
