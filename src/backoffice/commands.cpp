#include "backoffice/commands.h"

#include <memory>

#include "backoffice/attendance.h"
#include "backoffice/audit.h"
#include "backoffice/day_purchase_search_commands.h"
#include "backoffice/editor_stock_commands.h"
#include "backoffice/login.h"
#include "backoffice/report_commands.h"
#include "backoffice/staff.h"
#include "core/dispatcher.h"

namespace backoffice {

namespace {

using core::Call;
using core::command;
using core::RawJson;
using core::Result;
using nlohmann::json;
using OptInt = std::optional<std::int64_t>;
using OptText = std::optional<std::string>;

RawJson user_answer(const core::User& user) { return RawJson{core::user_json(user)}; }

}  // namespace

void register_commands(core::Dispatcher& d) { register_commands(d, SettingsSaved{}); }

void register_commands(core::Dispatcher& d, SettingsSaved settings_saved) {
  // One counter, one signed-in member: shared by login, save_user and save_settings.
  auto signed_in = std::make_shared<SignedIn>();

  d.add({
      {"login", core::Runs::Main, core::Takes::State,
       command<std::string>({"pin"},
                            [signed_in](Call& c, std::string pin) -> Result<RawJson> {
                              return user_answer(TRY(login(*c.state, *signed_in, pin)));
                            })},
      {"verify_approver", core::Runs::Main, core::Takes::State,
       command<std::string>({"pin"},
                            [](Call& c, std::string pin) -> Result<RawJson> {
                              return user_answer(TRY(verify_approver(*c.state, pin)));
                            })},
      {"list_users", core::Runs::Main, core::Takes::State,
       command<>({},
                 [](Call& c) -> Result<RawJson> {
                   const auto users = TRY(list_users(*c.state));
                   std::string text = "[";
                   for (const auto& user : users) {
                     if (text.size() > 1) text += ',';
                     text += core::user_json(user);
                   }
                   text += ']';
                   return RawJson{std::move(text)};
                 })},
      {"save_user", core::Runs::Main, core::Takes::State,
       command<core::User, OptText, OptInt>(
           {"user", "pin", "editorId"},
           [signed_in](Call& c, core::User user, OptText pin, OptInt editor_id) -> core::Status {
             return upsert_user(*c.state, *signed_in, user, pin, editor_id);
           })},
      {"save_settings", core::Runs::Main, core::Takes::State,
       command<core::json_read::TextMap>(
           {"settings"},
           [signed_in, settings_saved](Call& c, core::json_read::TextMap settings) -> core::Status {
             TRY(save_settings(*c.state, *signed_in, settings));
             if (settings_saved) settings_saved(c.app, *c.state, settings);
             return {};
           })},
      {"log_audit", core::Runs::Main, core::Takes::State,
       command<std::string, OptInt, OptInt, OptText, OptInt, OptInt>(
           {"action", "orderId", "amount", "detail", "userId", "approvedBy"},
           [](Call& c, std::string action, OptInt order_id, OptInt amount, OptText detail, OptInt user_id,
              OptInt approved_by) -> core::Status {
             return insert_audit_entry(
                 *c.state, AuditInput{std::move(action), order_id, amount, std::move(detail), user_id, approved_by});
           })},
      {"list_audit", core::Runs::Runtime, core::Takes::State,
       command<std::string, std::string, OptInt>(
           {"from", "to", "limit"},
           [](Call& c, std::string from, std::string to, OptInt limit) -> Result<core::RawJson> {
             return list_audit(*c.state, from, to, limit);
           })},
      {"check_in_out", core::Runs::Main, core::Takes::State,
       command<std::int64_t>(
           {"userId"},
           [](Call& c, std::int64_t user_id) -> Result<json> { return json(TRY(check_in_out(*c.state, user_id))); })},
      {"list_attendance", core::Runs::Main, core::Takes::State,
       command<std::string, std::string>({"from", "to"},
                                         [](Call& c, std::string from, std::string to) -> Result<json> {
                                           return list_attendance(*c.state, from, to);
                                         })},
  });
  register_table_editor_stock_and_recipe_commands(d);
  register_day_purchase_and_search_commands(d);
  register_report_and_export_commands(d);
}

}  // namespace backoffice
