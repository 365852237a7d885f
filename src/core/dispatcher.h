#pragma once
// The one road from the page to the program. Each subsystem declares its
// commands as rows beside their bodies (name, where it runs, what it takes,
// the body); the dispatcher takes the lock a row asks for before the body
// runs. Argument checking and the answers for unknown names, missing state and
// bad arguments come from here, never from a body.

#include <nlohmann/json.hpp>

#include <array>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/fatal.h"
#include "base/result.h"
#include "core/app_state.h"
#include "core/db.h"
#include "core/json_read.h"
#include "core/raw_json.h"
#include "host/app.h"

namespace core {

// Where a command's body runs: on the window's main thread, on a worker of
// the run time, or, for a body that is blocking work from end to end
// (printers, the spooler, the firewall and the network, the backup folder,
// which may be a USB drive or a file server), as a job on the run time's
// blocking pool, so that no worker waits for a printer. Nothing that talks
// to a device or the network runs on the main thread: the window would stop
// repainting while it waits.
enum class Runs { Main, Runtime, Blocking };

// What the dispatcher takes before the body runs.
enum class Takes {
  // No AppState: printers, the network probe, writing an export file.
  Nothing,
  // AppState, and the body locks for itself: only for work that must happen
  // outside the lock (talking to a printer or the network, reading or
  // writing a backup's file).
  State,
  // The writer's lock for the whole body; c.db() is the writer.
  Writer,
  // AppState::read() for the whole body; c.db() is a reader (or the writer
  // under its lock where there can be no reader). Nothing may write through it.
  Reader,
};

// What a body sees of its invocation.
struct Call {
  host::AppHandle app;
  std::shared_ptr<AppState> state;  // set for State, Writer and Reader
  db::Connection* conn = nullptr;   // set for Writer and Reader
  const host::Invocation* invocation = nullptr;
  std::string_view command;
  db::Connection& db() const { return *conn; }
};

using Handler = std::function<host::Answer(Call&)>;

// Reads one argument: the texts of a refused argument are the page's contract.
template <class T>
base::Result<T> read_arg(const Call& call, std::string_view key) {
  const auto& payload = call.invocation->payload;
  auto wrap = [&](std::string_view reason) {
    return base::input_error("invalid args `" + std::string(key) + "` for command `" + std::string(call.command) +
                             "`: " + std::string(reason));
  };
  if (std::holds_alternative<host::Bytes>(payload)) {
    return wrap("command " + std::string(call.command) + " expected a value for key " + std::string(key) +
                " but the IPC call used a bytes payload");
  }
  const auto& args = std::get<nlohmann::json>(payload);
  if (args.is_object()) {
    auto it = args.find(key);
    if (it != args.end()) {
      auto value = json_read::read<T>(*it);
      if (!value) return wrap(value.error().text);
      return value;
    }
  }
  if constexpr (json_read::detail::is_optional<T>::value) {
    return T{};
  } else {
    return wrap("command " + std::string(call.command) + " missing required key " + std::string(key));
  }
}

// Turns a body's result into the answer.
host::Answer to_answer(base::Result<nlohmann::json> result);
host::Answer to_answer(base::Result<RawJson> result);
host::Answer to_answer(base::Result<host::Bytes> result);
host::Answer to_answer(base::Status result);  // success answers null
inline host::Answer to_answer(host::Answer answer) { return answer; }

// Builds a handler that reads the arguments named in `keys`, in order, as the
// types A..., and then calls body(call, a...). The first refused argument is
// the answer and the body never runs.
template <class... A, class F>
Handler command(std::array<std::string_view, sizeof...(A)> keys, F body) {
  return [keys, body = std::move(body)](Call& call) -> host::Answer {
    std::tuple<std::optional<A>...> args;
    base::Error error;
    const bool ok = [&]<std::size_t... I>(std::index_sequence<I...>) {
      return ([&] {
        auto value = read_arg<A>(call, keys[I]);
        if (!value) {
          error = std::move(value).error();
          return false;
        }
        std::get<I>(args).emplace(std::move(*value));
        return true;
      }() && ...);
    }
    (std::index_sequence_for<A...>{});
    if (!ok) return host::Answer::error(error);
    return std::apply([&](auto&... a) { return to_answer(body(call, std::move(*a)...)); }, args);
  };
}

// The answer of a blocking job that threw: "The {job} job stopped
// unexpectedly: {reason}".
std::unexpected<base::Error> job_stopped(std::string_view job, const std::exception& e);

// Runs the blocking job of a command body; a job that throws gives its
// sentence instead of taking the command down.
template <class F>
base::Result<std::invoke_result_t<F&>> run_job(std::string_view job, F work) {
  try {
    return work();
  } catch (const std::exception& e) {
    return job_stopped(job, e);
  }
}

// One command: everything about it in one place, beside its body.
struct Command {
  std::string_view name;
  Runs runs;
  Takes takes;
  Handler handler;  // built by command<A...>({keys}, body)
};

class Dispatcher {
 public:
  // Adds commands; a name given twice is a programming error and aborts at
  // start-up.
  void add(std::vector<Command> rows);
  // Handles one invocation; false when no command has that exact name (the
  // shell's command protocol then answers that no such command exists).
  bool invoke(const host::AppHandle& app, host::Invocation& invocation) const;
  bool has(std::string_view name) const { return commands_.contains(name); }
  // Every command's name, sorted.
  std::vector<std::string_view> names() const;

 private:
  void run(const host::AppHandle& app, const Command& command, host::Invocation& invocation) const;
  std::map<std::string, Command, std::less<>> commands_;
};

}  // namespace core
