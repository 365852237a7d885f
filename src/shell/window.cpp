/*
 * Runs the desktop window: a GTK window with one WebKit view, whose page files and commands are
 * answered in this process through a private URI scheme. run_window takes the main context, builds
 * the WindowShell and posts its start, which runs the setup and only then loads the page. Requests
 * arrive in handle, which serves a file at once or gathers a command's body in chunks before
 * invoking it; the answer comes back through the loop gate. Once the main loop stops, the gate is
 * closed before teardown takes the window apart.
 */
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

#include "base/console.h"
#include "base/text.h"
#include "base/url_text.h"
#include "shell/command_protocol.h"
#include "shell/glib_ptr.h"
#include "shell/loop.h"
#include "shell/page_files.h"
#include "shell/plugins.h"
#include "shell/updater_plugin.h"
#include "shell/window_icon.h"

namespace shell {

namespace {

constexpr const char* kTitle = "Lumvaro - Restaurant Billing";
constexpr const char* kStartFailedTitle = "Lumvaro cannot start";
// The size the window falls back to when it is no longer maximized, since build maximizes it
// before showing it.
constexpr int kWidth = 1366;
constexpr int kHeight = 820;
constexpr int kMinWidth = 1100;
constexpr int kMinHeight = 680;

constexpr const char* kScheme = "lumvaro";
// Both the first page loaded and the prefix that marks an address as the program's own, so the
// closing slash matters.
constexpr std::string_view kStartAddress = "lumvaro://localhost/";

// The most one read may return, 262144 bytes. It does not limit the whole body; on_body_chunk
// checks that against kCommandBodyLimit.
constexpr gsize kBodyReadSize = 256 * 1024;
// How long ShowItems may take. After these five seconds the call fails and on_show_items opens the
// folder instead.
constexpr int kFileManagerTimeoutMs = 5000;

// Delivered to the page only; the page's own function decides what to do.
constexpr std::string_view kAskToClose =
    "typeof window.__lumvaroEvent === 'function' ? (window.__lumvaroEvent('close-requested', null), true) : false";

bool is_own_address(std::string_view address) { return address.starts_with(kStartAddress); }

// "scheme://host[:port]" of an address; empty when it has none.
std::string origin_of(const char* address) {
  // A view that has no address yet gives null, which must not reach the parser.
  if (!address) return {};
  const GUriPtr uri(g_uri_parse(address, G_URI_FLAGS_ENCODED, nullptr));
  if (!uri) return {};
  std::string origin;
  if (const char* host = g_uri_get_host(uri.get())) {
    origin = fmt::format("{}://{}", g_uri_get_scheme(uri.get()), host);
    if (g_uri_get_port(uri.get()) >= 0) origin += fmt::format(":{}", g_uri_get_port(uri.get()));
  }
  return origin;
}

// Looks only for signs of a bus, a non-empty address variable or the socket in the user's runtime
// directory, and makes no connection. An error while looking for the socket counts as no bus,
// because the error code overload does not throw.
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
  // Not owned. The callbacks use it to get back to the window from a plain GIO callback.
  WindowShell* shell;
  // A reference of its own, since the request is answered long after the scheme callback has
  // returned.
  GObjectPtr<WebKitURISchemeRequest> request;
  GObjectPtr<GInputStream> body;  // null once read to its end
  CommandHead head;
  host::Headers headers;
  // Grows by one chunk for each read and never passes kCommandBodyLimit.
  host::Bytes data;
};

// One show-in-folder request waiting for the file manager.
struct PendingReveal {
  // Not owned, as in PendingCommand. The whole struct is handed to GIO as a raw pointer, and each
  // callback takes it back into a unique_ptr first, so an early return frees it.
  WindowShell* shell;
  std::vector<std::string> paths;
  host::Reply reply;
};

// Plays two parts. As Loop it is what the gate uses to queue tasks, deliver events and exit; as
// ShellHost it carries out the commands that concern the window and the desktop. The static
// members are the C callbacks of GTK, WebKit and GIO, which get the object back from their user
// data pointer, so the object must stay at one address while they are connected.
class WindowShell final : public ShellHost, public Loop {
 public:
  WindowShell(host::AppHandle app, const WindowOptions& options, host::InvokeHandler invoke, SetupHook setup,
              RunEventHandler on_event)
      : app_(app),
        options_(options),
        invoke_(std::move(invoke)),
        setup_(std::move(setup)),
        events_(std::move(app), std::move(on_event)),
        gate_(std::make_shared<LoopGate>(*this)) {
    // Read once now, while it still names this program's file.
    auto config = build_updater_config();
    // Without both an endpoint and a key there is no updater, and update() then hands its
    // invocation to ShellHost's own version.
    if (!config.endpoint.empty() && !config.public_key.empty()) {
      updater_ = std::make_shared<UpdaterPlugin>(std::move(config));
    }
  }

