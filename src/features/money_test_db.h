#pragma once
// The table editor, stock and recipe commands on a migrated database, called
// the way the page calls them. Rows they do not write themselves are added
// with plain SQL.

#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <string>
#include <string_view>

#include "core/app_state.h"
#include "core/dispatcher.h"
#include "features/money_commands.h"
#include "features/test_db.h"
#include "shell/app.h"

namespace features::test {

class MoneyDb : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(db_.conn().exec("PRAGMA synchronous = OFF"));
    state_ = std::make_shared<core::AppState>(db_.take());
    app_ = shell::make_app("com.lumvaro.money-test");
    ASSERT_TRUE(app_.manage(state_));
    register_money_commands(dispatcher_);
  }

  // The answer's text, errors prefixed with "error: ".
  std::string call(std::string_view name, const nlohmann::json& args) {
    auto promise = std::make_shared<std::promise<shell::Answer>>();
    auto answer = promise->get_future();
    shell::Invocation inv{std::string(name), args, {},
                          shell::Reply([promise](shell::Answer a) { promise->set_value(std::move(a)); })};
    if (!dispatcher_.invoke(app_, inv)) return "not found";
    auto got = answer.get();
    return got.kind == shell::Answer::Kind::Error ? "error: " + got.text : got.text;
  }
  nlohmann::json call_json(std::string_view name, const nlohmann::json& args) {
    const std::string text = call(name, args);
    auto parsed = nlohmann::json::parse(text, nullptr, false);
    EXPECT_FALSE(parsed.is_discarded()) << name << ": " << text;
    return parsed;
  }

  void exec(std::string_view sql) {
    auto locked = state_->lock();
    auto status = locked->exec(sql);
    ASSERT_TRUE(status) << status.error() << "\n in: " << sql;
  }
  std::int64_t number(std::string_view sql) {
    auto locked = state_->lock();
    auto value = db::query_int64(*locked, sql);
    EXPECT_TRUE(value) << value.error() << "\n in: " << sql;
    return value.value_or(-1);
  }
  std::string text(std::string_view sql) {
    auto locked = state_->lock();
    auto value = db::query_text(*locked, sql);
    EXPECT_TRUE(value) << value.error() << "\n in: " << sql;
    return value.value_or("");
  }
  // Inserts with plain SQL and answers the new row's id.
  std::int64_t insert(std::string_view sql) {
    auto locked = state_->lock();
    auto status = locked->exec(sql);
    EXPECT_TRUE(status) << status.error() << "\n in: " << sql;
    return locked->last_insert_rowid();
  }

  TestDb db_;
  std::shared_ptr<core::AppState> state_;
  shell::AppHandle app_;
  core::Dispatcher dispatcher_;
};

}  // namespace features::test
