#pragma once
// Turning a typed PIN into a staff member: signing in at the counter, and a
// second member's PIN approving an action.

#include <string_view>

#include "backoffice/staff.h"
#include "base/result.h"
#include "core/db.h"
#include "core/pin.h"

namespace backoffice {

// The staff member who owns the PIN; remembered in `signed_in` on success.
base::Result<core::User> login(db::Connection& conn, SignedIn& signed_in, std::string_view pin);
// The staff member who owns the PIN, when they may approve.
base::Result<core::User> verify_approver(db::Connection& conn, std::string_view pin);

}  // namespace backoffice