  void build();
  void start();
  void teardown();
  int exit_code() const { return events_.exit_code(); }
  const std::shared_ptr<LoopGate>& gate() const { return gate_; }

  // Loop
  void post(std::function<void()> task) override;
  void deliver_event(std::string_view event, const std::string& json) override;
  // Called through the Loop interface. It ends the run with the given code and closes the window
  // as well.
  void exit(int code) override { exit_with(code); }
  // run_window acquires the default main context for the whole run, so this is true on that thread
  // and false on the others.
  bool runs_here() const override { return g_main_context_is_owner(nullptr); }

  // ShellHost
  void maximize(host::Reply reply) override;
  void destroy(host::Reply reply) override;
  void open_url(std::string address, host::Reply reply) override;
  void reveal(std::vector<std::string> paths, host::Reply reply) override;
  void restart(host::Reply reply) override;
  void update(const host::Invocation& invocation) override;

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
  void read_body(std::unique_ptr<PendingCommand> pending);
  void run_command(std::unique_ptr<PendingCommand> pending);
  void finish_command(WebKitURISchemeRequest* request, host::Answer answer);
  Caller caller_of(WebKitURISchemeRequest* request);
  void open_folder_of(const std::string& path, const host::Reply& reply);
  void begin_exit(int code);
  void exit_with(int code);
  void destroy_window();
  void show_start_failure(const std::string& sentence);

  // Declared before events_, and members are initialized in declaration order: the constructor
  // copies the handle here before moving it into events_.
  host::AppHandle app_;
  // Null when no updater is configured. Shared, because an update running on another thread holds
  // its own reference.
  std::shared_ptr<UpdaterPlugin> updater_;
  // A reference, not a copy: the options given to run_window must outlive this object.
  const WindowOptions& options_;
  host::InvokeHandler invoke_;
  SetupHook setup_;
  // Keeps the exit code and whether the run has ended. begin_exit, on_delete and teardown all go
  // by it.
  RunEvents events_;
  // The way in for other threads. It is shared so that a reply can still hold it after the window
  // has gone, and run_window closes it before teardown.
  std::shared_ptr<LoopGate> gate_;

  // GTK owns the window and the window owns the view. Both pointers are set to null when the
  // window is destroyed, so code that may run later has to test them.
  GtkWidget* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  GObjectPtr<WebKitWebContext> context_;
  // Cancelled in teardown. It covers the close question and the calls to the session bus; reading
  // a command's body does not use it.
  GObjectPtr<GCancellable> cancellable_;
  // Source ids of the SIGINT and SIGTERM handlers, kept so that teardown can remove them.
  std::vector<guint> signal_sources_;
  // The box that says why start-up stopped, while it is open.
  GtkWidget* start_failure_ = nullptr;
  std::string main_origin_;  // origin of the page in the view, once committed
  // True from the moment one of the program's own pages is committed until its process ends, the
  // window is destroyed or another address is committed. While false, events are dropped and
  // closing does not ask the page.
  bool page_running_ = false;
};

// Answers a request in full from memory. The body moves to the heap and GBytes frees it, so WebKit
// can go on reading after this function returns without the text being copied.
void respond(WebKitURISchemeRequest* request, guint status, const char* reason, std::string_view content_type,
             std::string body, const host::Headers& extra = {}) {
  auto owned = std::make_unique<std::string>(std::move(body));
  // Taken while the string is still owned here; both the stream response and the Content-Length
  // header need it.
  const auto length = static_cast<gint64>(owned->size());
  const GBytesPtr bytes(g_bytes_new_with_free_func(
      owned->data(), owned->size(), [](gpointer data) { delete static_cast<std::string*>(data); }, owned.get()));
  owned.release();  // now the bytes' own
  const GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes.get()));
  const GObjectPtr<WebKitURISchemeResponse> response(webkit_uri_scheme_response_new(stream.get(), length));
  webkit_uri_scheme_response_set_status(response.get(), status, reason);
  // WebKit decides whether it can show a document by the response's content
  // type, while the nosniff check of scripts and style sheets reads the
  // headers: the type goes into both.
  webkit_uri_scheme_response_set_content_type(response.get(), std::string(content_type).c_str());
  SoupHeadersPtr headers(soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE));
  soup_message_headers_append(headers.get(), "Content-Type", std::string(content_type).c_str());
  soup_message_headers_set_content_length(headers.get(), length);
  soup_message_headers_append(headers.get(), "X-Content-Type-Options", "nosniff");
  // Added after the fixed headers, and appending does not replace: a name that is already set
  // above would be sent twice.
  for (const auto& [name, value] : extra) soup_message_headers_append(headers.get(), name.c_str(), value.c_str());
  // The response takes the headers over.
  webkit_uri_scheme_response_set_http_headers(response.get(), headers.release());
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

