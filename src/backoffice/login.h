#pragma once
// Turning a typed PIN into the staff member who signs in at the counter. A
// second member's PIN approving an action is core::verify_approver.

#include <string_view>

#include "backoffice/staff.h"
#include "base/result.h"
#include "core/db.h"
#include "core/pin.h"

namespace backoffice {

// The staff member who owns the PIN; remembered in `signed_in` on success.
base::Result<core::User> login(db::Connection& conn, SignedIn& signed_in, std::string_view pin);

}  // namespace backoffice
