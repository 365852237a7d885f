#include "shell/window.h"

#include <fmt/format.h>
#include <glib-unix.h>
#include <gtk/gtk.h>
#include <linux/close_range.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>

#include "base/text.h"
#include "base/url_text.h"
#include "shell/command_protocol.h"
#include "shell/page_files.h"
#include "shell/plugins.h"
#include "shell/updater_plugin.h"

namespace shell {

namespace {

constexpr const char* kTitle = "Lumvaro - Restaurant Billing";
constexpr const char* kStartFailedTitle = "Lumvaro cannot start";
constexpr int kWidth = 1366;
constexpr int kHeight = 820;
constexpr int kMinWidth = 1100;
constexpr int kMinHeight = 680;

constexpr const char* kScheme = "lumvaro";
constexpr std::string_view kStartAddress = "lumvaro://localhost/";

constexpr gsize kBodyReadSize = 256 * 1024;
constexpr int kFileManagerTimeoutMs = 5000;

// Delivered to the page only; the page's own function decides what to do.
constexpr std::string_view kAskToClose =
    "typeof window.__lumvaroEvent === 'function' ? (window.__lumvaroEvent('close-requested', null), true) : false";

bool is_own_address(std::string_view address) { return address.starts_with(kStartAddress); }

// "scheme://host[:port]" of an address; empty when it has none.
std::string origin_of(const char* address) {
  if (!address) return {};
  GUri* uri = g_uri_parse(address, G_URI_FLAGS_ENCODED, nullptr);
  if (!uri) return {};
  std::string origin;
  if (const char* host = g_uri_get_host(uri)) {
    origin = fmt::format("{}://{}", g_uri_get_scheme(uri), host);
    if (g_uri_get_port(uri) >= 0) origin += fmt::format(":{}", g_uri_get_port(uri));
  }
  g_uri_unref(uri);
  return origin;
}

// Hands work to the GTK main loop from any thread. Once the loop has ended the
// work is dropped: nothing would run it, and the window's objects are gone.
class MainGate : public std::enable_shared_from_this<MainGate> {
 public:
  // Runs `task` later on the main loop.
  void post(std::function<void()> task) {
    std::lock_guard lock(mutex_);
    if (!open_) return;
    g_idle_add_full(G_PRIORITY_DEFAULT, run, new Task{shared_from_this(), std::move(task)}, drop);
  }
  // Runs `task` on the main loop: at once when called there, else queued.
  void invoke(std::function<void()> task) {
    if (g_main_context_is_owner(nullptr)) {
      if (is_open()) task();
      return;
    }
    std::lock_guard lock(mutex_);
    if (!open_) return;
    g_main_context_invoke_full(nullptr, G_PRIORITY_DEFAULT, run, new Task{shared_from_this(), std::move(task)}, drop);
  }
  void close() {
    std::lock_guard lock(mutex_);
    open_ = false;
  }

 private:
  struct Task {
    std::shared_ptr<MainGate> gate;
    std::function<void()> work;
  };
  bool is_open() {
    std::lock_guard lock(mutex_);
    return open_;
  }
  static gboolean run(gpointer data) {
    auto* task = static_cast<Task*>(data);
    if (task->gate->is_open()) task->work();
    return G_SOURCE_REMOVE;
  }
  static void drop(gpointer data) { delete static_cast<Task*>(data); }

  std::mutex mutex_;
  bool open_ = true;
};

void append_path(cairo_t* cr, std::initializer_list<std::pair<double, double>> points) {
  bool first = true;
  for (const auto& [x, y] : points) {
    if (first) {
      cairo_move_to(cr, x, y);
      first = false;
    } else {
      cairo_line_to(cr, x, y);
    }
  }
  cairo_close_path(cr);
}

// The window icon: a bill on the brand red, drawn here so that the program
// carries its own artwork at every size the desktop asks for.
GdkPixbuf* draw_icon(int size) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
  cairo_t* cr = cairo_create(surface);
  cairo_scale(cr, size / 64.0, size / 64.0);

