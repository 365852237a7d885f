#include "shell/headless.h"

#include <fmt/format.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/signal_set.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <array>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <deque>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include "base/console.h"
#include "base/beast_text.h"
#include "base/secret.h"
#include "base/text.h"
#include "base/url_text.h"
#include "shell/command_protocol.h"
#include "shell/loop.h"
#include "host/listen.h"
#include "host/served_host.h"

namespace shell {

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

// The body of a refused request is read and dropped up to this size so that the
// connection stays usable; anything larger closes the connection instead.
constexpr std::uint64_t kRefusedBodyLimit = 64 * 1024;
constexpr std::size_t kBodyReadSize = 256 * 1024;
// Also limits how long a kept-alive connection may sit between two requests, since the wait for
// the next head runs under it.
constexpr auto kIdleTimeout = std::chrono::seconds(60);
// A deadline for the whole body, not for each read: it is set once before the read starts and is
// not renewed as bytes arrive.
constexpr auto kBodyTimeout = std::chrono::minutes(5);
constexpr auto kWriteTimeout = std::chrono::seconds(60);
// A comment line on every event stream this often lets a dead page's stream be
// noticed and dropped instead of piling up events.
constexpr auto kPingInterval = std::chrono::seconds(15);
constexpr auto kAcceptRetryDelay = std::chrono::milliseconds(100);

// Kept in lower case because run_command compares it with lower-cased header names.
constexpr std::string_view kTokenHeader = "x-lumvaro-token";
constexpr std::string_view kEventsPath = "/events";
constexpr std::string_view kPing = ": ping\n\n";
constexpr std::string_view kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
// Sent as raw bytes ahead of the first event. It gives no Content-Length, so the body has no set
// end and lasts until the connection closes.
constexpr std::string_view kEventStreamHead =
    "HTTP/1.1 200 OK\r\n"
    "Content-Type: text/event-stream\r\n"
    "Cache-Control: no-cache\r\n"
    "X-Content-Type-Options: nosniff\r\n"
    "Connection: close\r\n"
    "\r\n";

// The page's token: 256 random bits.
constexpr std::size_t kTokenBytes = 32;

using base::bsv;
using base::ssv;

class Bridge;

// One page's event stream: frames are queued and written one at a time.
class EventStream : public std::enable_shared_from_this<EventStream> {
 public:
  EventStream(tcp::socket socket, Bridge& bridge) : socket_(std::move(socket)), bridge_(bridge) {}
  void start();
  void send(std::shared_ptr<const std::string> frame);
  // Called once per ping interval: drops a stream whose write has not moved
  // for a whole interval, otherwise sends a ping.
  void tick();
  void close();

 private:
  void write_next();
  void watch_for_close();

  tcp::socket socket_;
  Bridge& bridge_;
  // The front frame is the one being written and stays here until its write succeeds. Frames are
  // shared, so an event sent to many streams exists once in memory.
  std::deque<std::shared_ptr<const std::string>> queue_;
  // True while a write is under way; a second async_write on the same socket would mix the bytes
  // of two frames.
  bool writing_ = false;
  bool closed_ = false;
  std::uint64_t writes_done_ = 0;
  // The value of writes_done_ at the last tick, from which tick() tells whether a write has
  // finished since.
  std::uint64_t writes_done_at_tick_ = 0;
  std::array<char, 256> scratch_{};
};

class HttpSession;

// Owns the listener, the timers and the open streams, and is the loop that other code posts to.
// Its handlers capture a bare this, so the bridge has to exist for as long as the io_context runs.
class Bridge final : public Loop {
 public:
  // The app is copied into app_ before it is moved into events_. That order comes from the member
  // declarations, where app_ stands first, and not from this list.
  Bridge(asio::io_context& ioc, host::AppHandle app, const HeadlessOptions& options, host::InvokeHandler invoke,
         RunEventHandler on_event, std::string token)
      : ioc_(ioc),
        app_(app),
        options_(options),
        invoke_(std::move(invoke)),
        events_(std::move(app), std::move(on_event)),
        gate_(std::make_shared<LoopGate>(*this)),
        token_(std::move(token)),
        acceptor_(ioc),
        accept_retry_(ioc),
        ping_timer_(ioc),
        signals_(ioc, SIGINT, SIGTERM) {}

