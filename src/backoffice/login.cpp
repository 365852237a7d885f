/*
 * Finds the typed PIN's owner, refuses a captain while the captain_enabled setting is exactly "0",
 * and records the id in signed_in only after both checks pass.
 */
#include "backoffice/login.h"

#include "core/settings.h"

namespace backoffice {

base::Result<core::User> login(db::Connection& conn, SignedIn& signed_in, std::string_view pin) {
  auto user = TRY(core::user_by_pin(conn, pin));
  if (!user) return base::fail("Wrong PIN.");
  if (user->role == "captain" && TRY(core::setting_is(conn, "captain_enabled", "0"))) {
    return base::fail("Captain access is turned off in Settings.");
  }
  signed_in.remember(*user->id);
  return *user;
}

}  // namespace backoffice