// Turns a refusal into a response. The Allow and error kind headers are sent only when the refusal
// has a value for them, so the page can tell a missing kind from an empty one.
void refuse(WebKitURISchemeRequest* request, const Refusal& refused) {
  host::Headers extra;
  if (!refused.allow.empty()) extra.emplace("Allow", refused.allow);
  if (!refused.error_kind().empty()) extra.emplace(kErrorKindHeader, refused.error_kind());
  respond(request, refused.status, std::string(refused.reason).c_str(), refused.content_type(), refused.body(), extra);
}

// Makes everything up to a visible but still empty window. The order counts: the web context needs
// its data manager when it is created, and the scheme is registered on the context before the view
// that uses it exists.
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

  GObjectPtr<WebKitWebsiteDataManager> data;
  if (options_.automation) {
    // An automated run keeps its page storage in memory, so it neither reads nor changes what
    // ordinary runs have stored.
    data.reset(webkit_website_data_manager_new_ephemeral());
  } else {
    // The page's storage belongs with the program's other per-user files.
    const auto app_dir = app_.app_data_dir();
    // When the application directory is unknown, the path is put together from the user's data
    // directory and the identifier, for example "~/.local/share/<identifier>/webview" with the
    // usual settings.
    const std::string data_dir = app_dir ? (*app_dir / "webview").string()
                                         : std::string(g_get_user_data_dir()) + "/" + app_.identifier() + "/webview";
    const std::string cache_dir = std::string(g_get_user_cache_dir()) + "/" + app_.identifier() + "/webview";
    data.reset(webkit_website_data_manager_new("base-data-directory", data_dir.c_str(), "base-cache-directory",
                                               cache_dir.c_str(), nullptr));
  }
  context_.reset(webkit_web_context_new_with_website_data_manager(data.get()));

  // WebKit keeps the pointer to this object without owning it, hence no destroy function.
  // on_scheme_request gets it back as its user data.
  webkit_web_context_register_uri_scheme(context_.get(), kScheme, on_scheme_request, this, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context_.get());
  // Makes WebKit treat the page as a secure context, as it would an https page. The next call lets
  // requests to this scheme go through the cross-origin rules instead of being refused for their
  // scheme.
  webkit_security_manager_register_uri_scheme_as_secure(security, kScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kScheme);

  if (options_.automation) {
    webkit_web_context_set_automation_allowed(context_.get(), TRUE);
    g_signal_connect(context_.get(), "automation-started", G_CALLBACK(on_automation_started), this);
  }

  // The context and the automation flag can only be given at construction, which is why the view
  // is made with g_object_new and these properties.
  view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_.get(),
                                       "is-controlled-by-automation", options_.automation ? TRUE : FALSE, nullptr));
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
  // Only an automated run lets the view's own close signal end the window. In an ordinary run
  // closing goes through on_delete.
  if (options_.automation) {
    g_signal_connect(
        view_, "close",
        G_CALLBACK(+[](WebKitWebView*, gpointer self) { static_cast<WindowShell*>(self)->destroy_window(); }), this);
  }

  // The view starts with a floating reference, which the container takes over. From here on it
  // lives and dies with the window, and view_ must not be unreferenced.
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
  g_signal_connect(window_, "delete-event", G_CALLBACK(on_delete), this);
  g_signal_connect(window_, "destroy", G_CALLBACK(on_destroy), this);

  cancellable_.reset(g_cancellable_new());
  // GLib runs these handlers from the main loop rather than inside the signal itself, so on_signal
  // may call GTK freely.
  signal_sources_.push_back(g_unix_signal_add(SIGINT, on_signal, this));
  signal_sources_.push_back(g_unix_signal_add(SIGTERM, on_signal, this));

  // Asked for before the window is shown, so that it can appear maximized from the start.
  gtk_window_maximize(window);
  gtk_widget_show_all(window_);
}

// Runs once the loop is ready, with the window on screen.
void WindowShell::start() {
  // Setup comes before the page is loaded, so the page cannot send a command to a program that is
  // only half set up. A failure is shown first, then recorded as exit code 1, and the loop is left
  // without loading anything.
  if (auto status = run_setup(setup_, app_); !status) {
    show_start_failure(status.error().text);
    events_.end_quietly(1);
    // Works because start is posted to the loop and not called directly: gtk_main is already
    // running and can be told to stop.
    gtk_main_quit();
    return;
  }
  events_.ready();
  webkit_web_view_load_uri(view_, std::string(kStartAddress).c_str());
}