  // Opens the listener without accepting anything yet; start() does that once setup is over.
  base::Status listen(std::uint16_t port) {
    const tcp::endpoint endpoint(asio::ip::make_address_v4("127.0.0.1"), port);
    if (const beast::error_code ec = host::listen_at(acceptor_, endpoint)) {
      return base::fail(fmt::format("cannot listen on 127.0.0.1:{}: {}", port, ec.message()));
    }
    // Read back from the socket because port 0 asks the system to choose one. Both the printed
    // address and the accepted host names need the real number.
    port_ = acceptor_.local_endpoint().port();
    served_ = host::ServedHosts{.names = {"127.0.0.1", "localhost"}, .port = port_};
    // Signals are caught from here on, so a stop during setup still ends
    // through the exit event once the loop runs.
    signals_.async_wait([this](const beast::error_code& error, int) {
      if (!error) begin_exit(0);
    });
    return {};
  }

  void start() {
    accept();
    schedule_ping();
  }

  void ready() { events_.ready(); }

  // Runs the exit event, then ends the loop with `code`.
  void begin_exit(int code) {
    // The loop stops only if end() returns true. Stopping does not wait for reads or writes still
    // under way; shutdown() drops those connections afterwards.
    if (events_.end(code)) ioc_.stop();
  }

  // Loop
  void post(std::function<void()> task) override { asio::post(ioc_, std::move(task)); }
  void deliver_event(std::string_view event, const std::string& json) override {
    // Builds the frame once for all streams. An event "saved" with {"id":1} becomes the lines
    // "event: saved" and "data: {"id":1}" and a blank line that ends the event. The JSON has to be
    // on one line, since a line break would end the data field early.
    const auto frame = std::make_shared<const std::string>(fmt::format("event: {}\ndata: {}\n\n", event, json));
    const auto streams = streams_;
    for (const auto& stream : streams) stream->send(frame);
  }
  void exit(int code) override { begin_exit(code); }

  // Releases every connection the bridge itself holds, on the loop thread.
  void shutdown() {
    beast::error_code ec;
    acceptor_.close(ec);
    accept_retry_.cancel();
    ping_timer_.cancel();
    signals_.cancel(ec);
    // Iterates over a copy because close() removes the stream from streams_, which would
    // invalidate the iterator of the running loop.
    const auto streams = streams_;
    for (const auto& stream : streams) stream->close();
    streams_.clear();
    // A session that waits for an answer has no read or write pending, so this can drop its last
    // reference and destroy it here, on the loop thread.
    waiting_.clear();
  }

  void add_stream(std::shared_ptr<EventStream> stream) { streams_.insert(std::move(stream)); }
  void remove_stream(const std::shared_ptr<EventStream>& stream) { streams_.erase(stream); }
  // A session waiting for a command's answer is held here, not by the reply:
  // the reply may end up on another thread, and a connection must never be
  // destroyed anywhere but on the loop thread.
  void hold(std::shared_ptr<HttpSession> session) { waiting_.insert(std::move(session)); }
  void release(const std::shared_ptr<HttpSession>& session) { waiting_.erase(session); }

  bool serves_host(const http::fields& header) const { return host::serves_host(header, served_); }
  const std::string& token() const { return token_; }
  std::uint16_t port() const { return port_; }
  int exit_code() const { return events_.exit_code(); }
  const host::AppHandle& app() const { return app_; }
  const host::InvokeHandler& invoke() const { return invoke_; }
  const HeadlessOptions& options() const { return options_; }
  const std::shared_ptr<LoopGate>& gate() const { return gate_; }

 private:
  void accept();
  void schedule_ping() {
    ping_timer_.expires_after(kPingInterval);
    ping_timer_.async_wait([this](const beast::error_code& ec) {
      // A cancelled wait reports an error, and returning here keeps the timer from being armed
      // again.
      if (ec) return;
      // A copy again, since tick() may close a stream and so remove it from the set.
      const auto streams = streams_;
      for (const auto& stream : streams) stream->tick();
      schedule_ping();
    });
  }

