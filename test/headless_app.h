#pragma once
// Drives the real program through its headless command bridge: a small HTTP
// client for the loopback interface, a reader for the event stream, and a
// handle on a `lumvaro --headless` child process.

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "base/result.h"

namespace testing_support {

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

struct HttpResponse {
  int status = 0;
  std::map<std::string, std::string> headers;  // names in lower case
  std::string body;

  // The header's value, or the empty text when it is absent.
  std::string header(std::string_view name) const;
};

constexpr std::chrono::seconds kDefaultHttpTimeout{60};

// One keep-alive HTTP/1.1 connection to 127.0.0.1:port, from the loopback
// address `from` when one is given (every 127.x.y.z is this machine, so a
// test can speak as many devices). Every request carries
// `Host: 127.0.0.1:PORT` unless `headers` holds a "host" header; a "host"
// header with an empty value sends no Host header at all. Throws
// std::runtime_error when the connection fails or a request takes longer
// than the time-out.
class HttpConnection {
 public:
  explicit HttpConnection(std::uint16_t port, std::chrono::milliseconds timeout = kDefaultHttpTimeout,
                          std::string_view from = {});
  ~HttpConnection();
  HttpConnection(HttpConnection&&) noexcept;
  HttpConnection& operator=(HttpConnection&&) noexcept;

  HttpResponse request(std::string_view method, std::string_view target, const HttpHeaders& headers = {},
                       std::string_view body = {});

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// One request on a connection of its own.
HttpResponse http_request(std::uint16_t port, std::string_view method, std::string_view target,
                          const HttpHeaders& headers = {}, std::string_view body = {});

// The headers of a command call: the token and the content type.
HttpHeaders command_headers(const std::string& token, std::string_view content_type = "application/json");

struct SseEvent {
  std::string name;
  std::string data;
  std::string raw;  // the event's exact text, blank line included
};

// An open `GET /events` stream. Throws std::runtime_error when the stream
// cannot be opened; a refused stream (status other than 200) is still
// returned, with its status and no events.
class EventReader {
 public:
  EventReader(std::uint16_t port, const std::string& token,
              std::chrono::milliseconds timeout = std::chrono::seconds(10));
  ~EventReader();
  EventReader(EventReader&&) noexcept;
  EventReader& operator=(EventReader&&) noexcept;

  int status() const;
  std::string header(std::string_view name) const;
  // The next event, comments (pings) skipped; nullopt on time-out or when the
  // stream has ended.
  std::optional<SseEvent> next(std::chrono::milliseconds timeout);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// `lumvaro --headless` as a child process with its own data directory.
class HeadlessProcess {
 public:
  HeadlessProcess();
  ~HeadlessProcess();  // kills the program if it still runs
  HeadlessProcess(const HeadlessProcess&) = delete;
  HeadlessProcess& operator=(const HeadlessProcess&) = delete;

  // The program to start: $LUMVARO_BINARY (the build sets it for tests).
  static std::filesystem::path binary_from_env();

  // How long start waits for the address line: 10 s unless set, longer for
  // a benchmark that times a start of a program that may be slow to start.
  void set_start_patience(std::chrono::seconds patience) { start_patience_ = patience; }

  // Sends the program's standard error to `file` (a full disk's /dev/full,
  // say) from the next start on, rather than reading it.
  void send_stderr_to(std::filesystem::path file) { stderr_file_ = std::move(file); }

  // Gives the program's standard error, from the next start on, a pipe whose
  // reader has gone: its reading end is closed as the program starts, as a
  // launcher that stopped reading leaves it.
  void close_stderr_reader() { stderr_reader_closed_ = true; }

  // Starts `binary --headless` with LUMVARO_DATA_DIR=data_dir and `extra_env`
  // on top of this process's environment, then waits up to 10 s for the
  // address line on its standard output. On failure the error names what
  // happened and carries the program's standard error.
  base::Status start(const std::filesystem::path& binary, const std::filesystem::path& data_dir,
                     const std::map<std::string, std::string>& extra_env = {});
  // The same, with the program held to `open_files` open files (soft and
  // hard limit), as `prlimit` sets them before the program runs.
  base::Status start_with_open_files(const std::filesystem::path& binary, const std::filesystem::path& data_dir,
                                     std::uint64_t soft, std::uint64_t hard,
                                     const std::map<std::string, std::string>& extra_env = {});

  std::uint16_t port() const { return port_; }
  const std::string& token() const { return token_; }
  pid_t pid() const { return pid_; }
  bool running() const { return pid_ > 0; }

  // POST /ipc/<command> with a JSON body (the command is put in the path as given).
  HttpResponse call(std::string_view command, std::string_view json_text = "{}") const;
  // POST /ipc/<command> with raw bytes and extra headers such as x-file-name.
  HttpResponse call_bytes(std::string_view command, std::string_view bytes, const HttpHeaders& headers = {}) const;
  EventReader open_events() const;

  // SIGTERM, then waits for the end (10 s, then SIGKILL). Answers the exit
  // code, or 128 + the signal number when a signal ended the program.
  int terminate();
  // SIGKILL and wait; answers 128 + 9 as above.
  int kill9();
  // Waits for the program to end by itself; its exit status as above.
  std::optional<int> wait(std::chrono::milliseconds timeout);
  // The exit status once the program has ended.
  std::optional<int> exit_status() const { return exit_status_; }

  // What the program wrote to standard error so far, and to standard output
  // after its address line.
  std::string stderr_text() const;
  std::string stdout_text() const;

 private:
  base::Status spawn(const std::filesystem::path& binary, const std::filesystem::path& data_dir,
                     const std::map<std::string, std::string>& extra_env, std::vector<std::string> prefix);
  void drain();
  void stop_draining();

  pid_t pid_ = -1;
  std::chrono::seconds start_patience_{10};
  std::optional<std::filesystem::path> stderr_file_;
  bool stderr_reader_closed_ = false;
  std::optional<int> exit_status_;
  std::uint16_t port_ = 0;
  std::string token_;

  int stdout_fd_ = -1;
  int stderr_fd_ = -1;
  std::thread drainer_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::string stdout_;
  std::string stderr_;
  bool stdout_closed_ = false;
  bool stop_ = false;
};

}  // namespace testing_support
