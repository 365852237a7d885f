#pragma once
// Our stand-in for a web-view application shell: the application handle that
// commands, background threads and the restaurant-network service share, the
// invocation that carries one page command, and the asynchronous run time.
// The headless HTTP bridge and the desktop window both drive this same seam.

#include <nlohmann/json.hpp>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/thread_pool.hpp>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/result.h"

namespace core {
// The database state every command works on. Core defines it; the handle
// only carries it, so the host needs no more than its name.
class AppState;
}  // namespace core

namespace host {

// Names the calling thread for crash reports ("main", "backup", "worker", ...).
void set_thread_name(const char* name);
// The calling thread's name as set above; "?" for a thread never named.
const char* thread_name();

using Bytes = std::vector<std::uint8_t>;
// Request headers, names in lower case.
using Headers = std::map<std::string, std::string>;

// What the page sent: one JSON value (normally an object of camelCase
// arguments) or raw bytes.
using Payload = std::variant<nlohmann::json, Bytes>;

// The one answer to an invocation.
struct Answer {
  enum class Kind { Json, Bytes, Error };
  Kind kind = Kind::Json;
  std::string text;  // JSON text for Json, the sentence for Error
  Bytes bytes;       // for Bytes
  // For Error: what kind of failure the sentence tells, which the page asks
  // instead of reading the sentence.
  base::ErrorKind error_kind = base::ErrorKind::Refused;
  // For Error: the condition outside the program it tells of, if any, which
  // the page asks too (a printer that may hold part of a print).
  base::Cause error_cause = base::Cause::None;

  static Answer json_text(std::string text) { return {Kind::Json, std::move(text), {}}; }
  static Answer json(const nlohmann::json& value);
  static Answer null() { return json_text("null"); }
  static Answer raw(Bytes bytes) { return {Kind::Bytes, {}, std::move(bytes)}; }
  // A refusal (the default kind), or an error with the kind it carries.
  static Answer error(std::string sentence) { return {Kind::Error, std::move(sentence), {}}; }
  static Answer error(base::Error error) { return {Kind::Error, std::move(error.text), {}, error.kind, error.cause}; }
};

// Answers an invocation exactly once; later calls are ignored. Copies share
// the one channel, so the reply can travel to another thread.
class Reply {
 public:
  using Sink = std::function<void(Answer)>;
  Reply() = default;
  explicit Reply(Sink sink);
  void send(Answer answer) const;
  bool answered() const;

 private:
  struct Channel {
    std::mutex mutex;
    Sink sink;
    bool done = false;
  };
  std::shared_ptr<Channel> channel_;
};

// Worker threads for run-time commands and network connections; a separate
// pool for blocking work (printers, the spooler, the firewall); one for
// the network service's request work, so that no printer or firewall prompt,
// however stuck, keeps a phone waiting, and no rush of phones holds up a
// printer job; a thread for the requests of devices the network service
// does not know, so that strangers' requests neither queue ahead of the
// phones' nor behind them; and a thread that takes the network service's new
// connections, so that a phone's new one is taken at once however much work
// the connections already taken have queued for the workers.
class Runtime {
 public:
  // `strangers`: the threads for the requests of devices the network service
  // does not know, apart from the request pool so that neither waits in the
  // other's queue.
  Runtime(std::size_t workers, std::size_t blocking, std::size_t requests, std::size_t strangers = 1);
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  boost::asio::any_io_executor executor() { return workers_.get_executor(); }
  boost::asio::any_io_executor request_executor() { return requests_.get_executor(); }
  // The threads of the request pool, which the network service shares out.
  std::size_t request_threads() const { return request_threads_; }
  boost::asio::any_io_executor stranger_executor() { return strangers_.get_executor(); }
  boost::asio::any_io_executor accept_executor() { return accepting_.get_executor(); }
  // The pool for work that may wait on a disk or a device for long.
  boost::asio::any_io_executor blocking_executor() { return blocking_.get_executor(); }
  template <class F>
  void spawn(F&& task) {
    boost::asio::post(workers_, [t = std::forward<F>(task)]() mutable {
      set_thread_name("worker");
      t();
    });
  }
  template <class F>
  void spawn_blocking(F&& task) {
    boost::asio::post(blocking_, [t = std::forward<F>(task)]() mutable {
      set_thread_name("blocking");
      t();
    });
  }
  void stop();
  // Stops the pools and waits at most `patience` for their threads to end;
  // false when one is still inside a task (a read that will not let go).
  // The program then ends without waiting for it: its database is closed.
  bool stop_within(std::chrono::milliseconds patience);

 private:
  boost::asio::thread_pool workers_;
  boost::asio::thread_pool blocking_;
  boost::asio::thread_pool requests_;
  boost::asio::thread_pool strangers_;
  boost::asio::thread_pool accepting_;
  std::size_t request_threads_;
};

class AppHandle;
struct AppCore;

// One command invocation from the page.
struct Invocation {
  std::string command;
  Payload payload = nlohmann::json::object();
  Headers headers;
  Reply reply;
};

// The event on which the page reads its data again: something it shows
// was changed from elsewhere than its own commands.
inline constexpr std::string_view kDataChangedEvent = "data-changed";

using InvokeHandler = std::function<bool(const AppHandle&, Invocation&)>;
using EventSink = std::function<void(std::string_view event, const std::string& json)>;
using MainPoster = std::function<void(std::function<void()>)>;

// The application handle: cheap to copy, shared by every thread.
class AppHandle {
 public:
  AppHandle() = default;
  explicit AppHandle(std::shared_ptr<AppCore> core) : core_(std::move(core)) {}

  // The database state, set once: the first value stays. False when one was
  // set before.
  bool manage(std::shared_ptr<core::AppState> state) const;
  // The database state; nothing until it is set.
  std::shared_ptr<core::AppState> state() const;

  // Sends an event to the page (compact JSON payload).
  void emit(std::string_view event, const nlohmann::json& payload) const;
  // The same with a payload already written as JSON text, for records whose
  // key order is part of their form.
  void emit_json_text(std::string_view event, const std::string& json_text) const;
  // The per-user folder for the application's own files.
  base::Result<std::filesystem::path> app_data_dir() const;
  Runtime& runtime() const;
  // Runs `task` on the main (event-loop) thread.
  void post_main(std::function<void()> task) const;
  // Asks the event loop to end with `code`; the exit event then runs.
  void exit(int code) const;

  const std::string& identifier() const;
  AppCore& core() const { return *core_; }
  explicit operator bool() const { return static_cast<bool>(core_); }

 private:
  std::shared_ptr<AppCore> core_;
};

// What a concrete shell (headless bridge or window) plugs in.
struct AppCore {
  std::string identifier;
  std::unique_ptr<Runtime> runtime;
  EventSink event_sink;                   // set by the concrete shell
  MainPoster main_poster;                 // set by the concrete shell
  std::function<void(int)> exit_request;  // set by the concrete shell

  std::mutex state_mutex;
  std::shared_ptr<core::AppState> state;  // under state_mutex
};

// Creates the application core with its run time.
AppHandle make_app(std::string identifier);

// The per-user application data folder: $XDG_DATA_HOME, else ~/.local/share,
// joined with the identifier.
base::Result<std::filesystem::path> app_data_dir_for(std::string_view identifier);
// The user's Documents folder: XDG_DOCUMENTS_DIR of user-dirs.dirs, else
// $HOME/Documents; the error "unknown path" when neither can be named.
base::Result<std::filesystem::path> documents_dir();

}  // namespace host
