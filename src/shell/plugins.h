#pragma once
// The shell's own operations that the page calls by name (window, link opener,
// process, updater), each checked against the permission data before anything
// runs. The desktop window supplies the host that carries them out.

#include <string>
#include <vector>

#include "host/app.h"
#include "shell/permissions.h"
#include "shell/updater.h"

namespace shell {

// What the window does for the page. Each call answers `reply` exactly once.
class ShellHost {
 public:
  virtual ~ShellHost() = default;
  virtual void maximize(host::Reply reply) = 0;
  virtual void destroy(host::Reply reply) = 0;
  // Opens an address that the opener's scope allows with the desktop's
  // default program for it.
  virtual void open_url(std::string address, host::Reply reply) = 0;
  // Shows files (absolute paths) in the desktop's file manager.
  virtual void reveal(std::vector<std::string> paths, host::Reply reply) = 0;
  // Runs the exit handler and starts the program again.
  virtual void restart(host::Reply reply) = 0;
  // The updater's operations, already allowed. A build without an update
  // endpoint and key has none.
  virtual void update(const host::Invocation& invocation) {
    invocation.reply.send(host::Answer::error(std::string(kNoUpdates)));
  }
};

// Runs one operation named "plugin:…" for `caller`. A refused call, or one
// with unreadable arguments, is answered with its sentence and never reaches
// the host.
void run_shell_command(ShellHost& host, const Caller& caller, const host::Invocation& invocation);

}  // namespace shell
