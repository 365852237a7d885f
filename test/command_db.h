#pragma once
// A test fixture with the program's real database and command table: a
// migrated database in a temporary folder behind AppState, an application
// handle that manages it, and the commands of the subsystems under test.

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <future>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/app_state.h"
#include "core/db.h"
#include "core/dispatcher.h"
#include "core/settings.h"
#include "host/app.h"
#include "migrated_db.h"
#include "query_value.h"
#include "room_rows.h"
#include "temp_dir.h"

namespace testing_support {

class CommandDb : public ::testing::Test {
 protected:
  explicit CommandDb(std::initializer_list<RoomRows> rooms = {}) : rooms_(rooms) {}

  void SetUp() override {
    state_ = std::make_shared<core::AppState>(open_migrated_db(dir_ / "lumvaro.db"));
    app_ = host::make_app("com.lumvaro.test");
    ASSERT_TRUE(app_.manage(state_));
    for (const auto rows : rooms_) dispatcher_.add(rows());
  }

  // Invokes a command the way the page does and answers its one reply: the
  // JSON text, or the error sentence prefixed with "error: ".
  // `args` is JSON text or a JSON value.
  template <class Args = std::string_view>
  std::string call(std::string_view name, const Args& args = "{}") {
    if constexpr (std::is_convertible_v<const Args&, std::string_view>) {
      return invoke(name, nlohmann::json::parse(std::string_view(args)));
    } else {
      return invoke(name, nlohmann::json(args));
    }
  }

  std::string call(std::string_view name, const nlohmann::json& args) { return invoke(name, args); }

  std::string invoke(std::string_view name, const nlohmann::json& args) {
    auto promise = std::make_shared<std::promise<host::Answer>>();
    auto future = promise->get_future();
    host::Invocation invocation{
        std::string(name), args, {}, host::Reply([promise](host::Answer a) { promise->set_value(std::move(a)); })};
    if (!dispatcher_.invoke(app_, invocation)) return "not registered";
    auto answer = future.get();
    if (answer.kind == host::Answer::Kind::Error) return "error: " + answer.text;
    return answer.text;
  }

  void exec(std::string_view sql) {
    auto locked = state_->lock();
    auto status = locked->exec(sql);
    ASSERT_TRUE(status) << status.error() << "\n in: " << sql;
  }

  // Runs `sql` past the rule triggers of the columns (PastTheRules).
  void exec_past_rules(std::string_view sql) {
    auto locked = state_->lock();
    PastTheRules past(locked.db());
    auto status = locked->exec(sql);
    ASSERT_TRUE(status) << status.error() << "\n in: " << sql;
  }

  // The one value of a query, as a number or as text.
  std::int64_t number(std::string_view sql) {
    auto locked = state_->lock();
    return query_number(locked.db(), sql);
  }
  std::string text(std::string_view sql) {
    auto locked = state_->lock();
    return query_text(locked.db(), sql);
  }

  // Every row of a query: columns joined by '|', rows by '\n'; NULL as "NULL".
  template <class... A>
  std::string rows(std::string_view sql, const A&... args) {
    auto locked = state_->lock();
    return query_rows(locked.db(), sql, args...);
  }

  // Runs one statement with bound values; answers the last inserted row id.
  template <class... A>
  std::int64_t insert(std::string_view sql, const A&... args) {
    auto locked = state_->lock();
    auto done = db::execute(locked.db(), sql, args...);
    EXPECT_TRUE(done) << done.error() << "\n in: " << sql;
    return locked->last_insert_rowid();
  }

  void set_setting(std::string_view key, std::string_view value) {
    auto locked = state_->lock();
    auto done = core::put_setting(locked.db(), key, value);
    EXPECT_TRUE(done) << done.error();
  }

  TempDir dir_;
  std::shared_ptr<core::AppState> state_;
  host::AppHandle app_;
  core::Dispatcher dispatcher_;

 private:
  std::vector<RoomRows> rooms_;
};

}  // namespace testing_support