// A cashier never sees standard error: the reason start-up stopped is shown
// in the window, and the program ends once it has been read.
void WindowShell::show_start_failure(const std::string& sentence) {
  // The sentence is passed as an argument to "%s", here and below, so a percent sign in it is
  // shown as it is and not read as a format.
  GtkWidget* dialog = gtk_message_dialog_new(window_ ? GTK_WINDOW(window_) : nullptr, GTK_DIALOG_MODAL,
                                             GTK_MESSAGE_ERROR, GTK_BUTTONS_CLOSE, "%s", kStartFailedTitle);
  gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", sentence.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), kStartFailedTitle);
  // Set only while gtk_dialog_run is running its inner loop; on_signal uses it to find the box and
  // close it.
  start_failure_ = dialog;
  gtk_dialog_run(GTK_DIALOG(dialog));
  start_failure_ = nullptr;
  gtk_widget_destroy(dialog);
}

// Called after the main loop has ended. Pending calls are cancelled first, then the signal
// handlers go, and the window last. It also works when the window is already gone, as after an
// ordinary close.
void WindowShell::teardown() {
  if (cancellable_) g_cancellable_cancel(cancellable_.get());
  for (const guint source : signal_sources_) g_source_remove(source);
  signal_sources_.clear();
  // No more run events; the window closes without asking.
  events_.end_quietly(events_.exit_code());
  if (window_) {
    // With the handlers gone on_destroy no longer runs, which is why both pointers are cleared by
    // hand below.
    g_signal_handlers_disconnect_by_data(window_, this);
    if (view_) g_signal_handlers_disconnect_by_data(view_, this);
    gtk_widget_destroy(window_);
    window_ = nullptr;
    view_ = nullptr;
  }
  if (context_) g_signal_handlers_disconnect_by_data(context_.get(), this);
  context_.reset();
  cancellable_.reset();
}

void WindowShell::begin_exit(int code) {
  // The loop is stopped only when end() says so. Several paths lead here during one exit:
  // exit_with comes here itself and again through on_destroy.
  if (events_.end(code)) gtk_main_quit();
}

void WindowShell::post(std::function<void()> task) {
  // May be called from any thread, as GLib locks the context. The priority is that of ordinary
  // events, so tasks do not wait behind redrawing as they would at the default idle priority.
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        // Each task runs once. The function object is deleted by the destroy notice, which also
        // runs if the source is removed before its turn.
        return G_SOURCE_REMOVE;
      },
      new std::function<void()>(std::move(task)),
      [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

void WindowShell::exit_with(int code) {
  // The code must be recorded before the window goes: destroying it calls on_destroy, which asks
  // to end with code 0.
  begin_exit(code);
  destroy_window();
}

void WindowShell::destroy_window() {
  // Does not clear window_ itself; on_destroy does that while the widget is being destroyed, so a
  // second call finds null.
  if (window_) gtk_widget_destroy(window_);
}

void WindowShell::deliver_event(std::string_view event, const std::string& json) {
  // An event sent before the first page is committed, or after its process has ended, is dropped
  // and not kept for later.
  if (!view_ || !page_running_) return;
  // The payload travels as a string for JSON.parse, never as script text:
  // whatever a payload holds, it cannot become code.
  const std::string script = fmt::format("window.__lumvaroEvent && window.__lumvaroEvent({}, JSON.parse({}));",
                                         json_sentence(event), json_sentence(json));
  // No callback is given, so an error thrown by the page's event function is not reported here.
  webkit_web_view_evaluate_javascript(view_, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                      nullptr, nullptr, nullptr);
}

// FALSE lets GTK destroy the window at once; TRUE keeps it open while the page is asked. The page
// is asked only when it is running and the exit has not begun, since otherwise nobody could answer
// and the window would stay open.
gboolean WindowShell::on_delete(GtkWidget*, GdkEvent*, gpointer self) {
  auto* shell = static_cast<WindowShell*>(self);
  if (shell->events_.ended() || !shell->page_running_ || !shell->view_) return FALSE;
  webkit_web_view_evaluate_javascript(shell->view_, kAskToClose.data(), static_cast<gssize>(kAskToClose.size()),
                                      nullptr, nullptr, shell->cancellable_.get(), on_close_answer, shell);
  return TRUE;
}

// The page took the close request when its event function ran; otherwise the
// window closes as any other would.
void WindowShell::on_close_answer(GObject* view, GAsyncResult* result, gpointer self) {
  GErrorPtr error;
  const GObjectPtr<JSCValue> value(
      webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, out(error)));
  // Cancelled means teardown has begun, so the window is left to it and self is not touched.
  if (error && g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_CANCELLED)) return;
  // A script that failed gives no value, and a page without the event function gives false. Both
  // count as not taken, so a broken page cannot keep the window open.
  const bool taken = value && jsc_value_to_boolean(value.get());
  if (!taken) static_cast<WindowShell*>(self)->destroy_window();
}

