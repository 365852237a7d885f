/*
 * Runs the staff, audit and attendance commands through a real dispatcher, from JSON arguments to
 * the answer's text. The fixture prepares a test database, hands it to an AppState managed by the
 * app, and registers the three command tables; run() then invokes a command by name and waits for
 * its reply. One test walks a table of argument errors and answers, and the others follow how
 * signing in and the first-run set-up decide who may change the owner or the settings. Within a
 * test the calls share one database and one signed-in member, so their order matters.
 */
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <future>

#include "backoffice/attendance_commands.h"
#include "backoffice/audit_commands.h"
#include "backoffice/staff_commands.h"
#include "backoffice/test_db.h"
#include "core/dispatcher.h"

namespace backoffice {
namespace {

using nlohmann::json;
using test::kOwnerPin;

// The staff, audit and attendance commands as the page reaches them: argument keys and types, answers as
// JSON text. The installation is past its first-run set-up unless a test
// says otherwise.
class CommandsTest : public ::testing::Test {
 protected:
  // The database must be prepared before db.take() hands it to the AppState; from then on the
  // tests reach it through commands. The owner already has id 1, so Asha becomes id 2, a number
  // the expected answers rely on.
  void SetUp() override {
    db.add_user("Asha", "4321", "cashier");
    // setup_done_ is read here and nowhere later, so a derived fixture has to change it before
    // calling this SetUp.
    if (setup_done_) db.exec("UPDATE settings SET value = '1' WHERE key = 'setup_done'");
    app = host::make_app("com.lumvaro.test");
    ASSERT_TRUE(app.manage(std::make_shared<core::AppState>(db.take())));
    dispatcher.add(staff_commands());
    dispatcher.add(audit_commands());
    dispatcher.add(attendance_commands());
  }
  // The answer's text, errors prefixed with "error: ".
  std::string run(const std::string& name, const std::string& args) {
    // The promise is held by shared_ptr so that the reply callback owns a share of it and can
    // still set the answer from whichever thread the command runs on.
    auto promise = std::make_shared<std::promise<host::Answer>>();
    auto answer = promise->get_future();
    host::Invocation inv{
        name, json::parse(args), {}, host::Reply([promise](host::Answer a) { promise->set_value(std::move(a)); })};
    // Leave before get() when the name is not registered: no command has run to set the promise,
    // and the wait would not end.
    if (!dispatcher.invoke(app, inv)) return "not found";
    auto got = answer.get();
    return got.kind == host::Answer::Kind::Error ? "error: " + got.text : got.text;
  }

