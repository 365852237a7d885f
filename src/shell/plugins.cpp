#include "shell/plugins.h"

#include <fmt/format.h>

namespace shell {

namespace {

const nlohmann::json* argument(const Invocation& invocation, std::string_view key) {
  const auto* args = std::get_if<nlohmann::json>(&invocation.payload);
  if (!args || !args->is_object()) return nullptr;
  const auto it = args->find(key);
  return it == args->end() ? nullptr : &*it;
}

std::string bad_argument(const Invocation& invocation, std::string_view key, std::string_view wanted) {
  return fmt::format("invalid args `{}` for command `{}`: expected {}", key, invocation.command, wanted);
}

}  // namespace

void run_shell_command(ShellHost& host, const Caller& caller, const Invocation& invocation) {
  const Reply& reply = invocation.reply;
  const std::string_view command = invocation.command;
  if (auto allowed = check_shell_call(command, caller); !allowed) {
    reply.send(Answer::error(allowed.error()));
    return;
  }

  if (command == op::kWindowMaximize) {
    host.maximize(reply);
  } else if (command == op::kWindowDestroy) {
    host.destroy(reply);
  } else if (command == op::kOpenUrl) {
    const auto* url = argument(invocation, "url");
    if (!url || !url->is_string()) return reply.send(Answer::error(bad_argument(invocation, "url", "a text")));
    // A program named by the page would let the page start any program.
    if (const auto* with = argument(invocation, "with"); with && !with->is_null()) {
      return reply.send(Answer::error("Opening an address with a chosen program is not supported."));
    }
    auto address = url->get<std::string>();
    if (auto in_scope = check_open_address(address); !in_scope) return reply.send(Answer::error(in_scope.error()));
    host.open_url(std::move(address), reply);
  } else if (command == op::kRevealItem) {
    const auto* paths = argument(invocation, "paths");
    std::vector<std::string> list;
    if (paths && paths->is_array() && !paths->empty()) {
      for (const auto& path : *paths) {
        if (!path.is_string() || !path.get_ref<const std::string&>().starts_with('/')) {
          list.clear();
          break;
        }
        list.push_back(path.get<std::string>());
      }
    }
    if (list.empty()) {
      return reply.send(Answer::error(bad_argument(invocation, "paths", "a list of absolute paths")));
    }
    host.reveal(std::move(list), reply);
  } else if (command == op::kRestart) {
    host.restart(reply);
  } else if (command.starts_with("plugin:updater|")) {
    host.update(invocation);
  } else {
    reply.send(Answer::error(std::string(kNoUpdates)));
  }
}

}  // namespace shell
