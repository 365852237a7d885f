#include "backoffice/login.h"

#include "base/json_parse.h"
#include "core/settings.h"

namespace backoffice {

namespace {

// A stored "approve" text decides alone; without one the role's default
// holds, and of the roles below the owner only a manager approves.
bool may_approve(const core::User& user) {
  if (user.role == "owner") return true;
  const auto permissions = base::json_read::parse_json(user.permissions);
  if (permissions && permissions->is_object()) {
    auto approve = permissions->find("approve");
    if (approve != permissions->end() && approve->is_string()) return approve->get_ref<const std::string&>() == "allow";
  }
  return user.role == "manager";
}

}  // namespace

base::Result<core::User> login(db::Connection& conn, SignedIn& signed_in, std::string_view pin) {
  auto user = TRY(core::user_by_pin(conn, pin));
  if (!user) return base::fail("Wrong PIN.");
  if (user->role == "captain" && TRY(core::setting_is(conn, "captain_enabled", "0"))) {
    return base::fail("Captain access is turned off in Settings.");
  }
  signed_in.remember(*user->id);
  return *user;
}

base::Result<core::User> verify_approver(db::Connection& conn, std::string_view pin) {
  auto user = TRY(core::user_by_pin(conn, pin));
  if (!user) return base::fail("Wrong PIN.");
  if (!may_approve(*user)) return base::fail("This PIN cannot approve. Ask a manager.");
  return *user;
}

}  // namespace backoffice