  const double r = 14;
  cairo_new_sub_path(cr);
  cairo_arc(cr, 62 - r, 2 + r, r, -G_PI / 2, 0);
  cairo_arc(cr, 62 - r, 62 - r, r, 0, G_PI / 2);
  cairo_arc(cr, 2 + r, 62 - r, r, G_PI / 2, G_PI);
  cairo_arc(cr, 2 + r, 2 + r, r, G_PI, 3 * G_PI / 2);
  cairo_close_path(cr);
  cairo_set_source_rgb(cr, 0xd7 / 255.0, 0x26 / 255.0, 0x2f / 255.0);
  cairo_fill(cr);

  // The bill, torn off along its bottom edge.
  append_path(cr, {{17, 11}, {47, 11}, {47, 51}, {43.25, 47.5}, {39.5, 51}, {35.75, 47.5}, {32, 51},
                   {28.25, 47.5}, {24.5, 51}, {20.75, 47.5}, {17, 51}});
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_fill(cr);

  // Item lines, then the total.
  cairo_set_source_rgb(cr, 0x22 / 255.0, 0x28 / 255.0, 0x31 / 255.0);
  for (const double y : {18.0, 24.0, 30.0}) {
    cairo_rectangle(cr, 22, y, 12, 2.6);
    cairo_rectangle(cr, 37, y, 5, 2.6);
  }
  cairo_fill(cr);
  cairo_set_source_rgb(cr, 0xd7 / 255.0, 0x26 / 255.0, 0x2f / 255.0);
  cairo_rectangle(cr, 22, 37, 20, 4.2);
  cairo_fill(cr);

  cairo_destroy(cr);
  GdkPixbuf* pixbuf = gdk_pixbuf_get_from_surface(surface, 0, 0, size, size);
  cairo_surface_destroy(surface);
  return pixbuf;
}

void set_window_icon(GtkWindow* window) {
  GList* icons = nullptr;
  for (const int size : {16, 24, 32, 48, 64, 128, 256}) icons = g_list_append(icons, draw_icon(size));
  gtk_window_set_icon_list(window, icons);
  g_list_free_full(icons, g_object_unref);
}

bool session_bus_reachable() {
  const char* address = g_getenv("DBUS_SESSION_BUS_ADDRESS");
  if (address && *address) return true;
  // Without either, GIO would try to start a bus of its own.
  const std::filesystem::path runtime_bus = std::filesystem::path(g_get_user_runtime_dir()) / "bus";
  std::error_code ec;
  return std::filesystem::exists(runtime_bus, ec);
}

class WindowShell;

// One command request whose body is still being read.
struct PendingCommand {
  WindowShell* shell;
  WebKitURISchemeRequest* request;  // owned reference
  GInputStream* body;               // owned reference
  CommandHead head;
  Headers headers;
  Bytes data;
};

// One show-in-folder request waiting for the file manager.
struct PendingReveal {
  WindowShell* shell;
  std::vector<std::string> paths;
  Reply reply;
};

class WindowShell final : public ShellHost {
 public:
  WindowShell(AppHandle app, const WindowOptions& options, InvokeHandler invoke, SetupHook setup,
              RunEventHandler on_event, std::shared_ptr<MainGate> gate)
      : app_(std::move(app)),
        options_(options),
        invoke_(std::move(invoke)),
        setup_(std::move(setup)),
        on_event_(std::move(on_event)),
        gate_(std::move(gate)) {
    // Read once now, while it still names this program's file.
    auto config = build_updater_config();
    if (!config.endpoint.empty() && !config.public_key.empty()) {
      updater_ = std::make_shared<UpdaterPlugin>(std::move(config));
    }
  }

  void build();
  void start();
  void teardown();
  int exit_code() const { return exit_code_; }

  // From the application handle, on the main loop.
  void deliver_event(std::string_view event, const std::string& json);
  void exit_with(int code);

  // ShellHost
  void maximize(Reply reply) override;
  void destroy(Reply reply) override;
  void open_url(std::string address, Reply reply) override;
  void reveal(std::vector<std::string> paths, Reply reply) override;
  void restart(Reply reply) override;
  void update(const Invocation& invocation) override;

