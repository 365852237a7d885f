/*
 * Runs the shell operations that a page calls by name. A call passes the permission check first,
 * then a table maps its name to a body, which validates the arguments and hands the work to the
 * ShellHost together with the reply. Refusals are answered here; after a hand-over the host has
 * the reply and answers it. The table and the grant list in the permission code have to stay in
 * step.
 */
#include "shell/plugins.h"

#include <fmt/format.h>

#include <algorithm>

#include "shell/plugin_args.h"

namespace shell {

namespace {

// Each operation's body; the permission check has already let it through.

void maximize_window(ShellHost& host, const host::Invocation& invocation) { host.maximize(invocation.reply); }

void destroy_window(ShellHost& host, const host::Invocation& invocation) { host.destroy(invocation.reply); }

void open_url(ShellHost& host, const host::Invocation& invocation) {
  const host::Reply& reply = invocation.reply;
  const auto* url = plugin_argument(invocation, "url");
  // The type is checked before the text is read, because get would throw on a number such as 5.
  if (!url || !url->is_string())
    return reply.send(host::Answer::error(bad_plugin_argument(invocation, "url", "a text")));
  // A program named by the page would let the page start any program.
  if (const auto* with = plugin_argument(invocation, "with"); with && !with->is_null()) {
    return reply.send(host::Answer::error("Opening an address with a chosen program is not supported."));
  }
  auto address = url->get<std::string>();
  // The grant covers the operation, not its target, so the address is checked here before the host
  // sees it.
  if (auto in_scope = check_open_address(address); !in_scope) return reply.send(host::Answer::error(in_scope.error()));
  host.open_url(std::move(address), reply);
}

void reveal_item(ShellHost& host, const host::Invocation& invocation) {
  const auto* paths = plugin_argument(invocation, "paths");
  // An empty list doubles as the mark for bad input: a missing key, a value that is no array and
  // an empty array all leave it empty.
  std::vector<std::string> list;
  if (paths && paths->is_array() && !paths->empty()) {
    for (const auto& path : *paths) {
      if (!path.is_string() || !path.get_ref<const std::string&>().starts_with('/')) {
        // One bad entry refuses the whole call. For ["/a", 3] the first path is already in the
        // list and has to be dropped again.
        list.clear();
        break;
      }
      list.push_back(path.get<std::string>());
    }
  }
  if (list.empty()) {
    return invocation.reply.send(
        host::Answer::error(bad_plugin_argument(invocation, "paths", "a list of absolute paths")));
  }
  host.reveal(std::move(list), invocation.reply);
}

void restart(ShellHost& host, const host::Invocation& invocation) { host.restart(invocation.reply); }

// The whole invocation is passed on, since four commands share this body and the host needs the
// name to tell them apart.
void update(ShellHost& host, const host::Invocation& invocation) { host.update(invocation); }

struct Operation {
  std::string_view name;
  void (*run)(ShellHost&, const host::Invocation&);
};

constexpr Operation kOperations[] = {
    {op::kWindowMaximize, maximize_window},
    {op::kWindowDestroy, destroy_window},
    {op::kOpenUrl, open_url},
    {op::kRevealItem, reveal_item},
    {op::kRestart, restart},
    {op::kUpdaterCheck, update},
    {op::kUpdaterDownload, update},
    {op::kUpdaterInstall, update},
    {op::kUpdaterDownloadAndInstall, update},
};

}  // namespace

void run_shell_command(ShellHost& host, const Caller& caller, const host::Invocation& invocation) {
  const std::string_view command = invocation.command;
  // This must come before the lookup, as the bodies do not check the caller again.
  if (auto allowed = check_shell_call(command, caller); !allowed) {
    invocation.reply.send(host::Answer::error(allowed.error()));
    return;
  }
  const auto* operation = std::find_if(std::begin(kOperations), std::end(kOperations),
                                       [command](const Operation& row) { return row.name == command; });
  // Reached by a granted name that has no row in the table; it still gets an answer.
  if (operation == std::end(kOperations)) {
    invocation.reply.send(host::Answer::error(std::string(kNoUpdates)));
    return;
  }
  operation->run(host, invocation);
}

}  // namespace shell