  test::TestDb db;
  host::AppHandle app;
  core::Dispatcher dispatcher;
  bool setup_done_ = true;
};

// A new installation, before its set-up has finished.
class FirstRunCommandsTest : public CommandsTest {
 protected:
  // The flag has to be cleared before the base SetUp, which reads it to decide whether to mark the
  // set-up as done.
  void SetUp() override {
    setup_done_ = false;
    CommandsTest::SetUp();
  }
};

TEST_F(CommandsTest, ArgumentsAndAnswers) {
  const std::string owner = R"({"id":1,"name":"Owner","role":"owner","active":true,"permissions":""})";
  // The spaces around the PIN are deliberate: login and verify_approver are both expected to
  // accept it as if they were not there.
  const std::string pin_arg = json{{"pin", " " + kOwnerPin + " "}}.dump();
  // The cases run in order on one database, and later ones depend on earlier ones. The one
  // save_user that succeeds gives Ravi id 3, which list_users then shows; the refused attempts
  // before and after it, Jo's included, leave no row. Likewise the same check_in_out call answers
  // "in" the first time and "out" the second.
  struct Case {
    const char* command;
    std::string args;
    std::string want;
  } cases[] = {
      {"login", pin_arg, owner},
      {"login", R"({"pin":"0000"})", "error: Wrong PIN."},
      {"login", R"({"pin":1234})",
       "error: invalid args `pin` for command `login`: invalid type: integer `1234`, expected a string"},
      {"login", R"({})", "error: invalid args `pin` for command `login`: command login missing required key pin"},
      {"verify_approver", pin_arg, owner},
      {"verify_approver", R"({"pin":"4321"})", "error: This PIN cannot approve. Ask a manager."},
      {"save_user", R"({"user":[null,"Ravi","cashier",true]})",
       "error: invalid args `user` for command `save_user`: invalid type: sequence, expected struct User"},
      {"save_user", R"({"user":{"name":"Ravi","role":"cashier"}})",
       "error: invalid args `user` for command `save_user`: missing field `active`"},
      {"save_user", R"({"user":{"id":2.0,"name":"Ravi","role":"cashier","active":true}})",
       "error: invalid args `user` for command `save_user`: invalid type: floating point `2.0`, expected i64"},
      {"save_user", R"({"user":{"name":"Ravi","role":"cashier","active":true},"pin":5678})",
       "error: invalid args `pin` for command `save_user`: invalid type: integer `5678`, expected a string"},
      {"save_user", R"({"user":{"name":"Ravi","role":"cashier","active":true},"pin":"5678","editorId":"1"})",
       "error: invalid args `editorId` for command `save_user`: invalid type: string \"1\", expected i64"},
      {"save_user", R"({"user":{"name":"Ravi","role":"cashier","active":false,"extra":1},"pin":"5678"})", "null"},
      {"save_user", R"({"user":{"id":null,"name":"Jo","role":"captain","active":true},"pin":null,"editorId":null})",
       "error: Set a PIN for the new staff member."},
      {"list_users", "{}",
       R"([{"id":2,"name":"Asha","role":"cashier","active":true,"permissions":""},)" + owner +
           R"(,{"id":3,"name":"Ravi","role":"cashier","active":false,"permissions":""}])"},
      {"log_audit", R"({"action":"reprint","orderId":null,"detail":"LM/7","userId":2,"approvedBy":1})", "null"},
      {"log_audit", R"({"orderId":5})",
       "error: invalid args `action` for command `log_audit`: command log_audit missing required key action"},
      {"log_audit", R"({"action":"cancel","amount":1.5})",
       "error: invalid args `amount` for command `log_audit`: invalid type: floating point `1.5`, expected i64"},
      {"list_audit", R"({"from":"2000-01-01"})",
       "error: invalid args `to` for command `list_audit`: command list_audit missing required key to"},
      {"list_audit", R"({"from":"2000-01-01","to":"2000-01-02"})", "[]"},
      {"check_in_out", R"({"userId":2})", R"("in")"},
      {"check_in_out", R"({"userId":2})", R"("out")"},
      {"check_in_out", R"({"userId":"2"})",
       "error: invalid args `userId` for command `check_in_out`: invalid type: string \"2\", expected i64"},
      {"list_attendance", R"({"from":"2000-01-01","to":"2000-01-02"})", "[]"},
      {"list_attendance", R"({"to":"2000-01-02"})",
       "error: invalid args `from` for command `list_attendance`: command list_attendance missing required key from"},
  };
  for (const auto& c : cases) EXPECT_EQ(run(c.command, c.args), c.want) << c.command << " " << c.args;
}

// save_user trusts the editor only when it is who signed in through login.
TEST_F(CommandsTest, LoginDecidesWhoEditsAsOwner) {
  // The same request is sent twice, claiming editorId 1 both times, so only the login before each
  // one can make the answers differ.
  const std::string new_pin =
      R"({"user":{"id":1,"name":"Owner","role":"owner","active":true},"pin":"9911","editorId":1})";
  // The first seven characters, {"id":2, are enough to show who signed in.
  ASSERT_EQ(run("login", R"({"pin":"4321"})").substr(0, 7), R"({"id":2)");
  // Asha, a cashier, is signed in, so naming the owner as editor does not help.
  EXPECT_EQ(run("save_user", new_pin), "error: Only the owner can change an owner's PIN or role.");
  ASSERT_EQ(run("login", json{{"pin", kOwnerPin}}.dump()).substr(0, 7), R"({"id":1)");
  EXPECT_EQ(run("save_user", new_pin), "null");
  // Signing in with 9911 shows that the accepted save really replaced the owner's PIN.
  EXPECT_EQ(run("login", R"({"pin":"9911"})").substr(0, 7), R"({"id":1)");
}

// The set-up names the owner and sets the owner's PIN before anyone can sign
// in; finishing it closes that door, and only the signed-in owner opens it again.
TEST_F(FirstRunCommandsTest, SetupSetsTheOwnerUntilItIsDone) {
  // Builds the same owner record each time with only the PIN changed, so a different answer can
  // come only from the state of the set-up.
  const auto owner_pin = [](const char* pin) {
    return json{{"user", {{"id", 1}, {"name", "Asha Patil"}, {"role", "owner"}, {"active", true}}},
                {"pin", pin},
                {"editorId", 1}}
        .dump();
  };
  // Nobody has signed in yet; the save passes because the set-up is still unfinished.
  EXPECT_EQ(run("save_user", owner_pin("5566")), "null");
  EXPECT_EQ(run("save_settings", R"({"settings":{"setup_done":"1","setup_draft":""}})"), "null");
  // Saving setup_done as "1" has ended the exception, so the kind of request that passed a moment
  // ago is now refused.
  EXPECT_EQ(run("save_user", owner_pin("7788")), "error: Only the owner can change an owner's PIN or role.");
  EXPECT_EQ(run("save_settings", R"({"settings":{"setup_done":"0"}})"),
            "error: Only the owner can start the first-run setup again.");
  // 5566 still signs the owner in, so the refused change to 7788 was not stored. With the owner
  // signed in, the setup_done change refused above goes through.
  ASSERT_EQ(run("login", R"({"pin":"5566"})").substr(0, 7), R"({"id":1)");
  EXPECT_EQ(run("save_settings", R"({"settings":{"setup_done":"0"}})"), "null");
}

}  // namespace
}  // namespace backoffice