 private:
  static void on_scheme_request(WebKitURISchemeRequest* request, gpointer self);
  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                   gpointer self);
  static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
  static gboolean on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer self);
  static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer self);
  static void on_destroy(GtkWidget*, gpointer self);
  static void on_close_answer(GObject* view, GAsyncResult* result, gpointer self);
  static void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer self);
  static gboolean on_signal(gpointer self);
  static void on_body_chunk(GObject* stream, GAsyncResult* result, gpointer pending);
  static void on_bus(GObject*, GAsyncResult* result, gpointer pending);
  static void on_show_items(GObject* bus, GAsyncResult* result, gpointer pending);

  void handle(WebKitURISchemeRequest* request);
  void serve_file(WebKitURISchemeRequest* request, std::string_view encoded_path, std::string_view method);
  void receive_command(WebKitURISchemeRequest* request, std::string_view encoded_name, std::string_view method);
  void read_body(PendingCommand* pending);
  void run_command(PendingCommand* pending);
  void finish_command(WebKitURISchemeRequest* request, Answer answer);
  Caller caller_of(WebKitURISchemeRequest* request);
  void open_folder_of(const std::string& path, const Reply& reply);
  void begin_exit(int code);
  void destroy_window();
  void show_start_failure(const std::string& sentence);

  AppHandle app_;
  std::shared_ptr<UpdaterPlugin> updater_;
  const WindowOptions& options_;
  InvokeHandler invoke_;
  SetupHook setup_;
  RunEventHandler on_event_;
  std::shared_ptr<MainGate> gate_;

  GtkWidget* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  WebKitWebContext* context_ = nullptr;
  GCancellable* cancellable_ = nullptr;
  std::vector<guint> signal_sources_;
  std::string main_origin_;  // origin of the page in the view, once committed
  bool page_running_ = false;
  bool ended_ = false;  // the loop is ending: no more run events, close without asking
  int exit_code_ = 0;
};

void respond(WebKitURISchemeRequest* request, guint status, const char* reason, std::string_view content_type,
             std::string body, const Headers& extra = {}) {
  auto* owned = new std::string(std::move(body));
  GBytes* bytes = g_bytes_new_with_free_func(owned->data(), owned->size(),
                                             [](gpointer data) { delete static_cast<std::string*>(data); }, owned);
  const auto length = static_cast<gint64>(g_bytes_get_size(bytes));
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, length);
  webkit_uri_scheme_response_set_status(response, status, reason);
  // WebKit decides whether it can show a document by the response's content
  // type, while the nosniff check of scripts and style sheets reads the
  // headers: the type goes into both.
  webkit_uri_scheme_response_set_content_type(response, std::string(content_type).c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", std::string(content_type).c_str());
  soup_message_headers_set_content_length(headers, length);
  soup_message_headers_append(headers, "X-Content-Type-Options", "nosniff");
  for (const auto& [name, value] : extra) soup_message_headers_append(headers, name.c_str(), value.c_str());
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

void refuse(WebKitURISchemeRequest* request, const Refusal& refused) {
  Headers extra;
  if (!refused.allow.empty()) extra.emplace("Allow", refused.allow);
  respond(request, refused.status, std::string(refused.reason).c_str(), refused.content_type(), refused.body(), extra);
}

void WindowShell::build() {
  window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWindow* window = GTK_WINDOW(window_);
  gtk_window_set_title(window, kTitle);
  gtk_window_set_default_size(window, kWidth, kHeight);
  GdkGeometry geometry{};
  geometry.min_width = kMinWidth;
  geometry.min_height = kMinHeight;
  gtk_window_set_geometry_hints(window, nullptr, &geometry, GDK_HINT_MIN_SIZE);
  gtk_window_set_position(window, GTK_WIN_POS_CENTER);
  set_window_icon(window);

  WebKitWebsiteDataManager* data = nullptr;
  if (options_.automation) {
    data = webkit_website_data_manager_new_ephemeral();
  } else {
    // The page's storage belongs with the program's other per-user files.
    const auto app_dir = app_.app_data_dir();
    const std::string data_dir = app_dir ? (*app_dir / "webview").string()
                                         : std::string(g_get_user_data_dir()) + "/" + app_.identifier() + "/webview";
    const std::string cache_dir = std::string(g_get_user_cache_dir()) + "/" + app_.identifier() + "/webview";
    data = webkit_website_data_manager_new("base-data-directory", data_dir.c_str(), "base-cache-directory",
                                           cache_dir.c_str(), nullptr);
  }
  context_ = webkit_web_context_new_with_website_data_manager(data);
  g_object_unref(data);

  webkit_web_context_register_uri_scheme(context_, kScheme, on_scheme_request, this, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context_);
  webkit_security_manager_register_uri_scheme_as_secure(security, kScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kScheme);

  if (options_.automation) {
    webkit_web_context_set_automation_allowed(context_, TRUE);
    g_signal_connect(context_, "automation-started", G_CALLBACK(on_automation_started), this);
  }

  view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_, "is-controlled-by-automation",
                                       options_.automation ? TRUE : FALSE, nullptr));
  WebKitSettings* settings = webkit_web_view_get_settings(view_);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  webkit_settings_set_allow_file_access_from_file_urls(settings, FALSE);
  webkit_settings_set_allow_universal_access_from_file_urls(settings, FALSE);

  g_signal_connect(view_, "decide-policy", G_CALLBACK(on_decide_policy), this);
  // No new windows: the page's links to other windows go to the opener.
  g_signal_connect(view_, "create",
                   G_CALLBACK(+[](WebKitWebView*, WebKitNavigationAction*, gpointer) -> GtkWidget* { return nullptr; }),
                   nullptr);
  g_signal_connect(view_, "load-changed", G_CALLBACK(on_load_changed), this);
  g_signal_connect(view_, "web-process-terminated", G_CALLBACK(on_web_process_terminated), this);
  if (options_.automation) {
    g_signal_connect(view_, "close", G_CALLBACK(+[](WebKitWebView*, gpointer self) {
                       static_cast<WindowShell*>(self)->destroy_window();
                     }),
                     this);
  }

  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
  g_signal_connect(window_, "delete-event", G_CALLBACK(on_delete), this);
  g_signal_connect(window_, "destroy", G_CALLBACK(on_destroy), this);

  cancellable_ = g_cancellable_new();
  signal_sources_.push_back(g_unix_signal_add(SIGINT, on_signal, this));
  signal_sources_.push_back(g_unix_signal_add(SIGTERM, on_signal, this));

  gtk_window_maximize(window);
  gtk_widget_show_all(window_);
}

