#pragma once
// The desktop form of the shell: one GTK window with a WebKitGTK web view
// showing the page from our own scheme, lumvaro://localhost/. The page calls
// commands with `POST /ipc/<command>` on that origin, exactly as it does over
// the headless bridge, and receives events through its function
// `window.__lumvaroEvent(name, payload)`.
//
// Closing the window does not close it: the page receives the event
// "close-requested" and destroys the window (plugin:window|destroy) once the
// cashier has confirmed. A page that is not running (never loaded, crashed, or
// without the event function) cannot hold the window back.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/app.h"
#include "shell/loop.h"

namespace shell {

inline constexpr std::string_view kCloseRequestedEvent = "close-requested";

struct WindowOptions {
  // Page files by URL path, as for the headless bridge.
  PageFiles files;
  // The program's command line; a restart runs the program again with it.
  std::vector<std::string> argv;
  // The version the window reports to a WebDriver session.
  std::string version;
  // Lets WebKitWebDriver drive the window (tests): the driver's session gets
  // this window's view, and the driver closing the view destroys the window.
  bool automation = false;
};

// True when a desktop session is there to show a window in ($DISPLAY or
// $WAYLAND_DISPLAY set and not empty).
bool display_available();

// Runs the window on the calling thread (the program's main thread) until the
// app exits; returns the exit code. The contract is that of run_headless:
// `setup` runs once when the loop is ready (the window already exists), then
// the page loads; a failed setup writes its sentence to standard error,
// shows it in a message box titled "Lumvaro cannot start" until it is
// closed, and returns 1 without any run event. Destroying the window, AppHandle::exit, SIGINT and
// SIGTERM end the loop through the exit event.
int run_window(const host::AppHandle& app, const WindowOptions& options, host::InvokeHandler invoke, SetupHook setup,
               RunEventHandler on_event);

}  // namespace shell