  asio::io_context& ioc_;
  host::AppHandle app_;
  // A reference to the caller's options, which must outlive the bridge.
  const HeadlessOptions& options_;
  host::InvokeHandler invoke_;
  RunEvents events_;
  // Shared because it is also handed to the core and to each command's reply, which other threads
  // may hold.
  std::shared_ptr<LoopGate> gate_;
  std::string token_;
  tcp::acceptor acceptor_;
  asio::steady_timer accept_retry_;
  asio::steady_timer ping_timer_;
  asio::signal_set signals_;
  std::uint16_t port_ = 0;
  host::ServedHosts served_;
  std::set<std::shared_ptr<EventStream>> streams_;
  std::set<std::shared_ptr<HttpSession>> waiting_;
};

// Queues the response head as the first frame, so the queue's order alone puts it before any
// event.
void EventStream::start() {
  send(std::make_shared<const std::string>(kEventStreamHead));
  watch_for_close();
}

void EventStream::send(std::shared_ptr<const std::string> frame) {
  if (closed_) return;
  queue_.push_back(std::move(frame));
  if (!writing_) write_next();
}

// Compares finished writes between two ticks. With 7 at the last tick and still 7 now while a
// write is under way, the page has stopped reading and the stream is closed; with 8 it gets
// another ping. An idle stream passes, as writing_ is false.
void EventStream::tick() {
  if (closed_) return;
  if (writing_ && writes_done_ == writes_done_at_tick_) {
    close();
    return;
  }
  writes_done_at_tick_ = writes_done_;
  static const auto ping = std::make_shared<const std::string>(kPing);
  send(ping);
}

// Writes the front frame and is called again from the completion handler, until the queue is empty
// or the stream is closed.
void EventStream::write_next() {
  if (queue_.empty() || closed_) {
    writing_ = false;
    return;
  }
  writing_ = true;
  // The handler holds its own reference to the frame, because close() may clear the queue while
  // the socket still reads from the string.
  auto frame = queue_.front();
  asio::async_write(socket_, asio::buffer(*frame),
                    [self = shared_from_this(), frame](const beast::error_code& ec, std::size_t) {
                      if (ec) {
                        self->close();
                        return;
                      }
                      ++self->writes_done_;
                      self->queue_.pop_front();
                      self->write_next();
                    });
}

// The page never writes on its event stream; a read that ends means the page
// went away.
void EventStream::watch_for_close() {
  // Anything that does arrive is dropped and the read starts again; the pending read is what
  // notices a closed connection while nothing is being written.
  socket_.async_read_some(asio::buffer(scratch_),
                          [self = shared_from_this()](const beast::error_code& ec, std::size_t) {
                            if (ec) {
                              self->close();
                              return;
                            }
                            self->watch_for_close();
                          });
}

void EventStream::close() {
  // A failed write, a failed read, a stalled tick and shutdown can each lead here, so later calls
  // must do nothing.
  if (closed_) return;
  closed_ = true;
  queue_.clear();
  beast::error_code ec;
  socket_.shutdown(tcp::socket::shutdown_both, ec);
  socket_.close(ec);
  // Gives up the bridge's reference last. The caller still holds one, so the object survives until
  // this call returns.
  bridge_.remove_stream(shared_from_this());
}

// One HTTP connection: reads a request, answers it, and reads the next while
// the client keeps the connection alive.
class HttpSession : public std::enable_shared_from_this<HttpSession> {
 public:
  HttpSession(tcp::socket socket, Bridge& bridge) : stream_(std::move(socket)), bridge_(bridge) {}

  // Kept out of the constructor because shared_from_this() works only once a shared_ptr owns the
  // session.
  void start() { read_header(); }

  // Runs on the loop thread, through the gate. The local reference keeps the session alive after
  // the bridge lets go of it and until the write's handler holds one.
  void on_answer(host::Answer answer) {
    auto self = shared_from_this();
    bridge_.release(self);
    const AnswerHead head = answer_head(answer);
    if (answer.kind == host::Answer::Kind::Bytes) {
      auto res = response<http::vector_body<std::uint8_t>>(http::status(head.status), head.content_type);
      res.body() = std::move(answer.bytes);
      send(std::move(res));
      return;
    }
    auto res = response<http::string_body>(http::status(head.status), head.content_type);
    if (!head.error_kind.empty()) res.set(bsv(kErrorKindHeader), bsv(head.error_kind));
    if (!head.error_cause.empty()) res.set(bsv(kErrorCauseHeader), bsv(head.error_cause));
    res.body() = answer_text(std::move(answer));
    send(std::move(res));
  }

 private:
  using Parser = http::request_parser<http::vector_body<std::uint8_t>>;