// Runs once the loop is ready, with the window on screen.
void WindowShell::start() {
  if (setup_) {
    if (auto status = setup_(app_); !status) {
      fmt::print(stderr, "Failed to setup app: error encountered during setup hook: {}\n", status.error());
      std::fflush(stderr);
      show_start_failure(status.error().text);
      ended_ = true;
      exit_code_ = 1;
      gtk_main_quit();
      return;
    }
  }
  if (on_event_) on_event_(app_, RunEvent::Ready);
  webkit_web_view_load_uri(view_, std::string(kStartAddress).c_str());
}

// A cashier never sees standard error: the reason start-up stopped is shown
// in the window, and the program ends once it has been read.
void WindowShell::show_start_failure(const std::string& sentence) {
  GtkWidget* dialog = gtk_message_dialog_new(window_ ? GTK_WINDOW(window_) : nullptr, GTK_DIALOG_MODAL,
                                             GTK_MESSAGE_ERROR, GTK_BUTTONS_CLOSE, "%s", kStartFailedTitle);
  gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", sentence.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), kStartFailedTitle);
  gtk_dialog_run(GTK_DIALOG(dialog));
  gtk_widget_destroy(dialog);
}

void WindowShell::teardown() {
  g_cancellable_cancel(cancellable_);
  for (const guint source : signal_sources_) g_source_remove(source);
  signal_sources_.clear();
  ended_ = true;
  if (window_) {
    g_signal_handlers_disconnect_by_data(window_, this);
    if (view_) g_signal_handlers_disconnect_by_data(view_, this);
    gtk_widget_destroy(window_);
    window_ = nullptr;
    view_ = nullptr;
  }
  if (context_) {
    g_signal_handlers_disconnect_by_data(context_, this);
    g_object_unref(context_);
    context_ = nullptr;
  }
  g_clear_object(&cancellable_);
}

void WindowShell::begin_exit(int code) {
  if (ended_) return;
  ended_ = true;
  exit_code_ = code;
  if (on_event_) {
    on_event_(app_, RunEvent::ExitRequested);
    on_event_(app_, RunEvent::Exit);
  }
  gtk_main_quit();
}

void WindowShell::exit_with(int code) {
  begin_exit(code);
  destroy_window();
}

void WindowShell::destroy_window() {
  if (window_) gtk_widget_destroy(window_);
}

