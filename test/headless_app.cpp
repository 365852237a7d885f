/*
 * Runs the real program as a child process and speaks to it over loopback HTTP. Starting it spawns
 * the binary with --headless, lets a drainer thread collect both output pipes, and waits for the
 * address line that yields port and token; the command and event calls depend on those two.
 * HttpConnection and EventReader turn Asio's asynchronous operations into blocking calls with time
 * limits, each on an io_context of its own. The drainer and the calling thread share the collected
 * text and the closed and stop flags under mutex_, with changed_ signalling news.
 */
#include "headless_app.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fmt/format.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <stdexcept>

#include "base/beast_text.h"
#include "loopback_client.h"

extern char** environ;

namespace testing_support {

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

// How long terminate() waits after SIGTERM before it resorts to SIGKILL.
constexpr auto kStopTimeout = std::chrono::seconds(10);

// Folds ASCII letters alone, independent of the locale, which is enough for HTTP header names.
std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

using base::bsv;
using base::ssv;

template <class Fields>
std::map<std::string, std::string> lower_case_headers(const Fields& fields) {
  std::map<std::string, std::string> headers;
  for (const auto& field : fields) {
    auto [it, inserted] = headers.emplace(lower(ssv(field.name_string())), std::string(ssv(field.value())));
    // A repeated header is joined into one value: "A: 1" followed by "a: 2" becomes "1, 2" under
    // "a".
    if (!inserted) it->second += ", " + std::string(ssv(field.value()));
  }
  return headers;
}

tcp::endpoint loopback(std::uint16_t port) { return {asio::ip::make_address_v4("127.0.0.1"), port}; }

// Runs one asynchronous operation to its end on `ioc` and answers its error.
template <class Start>
beast::error_code run_one(asio::io_context& ioc, Start&& start) {
  beast::error_code result;
  // The handler writes to a local through a reference, which holds because run() below returns
  // after the handler has been called.
  start([&result](const beast::error_code& ec, auto&&...) { result = ec; });
  // An io_context that has run out of work stays stopped. Without the restart, the next run()
  // would return at once and result would still read as success.
  ioc.restart();
  ioc.run();
  return result;
}

// Follows the shell's convention, so a signal can be told from most ordinary exits: SIGKILL,
// number 9, gives 137.
int decode_wait_status(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

}  // namespace

std::string HttpResponse::header(std::string_view name) const {
  auto it = headers.find(lower(name));
  // A missing header and one with an empty value look the same to the caller.
  return it == headers.end() ? std::string() : it->second;
}

struct HttpConnection::Impl {
  // Declared before the stream, which is built on it and has to be destroyed first.
  asio::io_context ioc;
  beast::tcp_stream stream{ioc};
  // Outlives a single request because a read may take in more bytes than one answer holds.
  beast::flat_buffer buffer;
  std::uint16_t port = 0;
  std::chrono::milliseconds timeout{};
  std::string from;
  bool connected = false;

  void connect() {
    // Bytes left from an earlier connection would otherwise be parsed as the start of the next
    // answer.
    buffer.clear();
    if (!from.empty()) {
      if (const auto ec = open_from(stream.socket(), from))
        throw std::runtime_error(fmt::format("cannot speak from {}: {}", from, ec.message()));
    }
    // The deadline covers the operations started after it, so it is set anew before connecting,
    // sending and reading. When it passes, the operation ends with a time-out error.
    stream.expires_after(timeout);
    auto ec = run_one(ioc, [&](auto handler) { stream.async_connect(loopback(port), handler); });
    if (ec) throw std::runtime_error(fmt::format("cannot connect to 127.0.0.1:{}: {}", port, ec.message()));
    connected = true;
  }

