#include "backoffice/staff_commands.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "backoffice/login.h"
#include "backoffice/staff.h"
#include "core/dispatcher.h"
#include "core/pin.h"

namespace backoffice {

namespace {

using base::Result;
using core::Call;
using core::command;
using core::RawJson;
using core::Runs;
using core::Takes;
using OptInt = std::optional<std::int64_t>;
using OptText = std::optional<std::string>;

RawJson user_answer(const core::User& user) { return RawJson{core::user_json(user)}; }

}  // namespace

std::vector<core::Command> staff_commands(std::shared_ptr<SignedIn> signed_in, SettingsSaved settings_saved,
                                          core::DeviceKeysChanged keys_changed, PinChanged pin_changed) {
  // One counter, one signed-in member: remembered by login, asked by
  // save_user, save_settings and the commands that act on their word.
  return {
      {"login", Runs::Main, Takes::Writer,
       command<std::string>({"pin"},
                            [signed_in](Call& c, std::string pin) -> Result<RawJson> {
                              return user_answer(TRY(login(c.db(), *signed_in, pin)));
                            })},
      {"verify_approver", Runs::Main, Takes::Writer,
       command<std::string>({"pin"},
                            [](Call& c, std::string pin) -> Result<RawJson> {
                              return user_answer(TRY(core::verify_approver(c.db(), pin)));
                            })},
      {"list_users", Runs::Main, Takes::Writer,
       command<>({}, [](Call& c) -> Result<RawJson> { return RawJson{core::users_json(TRY(list_users(c.db())))}; })},
      {"save_user", Runs::Main, Takes::Writer,
       command<core::User, OptText, OptInt>(
           {"user", "pin", "editorId"},
           [signed_in, keys_changed, pin_changed](Call& c, core::User user, OptText pin,
                                                  OptInt editor_id) -> base::Status {
             const UserSaved saved = TRY(upsert_user(c.db(), *signed_in, user, pin, editor_id));
             // Still under the lock: no phone's request finds a key given up here.
             if (keys_changed) keys_changed(c.db());
             // A changed PIN is usually one someone else learned, and the
             // member's devices wait for wrong PINs sent with the old one:
             // the devices that sign in with the new one are judged at
             // once, against the member's count.
             if (pin_changed && saved.pin_changed) pin_changed(c.db(), *saved.pin_changed, signed_in->user_id());
             return {};
           })},
      // Takes the state: what follows a saved change of settings runs with
      // the database unlocked.
      {"save_settings", Runs::Main, Takes::State,
       command<core::json_read::TextMap>(
           {"settings"},
           [signed_in, settings_saved](Call& c, core::json_read::TextMap settings) -> base::Status {
             {
               auto db = c.state->lock();
               TRY(save_settings(*db, *signed_in, settings));
             }
             if (settings_saved) settings_saved(c.app, *c.state, settings);
             return {};
           })},
  };
}

}  // namespace backoffice