void WindowShell::deliver_event(std::string_view event, const std::string& json) {
  if (!view_ || !page_running_) return;
  // The payload travels as a string for JSON.parse, never as script text:
  // whatever a payload holds, it cannot become code.
  const std::string script = fmt::format("window.__lumvaroEvent && window.__lumvaroEvent({}, JSON.parse({}));",
                                         json_sentence(event), json_sentence(json));
  webkit_web_view_evaluate_javascript(view_, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                      nullptr, nullptr, nullptr);
}

gboolean WindowShell::on_delete(GtkWidget*, GdkEvent*, gpointer self) {
  auto* shell = static_cast<WindowShell*>(self);
  if (shell->ended_ || !shell->page_running_ || !shell->view_) return FALSE;
  webkit_web_view_evaluate_javascript(shell->view_, kAskToClose.data(), static_cast<gssize>(kAskToClose.size()),
                                      nullptr, nullptr, shell->cancellable_, on_close_answer, shell);
  return TRUE;
}

// The page took the close request when its event function ran; otherwise the
// window closes as any other would.
void WindowShell::on_close_answer(GObject* view, GAsyncResult* result, gpointer self) {
  GError* error = nullptr;
  JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, &error);
  if (error && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED)) {
    g_error_free(error);
    return;
  }
  const bool taken = value && jsc_value_to_boolean(value);
  if (error) g_error_free(error);
  if (value) g_object_unref(value);
  if (!taken) static_cast<WindowShell*>(self)->destroy_window();
}

void WindowShell::on_destroy(GtkWidget*, gpointer self) {
  auto* shell = static_cast<WindowShell*>(self);
  shell->window_ = nullptr;
  shell->view_ = nullptr;
  shell->page_running_ = false;
  shell->begin_exit(0);
}

gboolean WindowShell::on_signal(gpointer self) {
  static_cast<WindowShell*>(self)->exit_with(0);
  return G_SOURCE_CONTINUE;
}

void WindowShell::on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self) {
  if (event != WEBKIT_LOAD_COMMITTED) return;
  auto* shell = static_cast<WindowShell*>(self);
  const char* address = webkit_web_view_get_uri(view);
  shell->page_running_ = address && is_own_address(address);
  shell->main_origin_ = origin_of(address);
}

gboolean WindowShell::on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason,
                                                gpointer self) {
  auto* shell = static_cast<WindowShell*>(self);
  shell->page_running_ = false;
  fmt::print(stderr, "The page stopped ({})\n",
             reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "out of memory" : "its process ended");
  return FALSE;
}

gboolean WindowShell::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                       gpointer self) {
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    return FALSE;
  }
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* address = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && address && is_own_address(address)) {
    webkit_policy_decision_use(decision);
    return TRUE;
  }
  webkit_policy_decision_ignore(decision);
  // A link the cashier followed leaves for the desktop's own program; a
  // script moving the page elsewhere goes nowhere.
  const bool followed = webkit_navigation_action_is_user_gesture(action) ||
                        webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED;
  if (address && followed && opener_scope_allows(address)) {
    static_cast<WindowShell*>(self)->open_url(address, Reply([](Answer answer) {
      if (answer.kind == Answer::Kind::Error) fmt::print(stderr, "{}\n", answer.text);
    }));
  }
  return TRUE;
}

void WindowShell::on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer self) {
  WebKitApplicationInfo* info = webkit_application_info_new();
  webkit_application_info_set_name(info, "Lumvaro");
  unsigned major = 0, minor = 0, micro = 0;
  std::sscanf(static_cast<WindowShell*>(self)->options_.version.c_str(), "%u.%u.%u", &major, &minor, &micro);
  webkit_application_info_set_version(info, major, minor, micro);
  webkit_automation_session_set_application_info(session, info);
  webkit_application_info_unref(info);
  // The session drives the one window there is.
  g_signal_connect(session, "create-web-view",
                   G_CALLBACK(+[](WebKitAutomationSession*, gpointer self) -> WebKitWebView* {
                     return static_cast<WindowShell*>(self)->view_;
                   }),
                   self);
}

void WindowShell::on_scheme_request(WebKitURISchemeRequest* request, gpointer self) {
  static_cast<WindowShell*>(self)->handle(request);
}

