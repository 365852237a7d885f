/*
 * Fills a dispatcher with the back office's commands. The table here covers staff, settings, audit
 * and attendance; the remaining groups are added by their own register functions at the end. Each
 * entry says where it runs and what it takes, and its lambda passes the typed arguments to a body
 * function, with TRY handing a failure back as the command's answer. The commands that depend on
 * who is signed in share one SignedIn object, made anew at each registration and kept alive by the
 * lambdas that capture it.
 */
#include "backoffice/commands.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "backoffice/attendance.h"
#include "backoffice/audit.h"
#include "backoffice/day_close_commands.h"
#include "backoffice/login.h"
#include "backoffice/purchase_commands.h"
#include "backoffice/recipe_commands.h"
#include "backoffice/report_commands.h"
#include "backoffice/search_commands.h"
#include "backoffice/staff.h"
#include "backoffice/stock_commands.h"
#include "backoffice/table_editor_commands.h"
#include "core/dispatcher.h"
#include "core/pin.h"

namespace backoffice {

namespace {

using core::Call;
using core::command;
using core::RawJson;
using core::Result;
using core::Runs;
using core::Takes;
using nlohmann::json;
using OptInt = std::optional<std::int64_t>;
using OptText = std::optional<std::string>;

RawJson user_answer(const core::User& user) { return RawJson{core::user_json(user)}; }

}  // namespace

// The empty SettingsSaved means that nothing follows a save: save_settings tests the function
// before calling it, since calling an empty std::function throws.
void register_commands(core::Dispatcher& d) { register_commands(d, SettingsSaved{}); }

void register_commands(core::Dispatcher& d, SettingsSaved settings_saved) {
  // One counter, one signed-in member: shared by login, save_user and save_settings.
  auto signed_in = std::make_shared<SignedIn>();

  d.add({
      // Staff
      {"login", Runs::Main, Takes::Writer,
       command<std::string>({"pin"},
                            [signed_in](Call& c, std::string pin) -> Result<RawJson> {
                              return user_answer(TRY(login(c.db(), *signed_in, pin)));
                            })},
      {"verify_approver", Runs::Main, Takes::Writer,
       command<std::string>({"pin"},
                            [](Call& c, std::string pin) -> Result<RawJson> {
                              // Unlike login, this is not handed signed_in, so a manager who
                              // approves something at the counter does not take the place of the
                              // member signed in there.
                              return user_answer(TRY(verify_approver(c.db(), pin)));
                            })},
      {"list_users", Runs::Main, Takes::Writer,
       command<>({}, [](Call& c) -> Result<RawJson> { return RawJson{core::users_json(TRY(list_users(c.db())))}; })},
      {"save_user", Runs::Main, Takes::Writer,
       command<core::User, OptText, OptInt>(
           {"user", "pin", "editorId"},
           [signed_in](Call& c, core::User user, OptText pin, OptInt editor_id) -> core::Status {
             // editor_id is only what the page claims. signed_in goes with it so that the claim
             // can be held against the member who came in through login.
             return upsert_user(c.db(), *signed_in, user, pin, editor_id);
           })},
      // Takes the state: what follows a saved change of settings runs with
      // the database unlocked.
      {"save_settings", Runs::Main, Takes::State,
       command<core::json_read::TextMap>(
           {"settings"}, [signed_in, settings_saved](Call& c, core::json_read::TextMap settings) -> core::Status {
             {
               // The lock lives only in this inner block. A failed save returns from here through
               // TRY, releasing the lock and skipping the work that follows; a good one releases
               // it at the closing brace, before settings_saved is given the state.
               auto db = c.state->lock();
               TRY(save_settings(*db, *signed_in, settings));
             }
             if (settings_saved) settings_saved(c.app, *c.state, settings);
             return {};
           })},

      // Audit
      {"log_audit", Runs::Main, Takes::Writer,
       command<std::string, OptInt, OptInt, OptText, OptInt, OptInt>(
           {"action", "orderId", "amount", "detail", "userId", "approvedBy"},
           [](Call& c, std::string action, OptInt order_id, OptInt amount, OptText detail, OptInt user_id,
              OptInt approved_by) -> core::Status {
             return insert_audit_entry(
                 c.db(), AuditInput{std::move(action), order_id, amount, std::move(detail), user_id, approved_by});
           })},
      {"list_audit", Runs::Runtime, Takes::Reader,
       command<std::string, std::string, OptInt>(
           {"from", "to", "limit"},
           [](Call& c, std::string from, std::string to, OptInt limit) { return list_audit(c.db(), from, to, limit); })},

      // Attendance
      {"check_in_out", Runs::Main, Takes::Writer,
       command<std::int64_t>({"userId"}, [](Call& c, std::int64_t user_id) -> Result<json> {
         // Wrapping the result in json makes the answer a JSON value, so the page receives "in" or
         // "out" with its quotes.
         return json(TRY(check_in_out(c.db(), user_id)));
       })},
      {"list_attendance", Runs::Main, Takes::Writer,
       command<std::string, std::string>(
           {"from", "to"}, [](Call& c, std::string from, std::string to) { return list_attendance(c.db(), from, to); })},
  });
  // These groups receive the dispatcher alone, so neither the signed-in member nor settings_saved
  // reaches them from here.
  register_table_editor_commands(d);
  register_stock_commands(d);
  register_recipe_commands(d);
  register_day_close_commands(d);
  register_purchase_commands(d);
  register_search_commands(d);
  register_report_commands(d);
}

}  // namespace backoffice