  void read_header() {
    // A Beast parser reads a single message, so each request gets a new one. The buffer is kept,
    // as it may already hold the start of the next request.
    parser_.emplace();
    // Replaces Beast's much smaller default. A declared Content-Length above the limit already
    // fails while the head is read; a chunked body fails later, in read_command_body().
    parser_->body_limit(kCommandBodyLimit);
    stream_.expires_after(kIdleTimeout);
    http::async_read_header(
        stream_, buffer_, *parser_,
        [self = shared_from_this()](const beast::error_code& ec, std::size_t) { self->on_header(ec); });
  }

  void on_header(const beast::error_code& ec) {
    if (ec == http::error::body_limit) {
      version_ = parser_->get().version();
      // The oversized body stays unread on the connection, so no further request could be found
      // behind it.
      keep_alive_ = false;
      refuse_now(body_too_large(false));
      return;
    }
    // An idle timeout or a client that hung up ends here too, and neither leaves anyone to answer.
    if (ec) {
      close();
      return;
    }
    const auto& req = parser_->get();
    version_ = req.version();
    keep_alive_ = req.keep_alive();
    is_head_ = req.method() == http::verb::head;

    // The loopback address alone does not keep other web sites out: a page
    // from anywhere may make the browser send requests to 127.0.0.1.
    if (!bridge_.serves_host(req)) {
      refuse(Refusal{403, "Forbidden", "Forbidden", false, {}});
      return;
    }

    // These views point into the parser's request and hold only until it is released or replaced.
    // "/events?token=ab" splits into the path "/events" and the query "token=ab"; without a
    // question mark the path is the whole target.
    const std::string_view target = ssv(req.target());
    const auto question = target.find('?');
    const std::string_view path = target.substr(0, question);
    const std::string_view query =
        question == std::string_view::npos ? std::string_view{} : target.substr(question + 1);

    if (path.starts_with(kCommandPrefix)) {
      // The name goes on still percent-encoded: "/ipc/save%5Forder" passes "save%5Forder", which
      // read_command_head() decodes.
      route_command(path.substr(kCommandPrefix.size()));
    } else if (path == kEventsPath) {
      route_events(query);
    } else {
      route_file(path);
    }
  }

  // Judges the request on its head alone, so a command without the token is refused before its
  // body, which may be up to 512 MB, is taken in.
  void route_command(std::string_view encoded_name) {
    const auto& req = parser_->get();
    auto head =
        read_command_head(ssv(req.method_string()), base::same_secret(ssv(req[bsv(kTokenHeader)]), bridge_.token()),
                          ssv(req[http::field::content_type]), encoded_name);
    if (!head) {
      refuse(head.error());
      return;
    }
    command_ = std::move(*head);

    // With no body to come the parser is finished after the head, and another read would have
    // nothing to wait for.
    if (parser_->is_done()) {
      run_command();
      return;
    }
    // Such a client holds its body back until it is told to go on, so waiting for the body first
    // would stall both sides.
    if (base::ascii_lower(ssv(req[http::field::expect])) == "100-continue") {
      asio::async_write(stream_, asio::buffer(kContinue),
                        [self = shared_from_this()](const beast::error_code& ec, std::size_t) {
                          if (ec) return self->close();
                          self->read_command_body();
                        });
      return;
    }
    read_command_body();
  }

  void read_command_body() {
    // Beast reads no more than the buffer's free room at a time; left small,
    // a cloud backup would arrive in half-kilobyte reads.
    buffer_.reserve(kBodyReadSize);
    stream_.expires_after(kBodyTimeout);
    http::async_read(stream_, buffer_, *parser_, [self = shared_from_this()](const beast::error_code& ec, std::size_t) {
      // Reached by a chunked body, whose size is not known in advance. The rest of it is still on
      // its way, so the connection cannot be used again.
      if (ec == http::error::body_limit) {
        self->keep_alive_ = false;
        return self->refuse_now(body_too_large(true));
      }
      if (ec) return self->close();
      self->run_command();
    });
  }