  void disconnect() {
    beast::error_code ec;
    // The error is dropped: the peer may have closed already, and the socket is closed next in
    // either case.
    stream.socket().shutdown(tcp::socket::shutdown_both, ec);
    stream.close();
    connected = false;
  }
};

HttpConnection::HttpConnection(std::uint16_t port, std::chrono::milliseconds timeout, std::string_view from)
    : impl_(std::make_unique<Impl>()) {
  impl_->port = port;
  impl_->timeout = timeout;
  impl_->from = from;
  // Connects at once, so a refused connection throws from the constructor rather than from the
  // first request.
  impl_->connect();
}

HttpConnection::~HttpConnection() {
  // impl_ is null after a move, and the connection may already have been dropped by a failed or
  // final answer.
  if (impl_ && impl_->connected) impl_->disconnect();
}

HttpConnection::HttpConnection(HttpConnection&&) noexcept = default;
HttpConnection& HttpConnection::operator=(HttpConnection&&) noexcept = default;

// Sends one request and waits for its answer, reconnecting first if the last exchange ended the
// connection. Sending and reading have the full time-out each, so a call can last longer than one
// time-out. Transport failures throw; HTTP error statuses are returned like any other answer.
HttpResponse HttpConnection::request(std::string_view method, std::string_view target, const HttpHeaders& headers,
                                     std::string_view body) {
  Impl& c = *impl_;
  if (!c.connected) c.connect();

  http::request<http::string_body> req;
  req.version(11);
  req.method_string(bsv(method));
  req.target(bsv(target));
  bool host_given = false;
  for (const auto& [name, value] : headers) {
    if (lower(name) == "host") {
      host_given = true;
      if (value.empty()) continue;
    }
    // Inserts rather than sets, so a header the caller lists twice goes out twice.
    req.insert(bsv(name), bsv(value));
  }
  if (!host_given) req.set(http::field::host, fmt::format("127.0.0.1:{}", c.port));
  req.body() = std::string(body);
  // Fills in the Content-Length. POST and PUT get one even when empty, as "Content-Length: 0";
  // other requests without a body keep the framing headers the caller gave.
  if (!body.empty() || method == "POST" || method == "PUT") req.prepare_payload();

  c.stream.expires_after(c.timeout);
  auto ec = run_one(c.ioc, [&](auto handler) { http::async_write(c.stream, req, handler); });
  if (ec) {
    // The connection may be halfway through a message, so it is dropped and the next request
    // starts on a new one.
    c.disconnect();
    throw std::runtime_error(fmt::format("{} {}: sending failed: {}", method, target, ec.message()));
  }

  http::response_parser<http::string_body> parser;
  // Lifts the parser's default limit, which would turn a large answer into an error.
  parser.body_limit(std::numeric_limits<std::uint64_t>::max());
  // An answer to HEAD may announce a length but carries no body. Without this the read would wait
  // for bytes that never come.
  if (method == "HEAD") parser.skip(true);
  c.stream.expires_after(c.timeout);
  ec = run_one(c.ioc, [&](auto handler) { http::async_read(c.stream, c.buffer, parser, handler); });
  if (ec) {
    c.disconnect();
    throw std::runtime_error(fmt::format("{} {}: no answer: {}", method, target, ec.message()));
  }
  auto res = parser.release();
  HttpResponse out;
  out.status = res.result_int();
  out.headers = lower_case_headers(res);
  out.body = std::move(res.body());
  // Follows the answer's own wish to close; the next request then reconnects.
  if (!res.keep_alive()) c.disconnect();
  return out;
}

HttpResponse http_request(std::uint16_t port, std::string_view method, std::string_view target,
                          const HttpHeaders& headers, std::string_view body) {
  // Uses a fresh connection, closed by its destructor when the answer has been returned.
  HttpConnection connection(port);
  return connection.request(method, target, headers, body);
}

HttpHeaders command_headers(const std::string& token, std::string_view content_type) {
  return {{"x-lumvaro-token", token}, {"content-type", std::string(content_type)}};
}

struct EventReader::Impl {
  asio::io_context ioc;
  tcp::socket socket{ioc};
  beast::flat_buffer buffer;
  int status = 0;
  std::map<std::string, std::string> headers;
  // Received text not yet handed out: possibly several events, or the beginning of one.
  std::string pending;
  // Set when nothing more will be read. Complete events still in pending are handed out first.
  bool ended = false;

