#pragma once
// A till's database opened as the program opens it (WAL, synchronous = FULL),
// with the commands a benchmark calls through the real command table, so the
// times include what a cashier's call pays for: argument reading, the lock
// and the answer's text.

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <future>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/setup.h"
#include "base/result.h"
#include "core/app_state.h"
#include "core/db.h"
#include "core/dispatcher.h"
#include "host/app.h"
#include "room_rows.h"

namespace bench {

class Till {
 public:
  static base::Result<std::unique_ptr<Till>> open(const std::filesystem::path& file, std::string_view app_id,
                                                  std::initializer_list<testing_support::RoomRows> rooms) {
    auto conn = TRY(app::open_database(file));
    auto till = std::unique_ptr<Till>(new Till());
    till->state_ = std::make_shared<core::AppState>(std::move(conn));
    till->app_ = host::make_app(std::string(app_id));
    till->app_.manage(till->state_);
    for (const auto rows : rooms) till->dispatcher_.add(rows());
    return till;
  }

  // The command's answer text, or its refusal named by the command.
  base::Result<std::string> call(std::string_view name, const nlohmann::json& args = nlohmann::json::object()) {
    auto promise = std::make_shared<std::promise<host::Answer>>();
    auto future = promise->get_future();
    host::Invocation invocation{
        std::string(name), args, {}, host::Reply([promise](host::Answer a) { promise->set_value(std::move(a)); })};
    if (!dispatcher_.invoke(app_, invocation)) return base::fail(fmt::format("{} is not registered", name));
    auto answer = future.get();
    if (answer.kind == host::Answer::Kind::Error) return base::fail(fmt::format("{}: {}", name, answer.text));
    return answer.text;
  }

  core::AppState& state() { return *state_; }
  const host::AppHandle& app() const { return app_; }

 private:
  Till() = default;
  std::shared_ptr<core::AppState> state_;
  host::AppHandle app_;
  core::Dispatcher dispatcher_;
};

}  // namespace bench
