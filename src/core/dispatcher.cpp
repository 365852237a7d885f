#include "core/dispatcher.h"

#include <fmt/format.h>

#include <cstdio>
#include <cstdlib>

namespace core {

std::unexpected<base::Error> job_stopped(std::string_view job, const std::exception& e) {
  return base::fail(fmt::format("The {} job stopped unexpectedly: {}", job, e.what()));
}

host::Answer to_answer(base::Result<nlohmann::json> result) {
  if (!result) return host::Answer::error(std::move(result).error());
  return host::Answer::json(*result);
}

host::Answer to_answer(base::Result<RawJson> result) {
  if (!result) return host::Answer::error(std::move(result).error());
  return host::Answer::json_text(std::move(result->text));
}

host::Answer to_answer(base::Result<host::Bytes> result) {
  if (!result) return host::Answer::error(std::move(result).error());
  return host::Answer::raw(std::move(*result));
}

host::Answer to_answer(base::Status result) {
  if (!result) return host::Answer::error(std::move(result).error());
  return host::Answer::null();
}

void Dispatcher::add(std::vector<Command> rows) {
  for (auto& row : rows) {
    if (commands_.contains(row.name)) {
      std::fprintf(stderr, "command table: %.*s is registered twice\n", static_cast<int>(row.name.size()),
                   row.name.data());
      std::abort();
    }
    const std::string name(row.name);
    commands_.emplace(name, std::move(row));
  }
}

std::vector<std::string_view> Dispatcher::names() const {
  std::vector<std::string_view> names;
  names.reserve(commands_.size());
  for (const auto& [name, command] : commands_) names.emplace_back(name);
  return names;
}

bool Dispatcher::invoke(const host::AppHandle& app, host::Invocation& invocation) const {
  // Names match byte for byte: no trimming, no case folding, no aliases.
  auto it = commands_.find(invocation.command);
  if (it == commands_.end()) return false;
  const Command& command = it->second;
  if (command.runs == Runs::Main) {
    run(app, command, invocation);
    return true;
  }
  // Run-time commands leave the event loop at once and answer when done.
  auto moved = std::make_shared<host::Invocation>(std::move(invocation));
  if (command.runs == Runs::Blocking) {
    app.runtime().spawn_blocking([this, app, &command, moved] { run(app, command, *moved); });
  } else {
    app.runtime().spawn([this, app, &command, moved] { run(app, command, *moved); });
  }
  return true;
}

namespace {

// Runs the body under what its row takes: the lock or the reader is held for
// the whole body and let go before the answer is sent.
host::Answer run_body(const Command& command, Call& call) {
  switch (command.takes) {
    case Takes::Writer: {
      auto locked = call.state->lock();
      call.conn = &locked.db();
      return command.handler(call);
    }
    case Takes::Reader: {
      auto reading = call.state->read();
      call.conn = &reading.db();
      return command.handler(call);
    }
    case Takes::Nothing:
    case Takes::State: break;
  }
  return command.handler(call);
}

}  // namespace

void Dispatcher::run(const host::AppHandle& app, const Command& command, host::Invocation& invocation) const {
  Call call{app, nullptr, nullptr, &invocation, command.name};
  if (command.takes != Takes::Nothing) {
    call.state = app.state();
    if (!call.state) {
      invocation.reply.send(host::Answer::error(fmt::format(
          "state not managed for field `state` on command `{}`. Register AppState with the application before "
          "this command is used.",
          command.name)));
      return;
    }
  }
  host::Answer answer;
  try {
    answer = run_body(command, call);
  } catch (const std::exception& e) {
    // A fault in one command must not take the till down at rush hour: the
    // lock and any open transaction were released on the way out, so record
    // the fault and answer it.
    base::report_fatal(e.what(), fmt::format("command {}", command.name));
    answer = host::Answer::error(fmt::format("Something went wrong: {}", e.what()));
  }
  invocation.reply.send(std::move(answer));
}

}  // namespace core