  // Runs one read or write, cancelling it when `timeout` passes first; the
  // connection stays usable after a cancelled read.
  template <class Start>
  std::optional<beast::error_code> run_for(std::chrono::milliseconds timeout, Start&& start) {
    // Stays empty until the handler runs, which keeps a time-out apart from an operation that
    // finished, with or without an error.
    std::optional<beast::error_code> result;
    start([&result](const beast::error_code& ec, auto&&...) { result = ec; });
    ioc.restart();
    ioc.run_for(timeout);
    if (!result) {
      beast::error_code ignored;
      socket.cancel(ignored);
      ioc.restart();
      // Runs until the cancelled operation has reported back. Its handler refers to result and to
      // the caller's buffers, which must not go out of scope before that.
      ioc.run();
      // An operation that completed just before the cancel keeps its real outcome, so bytes
      // already read are not lost.
      if (result && *result == asio::error::operation_aborted) return std::nullopt;
    }
    return result;
  }
};

EventReader::EventReader(std::uint16_t port, const std::string& token, std::chrono::milliseconds timeout)
    : impl_(std::make_unique<Impl>()) {
  Impl& r = *impl_;
  auto ec = r.run_for(timeout, [&](auto handler) { r.socket.async_connect(loopback(port), handler); });
  // Empty means the time ran out, a set error means the step failed; both throw. Connecting,
  // sending and reading the header each get the full time-out.
  if (!ec || *ec) throw std::runtime_error(fmt::format("cannot connect to 127.0.0.1:{}", port));

  http::request<http::empty_body> req(http::verb::get, "/events?token=" + token, 11);
  req.set(http::field::host, fmt::format("127.0.0.1:{}", port));
  req.set(http::field::accept, "text/event-stream");
  ec = r.run_for(timeout, [&](auto handler) { http::async_write(r.socket, req, handler); });
  if (!ec || *ec) throw std::runtime_error("cannot send the event stream request");

  http::response_parser<http::empty_body> parser;
  // Reads the header alone, since an event stream's body stays open and a full read would not
  // return.
  ec = r.run_for(timeout, [&](auto handler) { http::async_read_header(r.socket, r.buffer, parser, handler); });
  if (!ec || *ec) throw std::runtime_error("no answer to the event stream request");
  r.status = parser.get().result_int();
  r.headers = lower_case_headers(parser.get());
  // The header read may have taken in the first events as well. They move to pending, where next()
  // looks before it reads from the socket.
  r.pending = beast::buffers_to_string(r.buffer.data());
  r.buffer.consume(r.buffer.size());
  // Another status carries no event stream, so next() will not wait on the socket.
  if (r.status != 200) r.ended = true;
}

EventReader::~EventReader() = default;
EventReader::EventReader(EventReader&&) noexcept = default;
EventReader& EventReader::operator=(EventReader&&) noexcept = default;

int EventReader::status() const { return impl_->status; }

std::string EventReader::header(std::string_view name) const {
  auto it = impl_->headers.find(lower(name));
  return it == impl_->headers.end() ? std::string() : it->second;
}

std::optional<SseEvent> EventReader::next(std::chrono::milliseconds timeout) {
  Impl& r = *impl_;
  // One deadline for the whole call, so keep-alive comments or partial events do not extend the
  // wait.
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    // A blank line ends an event. Searching before reading returns events that arrived together
    // one by one, without touching the socket.
    if (const auto end = r.pending.find("\n\n"); end != std::string::npos) {
      SseEvent event;
      event.raw = r.pending.substr(0, end + 2);
      r.pending.erase(0, end + 2);
      bool has_field = false;
      std::string_view rest = std::string_view(event.raw).substr(0, end);
      while (!rest.empty()) {
        const auto newline = rest.find('\n');
        const std::string_view line = rest.substr(0, newline);
        rest = newline == std::string_view::npos ? std::string_view{} : rest.substr(newline + 1);
        // A line that starts with a colon is a comment, often sent just to keep the connection
        // open.
        if (line.starts_with(':')) continue;
        const auto colon = line.find(':');
        const std::string_view field = line.substr(0, colon);
        std::string_view value = colon == std::string_view::npos ? std::string_view{} : line.substr(colon + 1);
        // Removes a single space after the colon: "data:  x" yields " x", while "data:x" yields
        // "x".
        if (value.starts_with(' ')) value.remove_prefix(1);
        has_field = true;
        if (field == "event") {
          event.name = value;
        } else if (field == "data") {
          // Several data lines form one value: "data: a" and "data: b" give a and b with a newline
          // between them.
          if (!event.data.empty()) event.data += '\n';
          event.data += value;
        }
      }
      // A block made up of comments is no event; the loop goes on to the next one.
      if (has_field) return event;
      continue;
    }
    if (r.ended) return std::nullopt;
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return std::nullopt;
    std::array<char, 4096> chunk{};
    std::size_t got = 0;
    auto ec = r.run_for(left, [&](auto handler) {
      // run_for's handler keeps the error and drops the byte count, so this wrapper notes the
      // count before passing the error on.
      r.socket.async_read_some(asio::buffer(chunk), [handler, &got](const beast::error_code& error, std::size_t n) {
        got = n;
        handler(error);
      });
    });
    if (!ec) return std::nullopt;  // time-out
    r.pending.append(chunk.data(), got);
    // A close by the peer counts as an error here. The loop goes round once more, so an event
    // completed by the last bytes is still returned.
    if (*ec) r.ended = true;
  }
}

