#pragma once
// The headless form of the shell: the page's command bridge and event channel
// served over HTTP on the loopback interface, so that a browser page, a test or
// a benchmark can drive the real program without a window.
//
// Every request must name this machine's loopback address in its Host header
// (no other web site may reach the till through a visitor's browser), and
// every command and event stream must carry the per-run token that only the
// process that started the program sees on its standard output.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "host/app.h"
#include "shell/loop.h"

namespace shell {

struct HeadlessOptions {
  std::uint16_t port = 0;  // 0 = any free port
  PageFiles files;
  // Told the bound port and the token once setup has succeeded, on the loop
  // thread, right after the address line was written. Lets an in-process
  // caller find the bridge without reading standard output.
  std::function<void(std::uint16_t port, const std::string& token)> on_listening;
};

// Runs the headless bridge on the calling thread (the program's main thread)
// until the app exits; returns the exit code.
//
// The calling thread's event loop is the main thread: `setup`, main-thread
// commands (run inline by `invoke`), tasks given to AppHandle::post_main and
// the run events all run on it, one at a time. After a successful setup the
// first line on standard output is `http://127.0.0.1:PORT/?token=TOKEN`.
// A failed setup writes its sentence to standard error and returns 1
// without any run event.
// SIGINT and SIGTERM end the program through the exit event with code 0.
int run_headless(const host::AppHandle& app, const HeadlessOptions& options, host::InvokeHandler invoke,
                 SetupHook setup, RunEventHandler on_event);

}  // namespace shell
