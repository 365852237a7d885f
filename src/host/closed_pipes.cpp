#include "host/closed_pipes.h"

#include <signal.h>

namespace host {

namespace {

void on_closed_pipe(int /*signal*/) {}

}  // namespace

void outlive_closed_pipes() {
  // A handler that does nothing rather than SIG_IGN: the write still fails
  // with EPIPE, and a program started from this one (the firewall tool, a
  // browser for a link, this program again after an update) gets the default
  // back when it is executed, as every program expects; an ignored signal
  // would stay ignored in it. The sockets say nothing new to their peers: the
  // network service and the printers already send with MSG_NOSIGNAL.
  struct sigaction action {};
  action.sa_handler = on_closed_pipe;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  (void)::sigaction(SIGPIPE, &action, nullptr);
}

}  // namespace host