HeadlessProcess::HeadlessProcess() = default;

HeadlessProcess::~HeadlessProcess() {
  // The child goes first, which normally closes its ends of the pipes. The drainer must then be
  // joined, as destroying a running std::thread ends the whole test process.
  if (running()) kill9();
  stop_draining();
}

std::filesystem::path HeadlessProcess::binary_from_env() {
  const char* value = std::getenv("LUMVARO_BINARY");
  return value ? std::filesystem::path(value) : std::filesystem::path();
}

base::Status HeadlessProcess::start(const std::filesystem::path& binary, const std::filesystem::path& data_dir,
                                    const std::map<std::string, std::string>& extra_env) {
  return spawn(binary, data_dir, extra_env, {});
}

// With limits 64 and 128 the command becomes: prlimit --nofile=64:128 -- binary --headless. The
// process id stays the same across that change, so signals sent later reach the program itself.
base::Status HeadlessProcess::start_with_open_files(const std::filesystem::path& binary,
                                                    const std::filesystem::path& data_dir, std::uint64_t soft,
                                                    std::uint64_t hard,
                                                    const std::map<std::string, std::string>& extra_env) {
  // prlimit sets its own limits and then becomes the program, which keeps them.
  return spawn(binary, data_dir, extra_env, {"prlimit", fmt::format("--nofile={}:{}", soft, hard), "--"});
}