  void run_command() {
    // A command may take as long as it needs; the write of its answer sets a new deadline.
    stream_.expires_never();
    // Moves the request out of the parser, which must not be used again until read_header() has
    // made a new one.
    auto req = parser_->release();
    host::Headers headers;
    for (const auto& field : req) {
      const std::string_view name = ssv(field.name_string());
      // The bridge's secret is not the command's business.
      if (base::ascii_lower(name) == kTokenHeader) continue;
      add_header(headers, name, ssv(field.value()));
    }
    std::weak_ptr<HttpSession> weak = shared_from_this();
    auto invocation = make_invocation(std::move(command_), std::move(req.body()), std::move(headers),
                                      reply_on_loop(bridge_.gate(), [weak](host::Answer answer) {
                                        if (auto session = weak.lock()) session->on_answer(std::move(answer));
                                      }));
    // A payload that cannot be read ends here and no command sees it. The body has been consumed,
    // so the refusal goes out without draining anything.
    if (!invocation) {
      refuse_now(invocation.error());
      return;
    }
    // Must come before the handlers of this read are gone: with no operation pending and only a
    // weak pointer in the reply, nothing else would keep the session alive.
    bridge_.hold(shared_from_this());
    invoke_or_not_found(bridge_.invoke(), bridge_.app(), *invocation);
  }

  void route_events(std::string_view query) {
    const auto& req = parser_->get();
    if (req.method() != http::verb::get) {
      refuse(Refusal{405, "Method Not Allowed", "Events are read with GET.", false, "GET"});
      return;
    }
    // The token comes in the query here because a browser's EventSource cannot send headers of its
    // own.
    const auto token = base::query_value(query, "token");
    if (!token || !base::same_secret(*token, bridge_.token())) {
      refuse(Refusal{401, "Unauthorized", std::string(kWrongToken), false, {}});
      return;
    }
    // Takes the socket away from the session, which starts no further operation and is destroyed
    // when its last handler ends.
    auto stream = std::make_shared<EventStream>(stream_.release_socket(), bridge_);
    bridge_.add_stream(stream);
    stream->start();
  }

  void route_file(std::string_view encoded_path) {
    auto file = find_page_file(bridge_.options().files, ssv(parser_->get().method_string()), encoded_path);
    if (!file) {
      refuse(file.error());
      return;
    }
    // Not built with response(), which would add no-store; a page file brings any further headers
    // itself.
    auto res = http::response<http::string_body>(http::status::ok, version_);
    res.set(http::field::content_type, file->content_type);
    res.set("x-content-type-options", "nosniff");
    for (const auto& [name, value] : file->extra_headers) res.set(bsv(name), bsv(value));
    res.keep_alive(keep_alive_);
    res.body() = std::move(file->body);
    res.prepare_payload();
    finish_request(std::move(res));
  }

  // Makes the start of an answer with the headers shared by commands and refusals. The version and
  // keep-alive choice come from the request being answered.
  template <class Body>
  http::response<Body> response(http::status status, std::string_view content_type) const {
    http::response<Body> res(status, version_);
    res.set(http::field::content_type, bsv(content_type));
    res.set(http::field::cache_control, "no-store");
    res.set("x-content-type-options", "nosniff");
    res.keep_alive(keep_alive_);
    return res;
  }

  http::response<http::string_body> refusal(const Refusal& refused) const {
    auto res = response<http::string_body>(http::status(refused.status), refused.content_type());
    if (!refused.allow.empty()) res.set(http::field::allow, bsv(refused.allow));
    if (!refused.error_kind().empty()) res.set(bsv(kErrorKindHeader), bsv(refused.error_kind()));
    res.body() = refused.body();
    return res;
  }

  // Answers a request refused on its head; a small body is read and dropped
  // first so that the connection can carry the next request.
  void refuse(const Refusal& refused) { finish_request(refusal(refused)); }

  // For requests whose body has been read already or will not be read at all; it skips the
  // draining that finish_request() does.
  void refuse_now(const Refusal& refused) { send(refusal(refused)); }

  void finish_request(http::response<http::string_body> res) {
    // Sets Content-Length before send(), whose HEAD branch keeps the header fields but does not
    // compute the length.
    res.prepare_payload();
    if (parser_->is_done()) return send(std::move(res));
    const auto& req = parser_->get();
    const auto length = parser_->content_length();
    // With a limit of 65536 bytes, a declared body of 2000 is read and dropped, while one of 70000
    // closes the connection. So does a body of unknown length, or one the client is still holding
    // back.
    if (base::ascii_lower(ssv(req[http::field::expect])) == "100-continue" || !length || *length > kRefusedBodyLimit) {
      res.keep_alive(false);
      return send(std::move(res));
    }
    auto pending = std::make_shared<http::response<http::string_body>>(std::move(res));
    stream_.expires_after(kBodyTimeout);
    http::async_read(stream_, buffer_, *parser_,
                     [self = shared_from_this(), pending](const beast::error_code& ec, std::size_t) {
                       // The refusal is still sent, but where the next request would begin is no
                       // longer known, so the connection ends after it.
                       if (ec) pending->keep_alive(false);
                       self->send(std::move(*pending));
                     });
  }

