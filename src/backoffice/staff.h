#pragma once
// Staff members: the list, and saving one under the rules for roles, owner
// rights, PINs and permissions.

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "core/db.h"
#include "core/json_read.h"
#include "core/pin.h"

namespace backoffice {

// The staff member of the last successful login at this counter. The page
// names the editor of a staff change itself, so an owner's rights are granted
// only to the editor who really signed in as that owner.
class SignedIn {
 public:
  void remember(std::int64_t user_id) {
    std::lock_guard lock(mutex_);
    user_id_ = user_id;
  }
  std::optional<std::int64_t> user_id() const {
    std::lock_guard lock(mutex_);
    return user_id_;
  }

 private:
  mutable std::mutex mutex_;
  std::optional<std::int64_t> user_id_;
};

// Active staff first, then by role and name.
base::Result<std::vector<core::User>> list_users(db::Connection& conn);

// Fails with "Staff member {id} was not found." for an id that names no one.
base::Status require_staff_member(db::Connection& conn, std::int64_t user_id);

// What a saved change of a staff member changed that others follow.
struct UserSaved {
  // A member's PIN changed: their devices sign in with the new one, and
  // none is judged while the member waits until it has.
  std::optional<std::int64_t> pin_changed;
};

// Adds (no id) or changes a staff member. `pin` none or blank keeps the
// stored PIN; `editor_id` is the staff member the page says makes the change.
base::Result<UserSaved> upsert_user(db::Connection& conn, const SignedIn& signed_in, const core::User& user,
                                    const std::optional<std::string>& pin, std::optional<std::int64_t> editor_id);

// Writes the settings; sending `setup_done` back to "0" after the set-up
// needs the owner who signed in.
base::Status save_settings(db::Connection& conn, const SignedIn& signed_in, const core::json_read::TextMap& settings);

}  // namespace backoffice
