#pragma once
// Crash reports: a fatal failure on any thread leaves one JSON file in the
// folder `crash-reports` of the data directory, which the next start moves
// into the telemetry queue. The hook never touches the database or any lock
// of the program: the failing thread may be holding them.
//
// Covered failures:
// - std::terminate (an exception escaping a thread, a noexcept function or
//   main): the exception's text, location "std::terminate";
// - the fatal signals SIGSEGV, SIGBUS, SIGFPE, SIGILL and SIGABRT: message
//   "SIGSEGV: invalid memory access" and the like, location "signal SIGSEGV";
// - failures handed to base::report_fatal (an exception caught at the edge of
//   a command or a thread): that message and location; the program goes on.
// After its report the hook hands the failure to whatever was installed
// before it, so the process ends exactly as it would have.

#include <filesystem>

namespace safety {

// The message of a failure that carries no text.
inline constexpr const char* kNoMessage = "unknown";

// Installs the hook with the folder for its reports; the folder is created
// when a report is written. Installing again only moves the folder.
void install_crash_hook(const std::filesystem::path& crash_reports_dir);

}  // namespace safety