void WindowShell::handle(WebKitURISchemeRequest* request) {
  GUri* uri = g_uri_parse(webkit_uri_scheme_request_get_uri(request), G_URI_FLAGS_ENCODED, nullptr);
  const char* host = uri ? g_uri_get_host(uri) : nullptr;
  if (!uri || !host || std::string_view(host) != "localhost" || g_uri_get_port(uri) >= 0) {
    if (uri) g_uri_unref(uri);
    refuse(request, not_found());
    return;
  }
  const std::string path = g_uri_get_path(uri);
  g_uri_unref(uri);
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  const std::string_view verb = method ? method : "GET";
  if (std::string_view(path).starts_with(kCommandPrefix)) {
    receive_command(request, std::string_view(path).substr(kCommandPrefix.size()), verb);
  } else {
    serve_file(request, path, verb);
  }
}

void WindowShell::serve_file(WebKitURISchemeRequest* request, std::string_view encoded_path, std::string_view method) {
  if (auto refused = check_file_method(method)) {
    refuse(request, *refused);
    return;
  }
  const auto path = core::percent_decode(encoded_path);
  std::optional<StaticFile> file;
  if (path && options_.files) file = options_.files(*path);
  if (!file) {
    refuse(request, not_found());
    return;
  }
  respond(request, 200, "OK", file->content_type, std::move(file->body), file->extra_headers);
}

void WindowShell::receive_command(WebKitURISchemeRequest* request, std::string_view encoded_name,
                                  std::string_view method) {
  SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request);
  const char* type_header = headers ? soup_message_headers_get_content_type(headers, nullptr) : nullptr;
  // The window's scheme answers its own view alone: it has no token to check.
  auto head = read_command_head(method, true, type_header ? type_header : "", encoded_name);
  if (!head) {
    refuse(request, head.error());
    return;
  }

  auto* pending = new PendingCommand{};
  pending->shell = this;
  pending->request = WEBKIT_URI_SCHEME_REQUEST(g_object_ref(request));
  pending->head = std::move(*head);
  if (headers) {
    soup_message_headers_foreach(
        headers,
        [](const char* header, const char* value, gpointer data) {
          add_header(*static_cast<Headers*>(data), header, value);
        },
        &pending->headers);
  }
  // The page always sends an ArrayBuffer or a text: other bodies are not read
  // safely by this WebKit.
  pending->body = webkit_uri_scheme_request_get_http_body(request);
  if (!pending->body) {
    run_command(pending);
    return;
  }
  read_body(pending);
}

void WindowShell::read_body(PendingCommand* pending) {
  g_input_stream_read_bytes_async(pending->body, kBodyReadSize, G_PRIORITY_DEFAULT, nullptr, on_body_chunk, pending);
}

void WindowShell::on_body_chunk(GObject* stream, GAsyncResult* result, gpointer data) {
  auto* pending = static_cast<PendingCommand*>(data);
  GError* error = nullptr;
  GBytes* chunk = g_input_stream_read_bytes_finish(G_INPUT_STREAM(stream), result, &error);
  auto drop = [pending] {
    g_object_unref(pending->request);
    g_object_unref(pending->body);
    delete pending;
  };
  if (!chunk) {
    refuse(pending->request, bad_request(fmt::format("The request body could not be read: {}",
                                                     error ? error->message : "unknown error")));
    if (error) g_error_free(error);
    drop();
    return;
  }
  gsize size = 0;
  const auto* bytes = static_cast<const std::uint8_t*>(g_bytes_get_data(chunk, &size));
  if (size > 0 && pending->data.size() + size > kCommandBodyLimit) {
    g_bytes_unref(chunk);
    refuse(pending->request, body_too_large(true));
    drop();
    return;
  }
  if (size > 0) pending->data.insert(pending->data.end(), bytes, bytes + size);
  g_bytes_unref(chunk);
  if (size > 0) {
    pending->shell->read_body(pending);
    return;
  }
  g_object_unref(pending->body);
  pending->body = nullptr;
  pending->shell->run_command(pending);
}

