#include "shell/plugins.h"

#include <fmt/format.h>

#include "shell/plugin_args.h"

namespace shell {

void run_shell_command(ShellHost& host, const Caller& caller, const Invocation& invocation) {
  const Reply& reply = invocation.reply;
  const std::string_view command = invocation.command;
  if (auto allowed = check_shell_call(command, caller); !allowed) {
    reply.send(Answer::error(allowed.error().text));
    return;
  }

  if (command == op::kWindowMaximize) {
    host.maximize(reply);
  } else if (command == op::kWindowDestroy) {
    host.destroy(reply);
  } else if (command == op::kOpenUrl) {
    const auto* url = plugin_argument(invocation, "url");
    if (!url || !url->is_string()) return reply.send(Answer::error(bad_plugin_argument(invocation, "url", "a text")));
    // A program named by the page would let the page start any program.
    if (const auto* with = plugin_argument(invocation, "with"); with && !with->is_null()) {
      return reply.send(Answer::error("Opening an address with a chosen program is not supported."));
    }
    auto address = url->get<std::string>();
    if (auto in_scope = check_open_address(address); !in_scope) return reply.send(Answer::error(in_scope.error().text));
    host.open_url(std::move(address), reply);
  } else if (command == op::kRevealItem) {
    const auto* paths = plugin_argument(invocation, "paths");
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
      return reply.send(Answer::error(bad_plugin_argument(invocation, "paths", "a list of absolute paths")));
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
