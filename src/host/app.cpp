#include "host/app.h"

#include <fmt/format.h>
#include <pthread.h>
#include <sched.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <future>
#include <thread>

#include "base/json_write.h"

namespace host {

namespace {
thread_local char tls_thread_name[32] = "";

// The network service's request work is mostly database work, done one
// request at a time under AppState's mutex; a few threads let built-in files
// and the PIN checks of other phones go on beside it.
constexpr std::size_t kRequestThreads = 4;

// The cores the program may run on, which may be fewer than the machine's
// (a program pinned to some, or a container given some): a worker for each
// core it cannot use only waits to be woken, and every piece of work handed
// to a sleeping worker costs a switch of threads.
std::size_t usable_cores() {
  cpu_set_t cores;
  if (::sched_getaffinity(0, sizeof cores, &cores) == 0) return static_cast<std::size_t>(CPU_COUNT(&cores));
  return std::thread::hardware_concurrency();
}
}  // namespace

void set_thread_name(const char* name) {
  std::strncpy(tls_thread_name, name, sizeof tls_thread_name - 1);
  tls_thread_name[sizeof tls_thread_name - 1] = '\0';
  pthread_setname_np(pthread_self(), std::string(name).substr(0, 15).c_str());
}

const char* thread_name() { return tls_thread_name[0] ? tls_thread_name : "?"; }

Answer Answer::json(const nlohmann::json& value) { return json_text(base::write_json(value)); }

Reply::Reply(Sink sink) : channel_(std::make_shared<Channel>()) { channel_->sink = std::move(sink); }

void Reply::send(Answer answer) const {
  if (!channel_) return;
  Sink sink;
  {
    std::lock_guard lock(channel_->mutex);
    if (channel_->done) return;
    channel_->done = true;
    sink = std::move(channel_->sink);
  }
  if (sink) sink(std::move(answer));
}

bool Reply::answered() const {
  if (!channel_) return false;
  std::lock_guard lock(channel_->mutex);
  return channel_->done;
}

Runtime::Runtime(std::size_t workers, std::size_t blocking, std::size_t requests, std::size_t strangers)
    : workers_(workers),
      blocking_(blocking),
      requests_(requests),
      strangers_(strangers),
      accepting_(1),
      request_threads_(requests) {
  boost::asio::post(accepting_, [] { set_thread_name("accept"); });
}

Runtime::~Runtime() { stop(); }

void Runtime::stop() {
  workers_.stop();
  blocking_.stop();
  requests_.stop();
  strangers_.stop();
  accepting_.stop();
  workers_.join();
  blocking_.join();
  requests_.join();
  strangers_.join();
  accepting_.join();
}

bool Runtime::stop_within(std::chrono::milliseconds patience) {
  workers_.stop();
  blocking_.stop();
  requests_.stop();
  strangers_.stop();
  accepting_.stop();
  auto joined = std::make_shared<std::promise<void>>();
  auto done = joined->get_future();
  // Joined on a thread of its own, so that a thread that never ends is
  // waited for no longer than `patience`; that thread is then left behind
  // with the process that is ending.
  std::thread([this, joined] {
    workers_.join();
    blocking_.join();
    requests_.join();
    strangers_.join();
    accepting_.join();
    joined->set_value();
  }).detach();
  return done.wait_for(patience) == std::future_status::ready;
}

void AppHandle::emit(std::string_view event, const nlohmann::json& payload) const {
  if (!core_ || !core_->event_sink) return;
  emit_json_text(event, base::write_json(payload));
}

void AppHandle::emit_json_text(std::string_view event, const std::string& json_text) const {
  if (!core_ || !core_->event_sink) return;
  core_->event_sink(event, json_text);
}

base::Result<std::filesystem::path> AppHandle::app_data_dir() const { return app_data_dir_for(core_->identifier); }

Runtime& AppHandle::runtime() const { return *core_->runtime; }

void AppHandle::post_main(std::function<void()> task) const {
  if (core_->main_poster) {
    core_->main_poster(std::move(task));
  } else {
    task();
  }
}

void AppHandle::exit(int code) const {
  if (core_->exit_request) core_->exit_request(code);
}

const std::string& AppHandle::identifier() const { return core_->identifier; }

bool AppHandle::manage(std::shared_ptr<core::AppState> state) const {
  std::lock_guard lock(core_->state_mutex);
  if (core_->state) return false;
  core_->state = std::move(state);
  return true;
}

std::shared_ptr<core::AppState> AppHandle::state() const {
  std::lock_guard lock(core_->state_mutex);
  return core_->state;
}

AppHandle make_app(std::string identifier) {
  auto core = std::make_shared<AppCore>();
  core->identifier = std::move(identifier);
  const std::size_t cores = std::max<std::size_t>(2, usable_cores());
  core->runtime = std::make_unique<Runtime>(cores, 8, kRequestThreads);
  return AppHandle(std::move(core));
}

namespace {

std::optional<std::string> env(const char* name) {
  const char* value = std::getenv(name);
  if (!value || !*value) return std::nullopt;
  return std::string(value);
}

// Reads XDG_DOCUMENTS_DIR from user-dirs.dirs: a line XDG_DOCUMENTS_DIR="$HOME/..."
// or an absolute path, as xdg-user-dirs writes it.
std::optional<std::filesystem::path> xdg_documents(const std::string& home) {
  std::filesystem::path config = env("XDG_CONFIG_HOME").value_or(home + "/.config");
  std::ifstream in(config / "user-dirs.dirs");
  std::string line;
  while (std::getline(in, line)) {
    const std::string key = "XDG_DOCUMENTS_DIR=\"";
    if (line.rfind(key, 0) != 0 || line.size() < key.size() + 1 || line.back() != '"') continue;
    std::string value = line.substr(key.size(), line.size() - key.size() - 1);
    if (value.rfind("$HOME", 0) == 0) {
      value = home + value.substr(5);
    } else if (value.empty() || value[0] != '/') {
      continue;
    }
    // A documents folder equal to home means "not set" for xdg-user-dirs.
    if (std::filesystem::path(value).lexically_normal() == std::filesystem::path(home).lexically_normal()) {
      continue;
    }
    return std::filesystem::path(value);
  }
  return std::nullopt;
}

}  // namespace

base::Result<std::filesystem::path> app_data_dir_for(std::string_view identifier) {
  if (auto data = env("XDG_DATA_HOME"); data && (*data)[0] == '/') return std::filesystem::path(*data) / identifier;
  if (auto home = env("HOME")) return std::filesystem::path(*home) / ".local" / "share" / identifier;
  return base::fail("unknown path");
}

base::Result<std::filesystem::path> documents_dir() {
  auto home = env("HOME");
  if (!home) return base::fail("unknown path");
  if (auto docs = xdg_documents(*home)) return *docs;
  return std::filesystem::path(*home) / "Documents";
}

}  // namespace host