  template <class Body>
  void send(http::response<Body> res) {
    if (is_head_) {
      // A HEAD answer carries the head of the GET answer only.
      http::response<http::empty_body> head(std::move(res.base()));
      return write(std::move(head));
    }
    res.prepare_payload();
    write(std::move(res));
  }

  template <class Body>
  void write(http::response<Body> res) {
    // The message must stay in place until the write ends, so the handler shares ownership of it.
    auto message = std::make_shared<http::response<Body>>(std::move(res));
    const bool keep_alive = message->keep_alive();
    stream_.expires_after(kWriteTimeout);
    http::async_write(stream_, *message,
                      [self = shared_from_this(), message, keep_alive](const beast::error_code& ec, std::size_t) {
                        if (ec || !keep_alive) return self->close();
                        self->read_header();
                      });
  }

  // Ends the sending side first, so the client sees the end of the stream after the last answer.
  // Errors are ignored, as the other side may be gone already.
  void close() {
    beast::error_code ec;
    stream_.socket().shutdown(tcp::socket::shutdown_send, ec);
    stream_.close();
  }

  beast::tcp_stream stream_;
  beast::flat_buffer buffer_;
  std::optional<Parser> parser_;
  Bridge& bridge_;
  unsigned version_ = 11;
  bool keep_alive_ = true;
  bool is_head_ = false;
  // Kept from the checked head until the body has arrived, then moved into the invocation.
  CommandHead command_;
};

// Keeps one accept pending at a time; each connection starts its session and then the next accept.
void Bridge::accept() {
  acceptor_.async_accept([this](const beast::error_code& ec, tcp::socket socket) {
    // The listener was closed on purpose, so no retry may be scheduled.
    if (ec == asio::error::operation_aborted || !acceptor_.is_open()) return;
    if (ec) {
      // Out of descriptors, most likely: wait a little instead of spinning.
      accept_retry_.expires_after(kAcceptRetryDelay);
      accept_retry_.async_wait([this](const beast::error_code& error) {
        if (!error) accept();
      });
      return;
    }
    std::make_shared<HttpSession>(std::move(socket), *this)->start();
    accept();
  });
}

}  // namespace

// Blocks until the exit event has ended the loop and returns its code. A failure to make the
// token, to listen or to set up returns 1 before any connection is accepted.
int run_headless(const host::AppHandle& app, const HeadlessOptions& options, host::InvokeHandler invoke,
                 SetupHook setup, RunEventHandler on_event) {
  // Declared first so that it goes last: every connection and timer below
  // belongs to it.
  asio::io_context ioc(1);

  auto token = base::random_hex(kTokenBytes);
  if (!token) {
    base::print_line(stderr, "Failed to start the command bridge: {}", token.error());
    return 1;
  }
  Bridge bridge(ioc, app, options, std::move(invoke), std::move(on_event), *token);
  // However this function ends (an exception from a command included), other
  // threads must stop handing work to a loop that is going away.
  const GateCloser gate_closer(bridge.gate());
  if (auto listening = bridge.listen(options.port); !listening) {
    base::print_line(stderr, "Failed to start the command bridge: {}", listening.error());
    return 1;
  }

  connect_core(app.core(), bridge.gate());
  if (!run_setup(setup, app)) return 1;

  // Printed only after listening and setup have succeeded, so whoever reads the line can connect
  // at once; a connection made before accepting starts waits its turn.
  base::print_line(stdout, "http://127.0.0.1:{}/?token={}", bridge.port(), bridge.token());
  if (options.on_listening) options.on_listening(bridge.port(), bridge.token());

  bridge.start();
  bridge.ready();
  ioc.run();

  // Closed first, so no other thread can post to the loop while the connections are taken down. On
  // the early returns gate_closer does this instead.
  bridge.gate()->close();
  bridge.shutdown();
  return bridge.exit_code();
}

}  // namespace shell