// Reached on each way the window can go while its handlers are connected. The pointers are cleared
// before the exit begins, so anything that still runs on the loop sees a closed window.
void WindowShell::on_destroy(GtkWidget*, gpointer self) {
  auto* shell = static_cast<WindowShell*>(self);
  shell->window_ = nullptr;
  shell->view_ = nullptr;
  shell->page_running_ = false;
  shell->begin_exit(0);
}

gboolean WindowShell::on_signal(gpointer self) {
  auto* shell = static_cast<WindowShell*>(self);
  // The box runs a loop of its own inside the start, which ending the main
  // loop does not end: the box is closed as its button would close it, and
  // the start then ends the program as it does after a click.
  if (shell->start_failure_) {
    gtk_dialog_response(GTK_DIALOG(shell->start_failure_), GTK_RESPONSE_CLOSE);
    // The source has to stay in place, here and below, because teardown removes it by its id and
    // GLib complains about an id that no longer exists.
    return G_SOURCE_CONTINUE;
  }
  shell->exit_with(0);
  return G_SOURCE_CONTINUE;
}

// Committed is the first point at which the view's address is that of the page really shown.
// Earlier stages may still be redirected or fail.
void WindowShell::on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self) {
  if (event != WEBKIT_LOAD_COMMITTED) return;
  auto* shell = static_cast<WindowShell*>(self);
  const char* address = webkit_web_view_get_uri(view);
  // The null test comes first, since a string_view cannot be made from a null pointer.
  shell->page_running_ = address && is_own_address(address);
  shell->main_origin_ = origin_of(address);
}

gboolean WindowShell::on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason,
                                                gpointer self) {
  auto* shell = static_cast<WindowShell*>(self);
  // From now on a close request destroys the window directly instead of waiting for a page that
  // cannot answer.
  shell->page_running_ = false;
  base::print_line(stderr, "The page stopped ({})",
                   reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "out of memory" : "its process ended");
  return FALSE;
}

// Decides where links lead. Navigation within the program's own address stays in the view;
// everything else is stopped there, and a followed link whose address the opener scope allows is
// passed to the desktop.
gboolean WindowShell::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                       gpointer self) {
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    // Other decisions, such as those about responses, are left to WebKit. The test also makes the
    // cast below valid, as only these two types carry a navigation action.
    return FALSE;
  }
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* address = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  // A new-window request never gets this far into the view, even for an own address: it falls
  // through and is ignored here.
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
    // There is no page request behind this call, so the reply only prints an error and lets
    // success pass in silence.
    static_cast<WindowShell*>(self)->open_url(address, host::Reply([](host::Answer answer) {
                                                if (answer.kind == host::Answer::Kind::Error)
                                                  base::print_line(stderr, "{}", answer.text);
                                              }));
  }
  return TRUE;
}

void WindowShell::on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer self) {
  const WebKitAppInfoPtr info(webkit_application_info_new());
  webkit_application_info_set_name(info.get(), "Lumvaro");
  unsigned major = 0, minor = 0, micro = 0;
  // Parts that cannot be read keep their 0: "1.4.2" gives 1, 4 and 2, while "1.4" gives 1, 4 and
  // 0.
  std::sscanf(static_cast<WindowShell*>(self)->options_.version.c_str(), "%u.%u.%u", &major, &minor, &micro);
  webkit_application_info_set_version(info.get(), major, minor, micro);
  webkit_automation_session_set_application_info(session, info.get());
  // The session drives the one window there is.
  g_signal_connect(session, "create-web-view",
                   G_CALLBACK(+[](WebKitAutomationSession*, gpointer self) -> WebKitWebView* {
                     // Gives the existing view instead of a new one; it is null once the window
                     // has been destroyed.
                     return static_cast<WindowShell*>(self)->view_;
                   }),
                   self);
}

void WindowShell::on_scheme_request(WebKitURISchemeRequest* request, gpointer self) {
  static_cast<WindowShell*>(self)->handle(request);
}

// Sorts requests by path. The address is parsed without decoding, so path and command name are
// still percent-encoded when they are passed on, as the parameter names below say.
void WindowShell::handle(WebKitURISchemeRequest* request) {
  const GUriPtr uri(g_uri_parse(webkit_uri_scheme_request_get_uri(request), G_URI_FLAGS_ENCODED, nullptr));
  const char* host = uri ? g_uri_get_host(uri.get()) : nullptr;
  // The only host is "localhost" and it has no port: GLib gives -1 for none, so any explicit port,
  // even 0, is refused as not found.
  if (!uri || !host || std::string_view(host) != "localhost" || g_uri_get_port(uri.get()) >= 0) {
    refuse(request, not_found());
    return;
  }
  // Copied, because the parts handed on are views into it. They are valid only until this function
  // returns.
  const std::string path = g_uri_get_path(uri.get());
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  const std::string_view verb = method ? method : "GET";
  if (std::string_view(path).starts_with(kCommandPrefix)) {
    // Only what follows the prefix is passed on: the command's name, still encoded.
    receive_command(request, std::string_view(path).substr(kCommandPrefix.size()), verb);
  } else {
    serve_file(request, path, verb);
  }
}