// Succeeds once the program has printed a usable address line, so port_ and token_ are set when it
// returns without an error. On the failures after the launch the child has ended or is killed
// before returning.
base::Status HeadlessProcess::spawn(const std::filesystem::path& binary, const std::filesystem::path& data_dir,
                                    const std::map<std::string, std::string>& extra_env,
                                    std::vector<std::string> prefix) {
  if (running()) return base::fail("the program is already running");
  // Joins the drainer of an earlier run and closes its pipes; assigning a new thread over a
  // joinable one would end the process.
  stop_draining();
  exit_status_.reset();
  {
    std::lock_guard lock(mutex_);
    stdout_.clear();
    stderr_.clear();
    stdout_closed_ = false;
    stop_ = false;
  }

  std::map<std::string, std::string> env;
  for (char** entry = environ; *entry; ++entry) {
    const std::string_view text = *entry;
    const auto eq = text.find('=');
    if (eq == std::string_view::npos) continue;
    env.emplace(std::string(text.substr(0, eq)), std::string(text.substr(eq + 1)));
  }
  // Replaces an inherited value. extra_env comes after it and can override both the inherited
  // environment and this directory.
  env["LUMVARO_DATA_DIR"] = data_dir.string();
  for (const auto& [name, value] : extra_env) env[name] = value;
  std::vector<std::string> env_text;
  for (const auto& [name, value] : env) env_text.push_back(name + "=" + value);
  // The pointers refer into env_text, so they are collected after the list is complete; a later
  // push_back could move the strings. The argument list below works the same way.
  std::vector<char*> envp;
  for (auto& text : env_text) envp.push_back(text.data());
  envp.push_back(nullptr);

  std::string program = binary.string();
  std::vector<std::string> args = std::move(prefix);
  args.push_back(program);
  args.push_back("--headless");
  std::vector<char*> argv;
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);

  int out[2];
  int err[2];
  // Close-on-exec keeps the original descriptors out of spawned programs. The copies made by dup2
  // lack the flag, so the child keeps its standard output and error.
  if (pipe2(out, O_CLOEXEC) != 0) return base::fail(fmt::format("pipe: {}", std::strerror(errno)));
  if (pipe2(err, O_CLOEXEC) != 0) {
    close(out[0]);
    close(out[1]);
    return base::fail(fmt::format("pipe: {}", std::strerror(errno)));
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  if (stderr_file_) {
    // The pipe's writing end goes unused, so the drain reads its end at once.
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, stderr_file_->c_str(), O_WRONLY, 0);
  } else {
    posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
  }
  // Started as a shell starts it: with SIGPIPE's default, whatever this
  // test's own runner does with the signal.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
  pid_t pid = -1;
  // Found on the PATH when it is a tool that starts the program.
  const int rc = posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), envp.data());
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  // The parent has to give up its writing ends, or the pipes would stay open after the child exits
  // and the drainer would never see their end.
  close(out[1]);
  close(err[1]);
  // Leaves the child a standard error pipe that nobody reads. The -1 tells drain() that there is
  // nothing to poll.
  if (stderr_reader_closed_) {
    close(err[0]);
    err[0] = -1;
  }
  // posix_spawnp returns the error number itself instead of setting errno. The message names the
  // first argument, which may be the prefix tool rather than the program.
  if (rc != 0) {
    close(out[0]);
    if (err[0] >= 0) close(err[0]);
    return base::fail(fmt::format("cannot start {}: {}", args.front(), std::strerror(rc)));
  }
  pid_ = pid;
  stdout_fd_ = out[0];
  stderr_fd_ = err[0];
  // Started after both descriptors are set, because the drainer reads them without the lock and
  // from here on closes them itself.
  drainer_ = std::thread([this] { drain(); });

  std::string line;
  {
    std::unique_lock lock(mutex_);
    // Ends on a complete line, on standard output closing, or when patience runs out. The inner
    // block then releases the mutex, which wait() and the drainer need.
    const bool got = changed_.wait_for(lock, start_patience_,
                                       [this] { return stdout_.find('\n') != std::string::npos || stdout_closed_; });
    const auto newline = stdout_.find('\n');
    if (got && newline != std::string::npos) {
      line = stdout_.substr(0, newline);
      // Takes the address line out of the collected text, so stdout_text() shows what was printed
      // after it.
      stdout_.erase(0, newline + 1);
    }
  }
  if (line.empty()) {
    // A program that failed at startup gets two seconds to exit, so its own status can be
    // reported. One that still runs is killed and normally shows as 137.
    auto status = wait(std::chrono::seconds(2));
    if (!status) status = kill9();
    return base::fail(fmt::format("{} printed no address line (exit status {}); standard error: {}", program, *status,
                                  stderr_text()));
  }

  constexpr std::string_view kPrefix = "http://127.0.0.1:";
  constexpr std::string_view kTokenMark = "/?token=";
  const auto mark = line.find(kTokenMark);
  if (!line.starts_with(kPrefix) || mark == std::string::npos) {
    kill9();
    return base::fail(fmt::format("unexpected address line: {}", line));
  }
  const std::string port_text = line.substr(kPrefix.size(), mark - kPrefix.size());
  char* end = nullptr;
  const unsigned long port = std::strtoul(port_text.c_str(), &end, 10);
  // Refuses an empty port, trailing characters, zero and numbers above 65535, so the cast below
  // cannot cut off digits.
  if (port_text.empty() || *end != '\0' || port == 0 || port > 65535) {
    kill9();
    return base::fail(fmt::format("unexpected address line: {}", line));
  }
  port_ = static_cast<std::uint16_t>(port);
  token_ = line.substr(mark + kTokenMark.size());
  return {};
}

// Runs on its own thread and empties both pipes steadily; a full pipe would block the child in the
// middle of a write. Ends when both pipes are closed or stop_ is set.
void HeadlessProcess::drain() {
  for (;;) {
    pollfd fds[2];
    nfds_t count = 0;
    {
      std::lock_guard lock(mutex_);
      if (stop_) return;
    }
    if (stdout_fd_ >= 0) fds[count++] = {stdout_fd_, POLLIN, 0};
    if (stderr_fd_ >= 0) fds[count++] = {stderr_fd_, POLLIN, 0};
    if (count == 0) return;
    // The 100 ms limit bounds how long stop_draining() waits for stop_ to be noticed, even when
    // the child prints nothing.
    if (poll(fds, count, 100) <= 0) continue;
    for (nfds_t i = 0; i < count; ++i) {
      // A closed pipe may report POLLHUP without POLLIN. Reading in that case too collects what is
      // left and then meets the end.
      if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      char chunk[65536];
      const ssize_t n = read(fds[i].fd, chunk, sizeof chunk);
      if (n < 0 && errno == EINTR) continue;
      const bool is_stdout = fds[i].fd == stdout_fd_;
      // Guards the descriptors as well as the text, since wait() tests both for -1 under this
      // mutex.
      std::lock_guard lock(mutex_);
      if (n > 0) {
        (is_stdout ? stdout_ : stderr_).append(chunk, static_cast<std::size_t>(n));
      } else {
        close(fds[i].fd);
        if (is_stdout) {
          stdout_fd_ = -1;
          stdout_closed_ = true;
        } else {
          stderr_fd_ = -1;
        }
      }
      // Signals new text and closed pipes alike; spawn() waits for the first and wait() for the
      // second.
      changed_.notify_all();
    }
  }
}

