#pragma once
// Whoever reads the program's standard output and error may go away while it
// runs: a launcher that keeps the address line and closes its pipe, a
// terminal that was shut. A write to a pipe or socket nobody reads any more
// raises SIGPIPE, which ends the program by default: the till would close at
// its next line to standard error, a failed automatic backup's say. Such a
// line is dropped like one a full disk refuses (base/console.h), and the
// program goes on.

namespace host {

// From here on, a write to a pipe or socket whose reader has gone fails with
// EPIPE, in every thread, instead of ending the process. Called first thing
// in main, before any thread starts.
void outlive_closed_pipes();

}  // namespace host