// Answers before it returns, in contrast to receive_command, so the request needs no extra
// reference here.
void WindowShell::serve_file(WebKitURISchemeRequest* request, std::string_view encoded_path, std::string_view method) {
  auto file = find_page_file(options_.files, method, encoded_path);
  if (!file) {
    refuse(request, file.error());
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

  auto pending = std::make_unique<PendingCommand>();
  pending->shell = this;
  pending->request = add_ref(request);
  pending->head = std::move(*head);
  if (headers) {
    // WebKit's headers belong to the request; their names and values are copied out one by one
    // into the command's own set.
    soup_message_headers_foreach(
        headers,
        [](const char* header, const char* value, gpointer data) {
          add_header(*static_cast<host::Headers*>(data), header, value);
        },
        &pending->headers);
  }
  // The page always sends an ArrayBuffer or a text: other bodies are not read
  // safely by this WebKit.
  pending->body.reset(webkit_uri_scheme_request_get_http_body(request));
  // A command without a body skips the reading and runs with empty data.
  if (!pending->body) {
    run_command(std::move(pending));
    return;
  }
  read_body(std::move(pending));
}

// Starts one read and returns. Ownership passes to GIO as a raw pointer until on_body_chunk takes
// it back, so after release() nothing here may touch pending.
void WindowShell::read_body(std::unique_ptr<PendingCommand> pending) {
  GInputStream* body = pending->body.get();
  g_input_stream_read_bytes_async(body, kBodyReadSize, G_PRIORITY_DEFAULT, nullptr, on_body_chunk, pending.release());
}

// Handles one chunk and then refuses, reads on or runs the command. The loop is free between
// chunks, so a large body does not freeze the window.
void WindowShell::on_body_chunk(GObject* stream, GAsyncResult* result, gpointer data) {
  std::unique_ptr<PendingCommand> pending(static_cast<PendingCommand*>(data));
  GErrorPtr error;
  const GBytesPtr chunk(g_input_stream_read_bytes_finish(G_INPUT_STREAM(stream), result, out(error)));
  if (!chunk) {
    refuse(pending->request.get(), bad_request(fmt::format("The request body could not be read: {}",
                                                           error ? error->message : "unknown error")));
    return;
  }
  gsize size = 0;
  const auto* bytes = static_cast<const std::uint8_t*>(g_bytes_get_data(chunk.get(), &size));
  // Checked before the chunk is added, so the stored data never exceeds the limit. A body of
  // exactly the limit is still accepted.
  if (size > 0 && pending->data.size() + size > kCommandBodyLimit) {
    refuse(pending->request.get(), body_too_large(true));
    return;
  }
  if (size > 0) {
    pending->data.insert(pending->data.end(), bytes, bytes + size);
    // Copied out first, as pending is given away in the call that uses it. The same holds for the
    // last chunk below.
    WindowShell* shell = pending->shell;
    shell->read_body(std::move(pending));
    return;
  }
  // An empty chunk is how GIO reports the end of the stream, so the body is complete.
  pending->body.reset();
  WindowShell* shell = pending->shell;
  shell->run_command(std::move(pending));
}

// Turns the collected request into an invocation and sends it either to the window's own commands
// or to the program's handler. The answer may come later and from another thread; reply_on_loop
// brings it to finish_command on the loop.
void WindowShell::run_command(std::unique_ptr<PendingCommand> pending) {
  pending->body.reset();
  // The request's reference travels with the reply and is let go on the
  // main loop once the answer is written; a reply dropped with the ending
  // loop keeps it to the end of the process.
  WebKitURISchemeRequest* request = pending->request.release();

  auto made = make_invocation(std::move(pending->head), std::move(pending->data), std::move(pending->headers),
                              reply_on_loop(gate_, [self = this, request](host::Answer answer) {
                                // Takes over the reference released above, so it is let go as soon
                                // as the answer has been written.
                                const GObjectPtr<WebKitURISchemeRequest> held(request);
                                self->finish_command(request, std::move(answer));
                              }));
  if (!made) {
    // There is no invocation left to answer through, so the reference is taken over here and the
    // refusal is written directly.
    const GObjectPtr<WebKitURISchemeRequest> held(request);
    refuse(request, made.error());
    return;
  }
  host::Invocation& invocation = *made;
  // These come back to this object through ShellHost, along with who is asking; other commands go
  // to the handler given to run_window.
  if (is_shell_command(invocation.command)) {
    run_shell_command(*this, caller_of(request), invocation);
    return;
  }
  invoke_or_not_found(invoke_, app_, invocation);
}

void WindowShell::finish_command(WebKitURISchemeRequest* request, host::Answer answer) {
  // Answers to commands must not be stored: the same command may give a different result next
  // time.
  host::Headers extra = {{"Cache-Control", "no-store"}};
  const AnswerHead head = answer_head(answer);
  if (!head.error_kind.empty()) extra.emplace(kErrorKindHeader, head.error_kind);
  if (!head.error_cause.empty()) extra.emplace(kErrorCauseHeader, head.error_cause);
  // Bytes go out unchanged, while the other kinds become text. The head has been worked out before
  // this, since answer_text takes the answer over.
  std::string body = answer.kind == host::Answer::Kind::Bytes ? std::string(answer.bytes.begin(), answer.bytes.end())
                                                              : answer_text(std::move(answer));
  respond(request, head.status, std::string(head.reason).c_str(), head.content_type, std::move(body), extra);
}

// A request from another view, or one that is looked at after the window has closed, gets an empty
// window name and an empty origin.
Caller WindowShell::caller_of(WebKitURISchemeRequest* request) {
  const bool from_main = view_ && webkit_uri_scheme_request_get_web_view(request) == view_;
  return Caller{from_main ? kMainWindow : std::string_view{}, from_main ? main_origin_ : std::string_view{}};
}

void WindowShell::maximize(host::Reply reply) {
  if (!window_) return reply.send(host::Answer::error("The window is closed."));
  gtk_window_maximize(GTK_WINDOW(window_));
  reply.send(host::Answer::null());
}

void WindowShell::destroy(host::Reply reply) {
  reply.send(host::Answer::null());
  // After the answer is on its way: destroying the window ends the program.
  gate_->post([this] { destroy_window(); });
}

void WindowShell::open_url(std::string address, host::Reply reply) {
  GErrorPtr error;
  // The launch context ties the started program to the window's display. Without a window it is
  // null and the launch goes ahead without it.
  const GObjectPtr<GdkAppLaunchContext> launch(
      window_ ? gdk_display_get_app_launch_context(gtk_widget_get_display(window_)) : nullptr);
  if (!g_app_info_launch_default_for_uri(address.c_str(), G_APP_LAUNCH_CONTEXT(launch.get()), out(error))) {
    reply.send(
        host::Answer::error(fmt::format("Cannot open {}: {}", address, error ? error->message : "unknown error")));
    return;
  }
  reply.send(host::Answer::null());
}

void WindowShell::reveal(std::vector<std::string> paths, host::Reply reply) {
  // The files are checked before anything is opened, so one missing file refuses the whole request
  // and no folder appears for the others.
  for (const auto& path : paths) {
    if (!g_file_test(path.c_str(), G_FILE_TEST_EXISTS)) {
      return reply.send(host::Answer::error(fmt::format("The file {} does not exist.", path)));
    }
  }
  if (!session_bus_reachable()) return open_folder_of(paths.front(), reply);
  // Asynchronous, so a slow bus does not hold up the window. The struct now belongs to on_bus.
  g_bus_get(G_BUS_TYPE_SESSION, cancellable_.get(), on_bus,
            new PendingReveal{this, std::move(paths), std::move(reply)});
}

void WindowShell::on_bus(GObject*, GAsyncResult* result, gpointer data) {
  std::unique_ptr<PendingReveal> pending(static_cast<PendingReveal*>(data));
  GErrorPtr error;
  const GObjectPtr<GDBusConnection> bus(g_bus_get_finish(result, out(error)));
  if (!bus) {
    // A cancelled call means the window is being taken down, so no folder is opened then.
    if (!g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_CANCELLED)) {
      pending->shell->open_folder_of(pending->paths.front(), pending->reply);
    }
    return;
  }
  GVariantBuilder uris;
  g_variant_builder_init(&uris, G_VARIANT_TYPE("as"));
  for (const auto& path : pending->paths) {
    const GCharPtr uri(g_filename_to_uri(path.c_str(), nullptr, nullptr));
    if (uri) g_variant_builder_add(&uris, "s", uri.get());
  }
  // Read before the call, because pending.release() is one of its arguments and arguments have no
  // fixed order: pending could already be empty when the shell is looked up.
  GCancellable* cancellable = pending->shell->cancellable_.get();
  g_dbus_connection_call(bus.get(), "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                         "org.freedesktop.FileManager1", "ShowItems", g_variant_new("(ass)", &uris, ""), nullptr,
                         G_DBUS_CALL_FLAGS_NONE, kFileManagerTimeoutMs, cancellable, on_show_items, pending.release());
}

