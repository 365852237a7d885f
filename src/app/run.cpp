#include "app/run.h"

#include <pthread.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "app/commands.h"
#include "app/setup.h"
#include "app/start_failure.h"
#include "build_config.h"
#include "core/number.h"
#include "lan/lan_commands.h"
#include "shell/headless.h"
#include "shell/page_files.h"
#if LUMVARO_WINDOW
#include "shell/window.h"
#endif

namespace app {

namespace {

// What the shell is built from: the application's identity and its page files.
struct AppContext {
  std::string identifier;
  std::string version;
  std::function<std::optional<shell::StaticFile>(std::string_view)> files;
};

AppContext generate_context() {
  AppContext context;
  context.identifier = build_config::kAppIdentifier;
  context.version = build_config::kAppVersion;
  context.files = [](std::string_view path) { return shell::serve_page_file(shell::embedded_page(), path); };
  return context;
}

// Builds the context on a thread with a large stack: the embedded page tables
// are big enough to overflow a default stack in debug builds.
std::optional<AppContext> generate_context_on_big_stack() {
  struct Job {
    std::optional<AppContext> context;
    bool failed = false;
  } job;
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, 8 * 1024 * 1024);
  pthread_t thread;
  const int rc = pthread_create(
      &thread, &attr,
      [](void* arg) -> void* {
        auto* j = static_cast<Job*>(arg);
        try {
          j->context = generate_context();
        } catch (...) {
          // An exception must not cross the thread's C entry; the failure is
          // told on standard error once the thread is joined.
          j->failed = true;
        }
        return nullptr;
      },
      &job);
  pthread_attr_destroy(&attr);
  if (rc != 0) {
    std::fprintf(stderr, "unable to create thread with 8MiB stack: %s\n", std::strerror(rc));
    std::exit(101);
  }
  pthread_join(thread, nullptr);
  if (job.failed || !job.context) {
    std::fprintf(stderr, "the generated application context failed during its creation\n");
    std::exit(101);
  }
  return job.context;
}

// How long the end of the program waits for the run time's threads, once the
// database is closed; with the database's own wait it stays within two seconds.
constexpr std::chrono::milliseconds kWorkersPatience{300};

struct Args {
  bool headless = false;
  bool automation = false;
  std::uint16_t port = 0;
};

std::optional<Args> parse_args(int argc, char** argv) {
  Args args;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--headless") {
      args.headless = true;
    } else if (arg == "--automation") {
      args.automation = true;
    } else if (arg == "--port" && i + 1 < argc) {
      auto port = core::parse_port(argv[++i]);
      if (!port) return std::nullopt;
      args.port = *port;
    } else {
      return std::nullopt;
    }
  }
  return args;
}

}  // namespace

int run(int argc, char** argv) {
  auto args = parse_args(argc, argv);
  if (!args) {
    std::fprintf(stderr, "usage: lumvaro [--headless] [--port N] [--automation]\n");
    return 2;
  }
#if LUMVARO_WINDOW
  const bool windowed = !args->headless && shell::display_available();
#else
  const bool windowed = false;
#endif
  if (args->automation && !windowed) {
    std::fprintf(stderr, "--automation drives the desktop window, which this run does not open\n");
    return 2;
  }
  auto context = generate_context_on_big_stack();
  auto app = host::make_app(context->identifier);

  shell::HeadlessOptions options;
  options.port = args->port;
  options.files = context->files;

  // Declared before the run so that it outlives it; the run time's threads
  // are stopped before it goes.
  Services services;
  SetupOptions setup_options;
  setup_options.start_lan = [&services](const host::AppHandle& handle, std::uint16_t port) {
    lan::start_lan(handle, services.network, port);
  };
  auto invoke = [&services](const host::AppHandle& handle, host::Invocation& invocation) {
    return services.dispatcher.invoke(handle, invocation);
  };
  // The shell tells the owner the sentence this answers, in the window or on
  // standard error.
  auto setup = [&setup_options, &services](const host::AppHandle& handle) -> base::Status {
    auto status = setup_app(handle, setup_options, services);
    if (status) return status;
    const StartFailure failure = start_failure(status.error());
    // Past the crash hook's installation this leaves a report for the next
    // start, in the words of what failed.
    if (failure.crash) base::report_fatal(status.error().text, "setup");
    return base::fail(failure.sentence);
  };
  auto on_event = [&services](const host::AppHandle& handle, shell::RunEvent event) {
    on_run_event(handle, services, event == shell::RunEvent::Exit);
  };
  int code = 0;
#if LUMVARO_WINDOW
  if (windowed) {
    shell::WindowOptions window;
    window.files = context->files;
    window.argv.assign(argv, argv + argc);
    window.version = context->version;
    window.automation = args->automation;
    code = shell::run_window(app, window, invoke, setup, on_event);
  } else {
    code = shell::run_headless(app, options, invoke, setup, on_event);
  }
#else
  code = shell::run_headless(app, options, invoke, setup, on_event);
#endif
  // The exit event has closed the database. A worker still inside a long
  // command must not keep the program alive: it is not waited for.
  if (!app.runtime().stop_within(kWorkersPatience)) {
    std::fflush(nullptr);
    std::_Exit(code);
  }
  return code;
}

}  // namespace app