void WindowShell::run_command(PendingCommand* pending) {
  std::unique_ptr<PendingCommand> owned(pending);
  if (owned->body) g_clear_object(&owned->body);
  WebKitURISchemeRequest* request = owned->request;  // its reference now belongs to the reply

  Invocation invocation;
  invocation.command = owned->head.name;
  auto payload = read_payload(owned->head.kind, std::move(owned->data));
  if (!payload) {
    refuse(request, bad_request(std::move(payload).error().text));
    g_object_unref(request);
    return;
  }
  invocation.payload = std::move(*payload);
  invocation.headers = std::move(owned->headers);
  // The answer may come from a run-time thread; the request is only touched
  // on the main loop.
  invocation.reply = Reply([gate = gate_, self = this, request](Answer answer) {
    gate->invoke([self, request, answer = std::move(answer)]() mutable {
      self->finish_command(request, std::move(answer));
      g_object_unref(request);
    });
  });
  if (is_shell_command(invocation.command)) {
    run_shell_command(*this, caller_of(request), invocation);
    return;
  }
  invoke_or_not_found(invoke_, app_, invocation);
}

void WindowShell::finish_command(WebKitURISchemeRequest* request, Answer answer) {
  const Headers no_store = {{"Cache-Control", "no-store"}};
  const AnswerHead head = answer_head(answer);
  std::string body = answer.kind == Answer::Kind::Bytes ? std::string(answer.bytes.begin(), answer.bytes.end())
                                                         : answer_text(std::move(answer));
  respond(request, head.status, std::string(head.reason).c_str(), head.content_type, std::move(body), no_store);
}

Caller WindowShell::caller_of(WebKitURISchemeRequest* request) {
  const bool from_main = view_ && webkit_uri_scheme_request_get_web_view(request) == view_;
  return Caller{from_main ? kMainWindow : std::string_view{}, from_main ? main_origin_ : std::string_view{}};
}

void WindowShell::maximize(Reply reply) {
  if (!window_) return reply.send(Answer::error("The window is closed."));
  gtk_window_maximize(GTK_WINDOW(window_));
  reply.send(Answer::null());
}

void WindowShell::destroy(Reply reply) {
  reply.send(Answer::null());
  // After the answer is on its way: destroying the window ends the program.
  gate_->post([this] { destroy_window(); });
}

void WindowShell::open_url(std::string address, Reply reply) {
  GError* error = nullptr;
  GdkAppLaunchContext* launch = window_ ? gdk_display_get_app_launch_context(gtk_widget_get_display(window_)) : nullptr;
  const bool opened = g_app_info_launch_default_for_uri(address.c_str(), G_APP_LAUNCH_CONTEXT(launch), &error);
  if (launch) g_object_unref(launch);
  if (!opened) {
    reply.send(Answer::error(fmt::format("Cannot open {}: {}", address, error ? error->message : "unknown error")));
    if (error) g_error_free(error);
    return;
  }
  reply.send(Answer::null());
}

void WindowShell::reveal(std::vector<std::string> paths, Reply reply) {
  for (const auto& path : paths) {
    if (!g_file_test(path.c_str(), G_FILE_TEST_EXISTS)) {
      return reply.send(Answer::error(fmt::format("The file {} does not exist.", path)));
    }
  }
  if (!session_bus_reachable()) return open_folder_of(paths.front(), reply);
  g_bus_get(G_BUS_TYPE_SESSION, cancellable_, on_bus, new PendingReveal{this, std::move(paths), std::move(reply)});
}

void WindowShell::on_bus(GObject*, GAsyncResult* result, gpointer data) {
  std::unique_ptr<PendingReveal> pending(static_cast<PendingReveal*>(data));
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_finish(result, &error);
  if (!bus) {
    const bool cancelled = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
    g_error_free(error);
    if (!cancelled) pending->shell->open_folder_of(pending->paths.front(), pending->reply);
    return;
  }
  GVariantBuilder uris;
  g_variant_builder_init(&uris, G_VARIANT_TYPE("as"));
  for (const auto& path : pending->paths) {
    gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
    if (uri) g_variant_builder_add(&uris, "s", uri);
    g_free(uri);
  }
  GCancellable* cancellable = pending->shell->cancellable_;
  g_dbus_connection_call(bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                         "org.freedesktop.FileManager1", "ShowItems", g_variant_new("(ass)", &uris, ""), nullptr,
                         G_DBUS_CALL_FLAGS_NONE, kFileManagerTimeoutMs, cancellable, on_show_items, pending.release());
  g_object_unref(bus);
}