void WindowShell::on_show_items(GObject* bus, GAsyncResult* result, gpointer data) {
  std::unique_ptr<PendingReveal> pending(static_cast<PendingReveal*>(data));
  GErrorPtr error;
  const GVariantPtr answer(g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, out(error)));
  // The answer's content does not matter, only that the call succeeded.
  if (answer) {
    pending->reply.send(host::Answer::null());
    return;
  }
  // No file manager answers on this desktop: its folder is the next best.
  if (!g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_CANCELLED))
    pending->shell->open_folder_of(pending->paths.front(), pending->reply);
}

void WindowShell::open_folder_of(const std::string& path, const host::Reply& reply) {
  // "/home/u/bills/a.pdf" gives "/home/u/bills". A bare file name gives an empty folder, which
  // cannot be made into an address and ends in the error below.
  const std::string folder = std::filesystem::path(path).parent_path().string();
  const GCharPtr uri(g_filename_to_uri(folder.c_str(), nullptr, nullptr));
  if (!uri) return reply.send(host::Answer::error(fmt::format("Cannot show {}", path)));
  GErrorPtr error;
  if (!g_app_info_launch_default_for_uri(uri.get(), nullptr, out(error))) {
    reply.send(host::Answer::error(fmt::format("Cannot show {}: {}", path, error ? error->message : "unknown error")));
    return;
  }
  reply.send(host::Answer::null());
}