void HeadlessProcess::stop_draining() {
  {
    // Released before the join, because the drainer needs this mutex to see the flag.
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  if (drainer_.joinable()) drainer_.join();
  // After the join no other thread uses the descriptors. The drainer sets those it closed to -1,
  // so none is closed twice.
  if (stdout_fd_ >= 0) close(stdout_fd_);
  if (stderr_fd_ >= 0) close(stderr_fd_);
  stdout_fd_ = -1;
  stderr_fd_ = -1;
}

HttpResponse HeadlessProcess::call(std::string_view command, std::string_view json_text) const {
  return http_request(port_, "POST", fmt::format("/ipc/{}", command), command_headers(token_), json_text);
}

HttpResponse HeadlessProcess::call_bytes(std::string_view command, std::string_view bytes,
                                         const HttpHeaders& headers) const {
  HttpHeaders all = command_headers(token_, "application/octet-stream");
  // Extra headers are appended, not merged: repeating a name from command_headers sends it twice.
  all.insert(all.end(), headers.begin(), headers.end());
  return http_request(port_, "POST", fmt::format("/ipc/{}", command), all, bytes);
}

EventReader HeadlessProcess::open_events() const { return EventReader(port_, token_); }

// Returns the exit status, or nothing if the program still runs at the deadline. Later calls
// repeat the recorded status.
std::optional<int> HeadlessProcess::wait(std::chrono::milliseconds timeout) {
  if (!running()) return exit_status_;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    int status = 0;
    // Asks without blocking so the deadline can be kept. As the clock is checked afterwards, a
    // zero time-out still asks once.
    const pid_t done = waitpid(pid_, &status, WNOHANG);
    if (done == pid_) {
      // Once reaped, the number may be given to another process, so it is forgotten before
      // anything could signal it.
      pid_ = -1;
      exit_status_ = decode_wait_status(status);
      // Let the drainer collect the last words on standard error.
      std::unique_lock lock(mutex_);
      // Bounded, because a process started by the program may still hold the pipes open after it
      // has exited.
      changed_.wait_for(lock, std::chrono::seconds(2), [this] { return stdout_fd_ < 0 && stderr_fd_ < 0; });
      return exit_status_;
    }
    // There is no such child to wait for, for instance because it was reaped elsewhere; its status
    // is unknown and recorded as -1.
    if (done < 0 && errno != EINTR) {
      pid_ = -1;
      exit_status_ = -1;
      return exit_status_;
    }
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

int HeadlessProcess::terminate() {
  if (!running()) return exit_status_.value_or(-1);
  ::kill(pid_, SIGTERM);
  if (auto status = wait(kStopTimeout)) return *status;
  // A program that outlasts the grace period is killed and normally returns 137, which tells it
  // apart from a clean stop.
  return kill9();
}

int HeadlessProcess::kill9() {
  if (!running()) return exit_status_.value_or(-1);
  ::kill(pid_, SIGKILL);
  // SIGKILL cannot be caught or ignored, so the hour is a bound that should not be reached in
  // practice.
  return wait(std::chrono::hours(1)).value_or(-1);
}

std::string HeadlessProcess::stderr_text() const {
  // The drainer may be appending at this moment; the caller gets a copy made under the lock.
  std::lock_guard lock(mutex_);
  return stderr_;
}

std::string HeadlessProcess::stdout_text() const {
  std::lock_guard lock(mutex_);
  return stdout_;
}

}  // namespace testing_support