void WindowShell::on_show_items(GObject* bus, GAsyncResult* result, gpointer data) {
  std::unique_ptr<PendingReveal> pending(static_cast<PendingReveal*>(data));
  GError* error = nullptr;
  GVariant* answer = g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, &error);
  if (answer) {
    g_variant_unref(answer);
    pending->reply.send(Answer::null());
    return;
  }
  const bool cancelled = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
  g_error_free(error);
  // No file manager answers on this desktop: its folder is the next best.
  if (!cancelled) pending->shell->open_folder_of(pending->paths.front(), pending->reply);
}

void WindowShell::open_folder_of(const std::string& path, const Reply& reply) {
  const std::string folder = std::filesystem::path(path).parent_path().string();
  gchar* uri = g_filename_to_uri(folder.c_str(), nullptr, nullptr);
  if (!uri) return reply.send(Answer::error(fmt::format("Cannot show {}", path)));
  GError* error = nullptr;
  const bool opened = g_app_info_launch_default_for_uri(uri, nullptr, &error);
  g_free(uri);
  if (!opened) {
    reply.send(Answer::error(fmt::format("Cannot show {}: {}", path, error ? error->message : "unknown error")));
    if (error) g_error_free(error);
    return;
  }
  reply.send(Answer::null());
}

void WindowShell::update(const Invocation& invocation) {
  if (!updater_) return ShellHost::update(invocation);
  // Network and disk work: never on the window's thread.
  app_.runtime().spawn_blocking([updater = updater_, app = app_, invocation] {
    updater->run(invocation, [&app](std::string_view event, const nlohmann::json& payload) { app.emit(event, payload); });
  });
}

void WindowShell::restart(Reply reply) {
  // The program's file as it was at start: after an update has put a new
  // file in its place, the kernel's own link still names the old one.
  const std::string self = program_file().empty() ? std::string("/proc/self/exe") : program_file().string();
  const char* kSelf = self.c_str();
  if (access(kSelf, X_OK) != 0) {
    return reply.send(Answer::error(fmt::format("Lumvaro cannot start again: {}", std::strerror(errno))));
  }
  // A restart is a normal end: the exit handler runs, so the next start does
  // not report an unclean exit.
  if (!ended_) {
    ended_ = true;
    if (on_event_) {
      on_event_(app_, RunEvent::ExitRequested);
      on_event_(app_, RunEvent::Exit);
    }
  }
  std::fflush(stdout);
  std::fflush(stderr);
  // The new program must find the display connection, the database and the
  // restaurant-network port free, not held by descriptors it inherited.
  close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
  std::vector<std::string> args = options_.argv;
  if (args.empty()) args.emplace_back("lumvaro");
  std::vector<char*> argv;
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  execv(kSelf, argv.data());
  // The exit handler has run; this process cannot go on as if nothing happened.
  fmt::print(stderr, "Lumvaro could not start again: {}\n", std::strerror(errno));
  std::_Exit(1);
}

}  // namespace

bool display_available() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* value = std::getenv(name);
    if (value && *value) return true;
  }
  return false;
}

int run_window(const AppHandle& app, const WindowOptions& options, InvokeHandler invoke, SetupHook setup,
               RunEventHandler on_event) {
  g_set_prgname("lumvaro");
  g_set_application_name("Lumvaro");
  if (!gtk_init_check(nullptr, nullptr)) {
    fmt::print(stderr, "Cannot open the display; use --headless where there is none.\n");
    return 1;
  }
  // Held for the whole run: no other thread can then take the main context
  // and run the window's work itself; their work is queued for this thread.
  g_main_context_acquire(nullptr);

  auto gate = std::make_shared<MainGate>();
  WindowShell shell(app, options, std::move(invoke), std::move(setup), std::move(on_event), gate);
  WindowShell* const loop_shell = &shell;  // reached only by work the loop runs
  AppCore& core = app.core();
  core.main_poster = [gate](std::function<void()> task) { gate->post(std::move(task)); };
  core.event_sink = [gate, loop_shell](std::string_view event, const std::string& json) {
    gate->post([loop_shell, event = std::string(event), json] { loop_shell->deliver_event(event, json); });
  };
  core.exit_request = [gate, loop_shell](int code) { gate->post([loop_shell, code] { loop_shell->exit_with(code); }); };

  shell.build();
  gate->post([loop_shell] { loop_shell->start(); });
  gtk_main();

  gate->close();
  shell.teardown();
  g_main_context_release(nullptr);
  return shell.exit_code();
}

}  // namespace shell