void WindowShell::update(const host::Invocation& invocation) {
  if (!updater_) return ShellHost::update(invocation);
  // Network and disk work: never on the window's thread.
  app_.runtime().spawn_blocking([updater = updater_, app = app_, invocation] {
    updater->run(invocation,
                 [&app](std::string_view event, const nlohmann::json& payload) { app.emit(event, payload); });
  });
}

// Replaces this process with a fresh start of the same program. On success execv does not return,
// so the reply is answered only when the check at the top fails.
void WindowShell::restart(host::Reply reply) {
  // The program's file as it was at start: after an update has put a new
  // file in its place, the kernel's own link still names the old one.
  const std::string self = program_file().empty() ? std::string("/proc/self/exe") : program_file().string();
  const char* kSelf = self.c_str();
  // Tested while refusing is still possible: once the run has been ended below, there is no way
  // back to a working window.
  if (access(kSelf, X_OK) != 0) {
    return reply.send(host::Answer::error(fmt::format("Lumvaro cannot start again: {}", std::strerror(errno))));
  }
  // A restart is a normal end: the exit handler runs, so the next start does
  // not report an unclean exit.
  events_.end(events_.exit_code());
  // Text still held in the output buffers would be lost when execv replaces the process.
  std::fflush(stdout);
  std::fflush(stderr);
  // The new program must find the display connection, the database and the
  // restaurant-network port free, not held by descriptors it inherited.
  close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
  std::vector<std::string> args = options_.argv;
  if (args.empty()) args.emplace_back("lumvaro");
  std::vector<char*> argv;
  // The pointers lead into the strings of args, so args must not change from here on. execv finds
  // the end of the list by the null pointer added last.
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  execv(kSelf, argv.data());
  // The exit handler has run; this process cannot go on as if nothing happened.
  base::print_line(stderr, "Lumvaro could not start again: {}", std::strerror(errno));
  // Leaves at once, without running static destructors or exit handlers.
  std::_Exit(1);
}

}  // namespace

// Goes by the environment alone and opens nothing. A variable that is set but empty counts as
// missing, and whether the display really answers shows only in gtk_init_check.
bool display_available() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* value = std::getenv(name);
    if (value && *value) return true;
  }
  return false;
}

int run_window(const host::AppHandle& app, const WindowOptions& options, host::InvokeHandler invoke, SetupHook setup,
               RunEventHandler on_event) {
  g_set_prgname("lumvaro");
  g_set_application_name("Lumvaro");
  // The checking form returns false where plain gtk_init would end the process, so the reason can
  // be printed and 1 returned.
  if (!gtk_init_check(nullptr, nullptr)) {
    base::print_line(stderr, "Cannot open the display; use --headless where there is none.");
    return 1;
  }
  // Held for the whole run: no other thread can then take the main context
  // and run the window's work itself; their work is queued for this thread.
  g_main_context_acquire(nullptr);

  WindowShell shell(app, options, std::move(invoke), std::move(setup), std::move(on_event));
  // However this function ends, other threads must stop handing work to a
  // window that is going away.
  const GateCloser gate_closer(shell.gate());
  connect_core(app.core(), shell.gate());

  shell.build();
  // Only queued here and run once gtk_main is going. start needs that, both to be able to quit the
  // loop and to show its error box over a window that is already there.
  shell.gate()->post([loop_shell = &shell] { loop_shell->start(); });
  gtk_main();

  // Closed first, so that no new task can be aimed at a window that teardown is taking apart.
  shell.gate()->close();
  shell.teardown();
  // Matches the acquire above and comes after teardown, which still needs this thread to own the
  // context.
  g_main_context_release(nullptr);
  return shell.exit_code();
}

}  // namespace shell
