#include "lan/server.h"

#include <fmt/format.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/string.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/rfc7230.hpp>
#include <boost/beast/http/write.hpp>

#include <algorithm>
#include <expected>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>

#include "base/fatal.h"
#include "host/listen.h"
#include "lan/guard.h"
#include "lan/request_read.h"
#include "lan/routes.h"
#include "lan/status.h"

namespace lan {

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
using tcp = asio::ip::tcp;

constexpr std::uint32_t kHeaderLimit = 16 * 1024;
constexpr std::chrono::seconds kAcceptRetryDelay{1};

std::string system_text(const boost::system::error_code& ec) {
  return fmt::format("{} (os error {})", ec.message(), ec.value());
}

// The answer to a request whose framing cannot be trusted.
struct FramingFault {
  http::status status;
  std::string_view text;
};

constexpr FramingFault kMalformed{http::status::bad_request, "Malformed request"};
constexpr FramingFault kHeaderTooLarge{http::status::request_header_fields_too_large, "Request header too large"};
constexpr FramingFault kUnknownCoding{http::status::not_implemented, "Only chunked transfer encoding is supported"};

// Parser errors that come from the client's bytes, not from the connection.
constexpr http::error kUnreadable[] = {http::error::bad_line_ending,    http::error::bad_method,
                                       http::error::bad_target,         http::error::bad_version,
                                       http::error::bad_field,          http::error::bad_value,
                                       http::error::bad_content_length, http::error::bad_transfer_encoding,
                                       http::error::bad_chunk,          http::error::bad_chunk_extension,
                                       http::error::bad_obs_fold};

// A read that failed on what the client sent. A client that went away or
// fell silent has nobody to answer.
std::optional<FramingFault> framing_fault(const beast::error_code& ec) {
  if (ec == http::error::header_limit) return kHeaderTooLarge;
  if (std::ranges::any_of(kUnreadable, [&](http::error unreadable) { return ec == unreadable; })) return kMalformed;
  return std::nullopt;
}

// A header the parser took but whose body length is still in doubt: one
// length is the only unambiguous length, and chunked the only coding we read.
// Anything else could make us take the rest of one request for the next.
std::optional<FramingFault> framing_fault(const Request& header) {
  const auto lengths = header.count(http::field::content_length);
  if (lengths > 1) return kMalformed;
  if (lengths == 1 && header[http::field::content_length].find(',') != boost::beast::string_view::npos) {
    return kMalformed;
  }
  const auto codings = header.equal_range(http::field::transfer_encoding);
  if (codings.first == codings.second) return std::nullopt;
  if (lengths > 0) return kMalformed;
  std::size_t count = 0;
  for (auto it = codings.first; it != codings.second; ++it) {
    for (const auto& coding : http::token_list{it->value()}) {
      if (++count > 1 || !beast::iequals(coding, "chunked")) return kUnknownCoding;
    }
  }
  if (count == 0) return kUnknownCoding;
  return std::nullopt;
}

// One connection: reads a request, has the route work done on the network
// service's own pool, writes the answer, and starts over while the client
// keeps it alive. Every handler runs on the connection's strand; one write is
// in flight at most.
class Session : public std::enable_shared_from_this<Session> {
 public:
  Session(tcp::socket socket, std::shared_ptr<const LanService> service, asio::any_io_executor requests,
          ServerOptions options)
      : stream_(std::move(socket)), service_(std::move(service)), requests_(std::move(requests)), options_(options) {}

  void start() {
    boost::system::error_code ec;
    const auto remote = stream_.socket().remote_endpoint(ec);
    if (ec) return;
    peer_ = remote.address();
    asio::dispatch(stream_.get_executor(), [self = shared_from_this()] { self->read(); });
  }

 private:
  void read() {
    parser_.emplace();
    parser_->header_limit(kHeaderLimit);
    // The size limit is judged once the header is in, so that an oversized
    // body still leaves a whole request for the route to answer.
    parser_->body_limit(std::numeric_limits<std::uint64_t>::max());
    stream_.expires_after(options_.request_timeout);
    http::async_read_header(stream_, buffer_, *parser_,
                            [self = shared_from_this()](beast::error_code ec, std::size_t) { self->on_header(ec); });
  }

  void on_header(beast::error_code ec) {
    if (ec) return failed(ec);
    if (auto fault = framing_fault(parser_->get())) return refuse(*fault);
    if (auto length = parser_->content_length(); length && *length > kMaxBodyBytes) return handle(true);
    if (parser_->is_done()) return handle(false);
    parser_->body_limit(kMaxBodyBytes);
    http::async_read(stream_, buffer_, *parser_,
                     [self = shared_from_this()](beast::error_code ec, std::size_t) { self->on_read(ec); });
  }

  void on_read(beast::error_code ec) {
    // The route decides about a body over the limit: one that reads a body
    // refuses it, any other answers as usual.
    if (ec == http::error::body_limit) return handle(true);
    if (ec) return failed(ec);
    handle(false);
  }

  void failed(beast::error_code ec) {
    if (auto fault = framing_fault(ec)) return refuse(*fault);
    close();
  }

  // Answers a request that cannot be read, through the guard like any other,
  // and ends the connection: what follows on it cannot be told apart.
  void refuse(FramingFault fault) {
    stream_.expires_never();
    Request unread;
    Response answer = lan_guard(peer_, unread, [&](Request&) { return text_response(fault.status, fault.text); });
    answer.keep_alive(false);
    write(std::move(answer), true);
  }

  void handle(bool too_large) {
    stream_.expires_never();
    auto request = std::make_shared<Request>(parser_->release());
    if (too_large) request->body().clear();
    const bool keep_alive = request->keep_alive() && !too_large;
    // An HTTP/1.0 client keeps the connection only when the answer says so;
    // without the word it would wait for a close that never comes.
    const bool say_keep_alive = keep_alive && request->version() < 11;
    auto turn = std::make_shared<PinLockout::Turn>(service_->pin_turn(peer_, *request));
    auto work = [self = shared_from_this(), request, too_large, keep_alive, say_keep_alive, turn] {
      host::set_thread_name("request");
      std::optional<Response> answer;
      try {
        answer = self->service_->handle(self->peer_, *request, too_large);
      } catch (const std::exception& e) {
        // A fault in one route must not take the service down: record it
        // and drop this connection only.
        base::report_fatal(e.what(), fmt::format("network route {}", std::string(ssv(request->target()))));
      }
      asio::post(self->stream_.get_executor(),
                 [self, answer = std::move(answer), keep_alive, say_keep_alive, too_large]() mutable {
                   if (!answer) return self->close();
                   answer->keep_alive(keep_alive);
                   if (say_keep_alive) answer->set(http::field::connection, "keep-alive");
                   self->write(std::move(*answer), too_large);
                 });
    };
    if (turn->wait() <= std::chrono::steady_clock::duration::zero()) {
      asio::post(requests_, std::move(work));
      return;
    }
    // A request waiting for its turn to check a PIN waits on a timer, so that
    // however many wait, no thread of the request pool is held by them.
    auto timer = std::make_shared<asio::steady_timer>(stream_.get_executor(), turn->wait());
    timer->async_wait([timer, requests = requests_, work = std::move(work)](const beast::error_code& ec) mutable {
      if (!ec) asio::post(requests, std::move(work));
    });
  }

  // Writes the answer and goes on as its `Connection` header says; when part
  // of the request was left unread, the connection ends after it.
  void write(Response answer, bool unread_body) {
    auto res = std::make_shared<Response>(std::move(answer));
    // A HEAD answer carries the length of the body it leaves out.
    if (!res->has_content_length()) res->prepare_payload();
    stream_.expires_after(options_.request_timeout);
    http::async_write(stream_, *res, [self = shared_from_this(), res, unread_body](beast::error_code ec, std::size_t) {
      if (ec) return self->close();
      if (unread_body) return self->finish_unread_body();
      if (!res->keep_alive()) return self->close();
      self->read();
    });
  }

  // Closing a socket with unread data resets the connection, and the client
  // could lose the answer it was sent; so the rest of the body is read and
  // thrown away (for one time-out at most) before the connection ends.
  void finish_unread_body() {
    beast::error_code ignored;
    stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
    stream_.expires_after(options_.request_timeout);
    discard_.resize(64 * 1024);
    stream_.async_read_some(asio::buffer(discard_), [self = shared_from_this()](beast::error_code ec, std::size_t) {
      if (ec) return self->close();
      self->finish_unread_body_more();
    });
  }
  void finish_unread_body_more() {
    stream_.async_read_some(asio::buffer(discard_), [self = shared_from_this()](beast::error_code ec, std::size_t) {
      if (ec) return self->close();
      self->finish_unread_body_more();
    });
  }

  void close() {
    beast::error_code ignored;
    stream_.socket().shutdown(tcp::socket::shutdown_both, ignored);
    stream_.close();
  }

  beast::tcp_stream stream_;
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::string_body>> parser_;
  std::shared_ptr<const LanService> service_;
  asio::any_io_executor requests_;
  ServerOptions options_;
  asio::ip::address peer_;
  std::vector<char> discard_;
};

// Accepts connections until it is closed. Its mutex lets another thread close
// it between two accepts: the next accept then ends at once.
class Listener : public std::enable_shared_from_this<Listener> {
 public:
  Listener(tcp::acceptor acceptor, std::shared_ptr<const LanService> service, asio::any_io_executor workers,
           asio::any_io_executor requests, ServerOptions options)
      : acceptor_(std::move(acceptor)),
        retry_(acceptor_.get_executor()),
        service_(std::move(service)),
        workers_(std::move(workers)),
        requests_(std::move(requests)),
        options_(options) {}

  void accept() {
    std::lock_guard lock(mutex_);
    if (closed_) return;
    acceptor_.async_accept(asio::make_strand(workers_),
                           [self = shared_from_this()](beast::error_code ec, tcp::socket socket) {
                             self->on_accept(ec, std::move(socket));
                           });
  }

  // Frees the port; connections already taken go on to their end.
  void close() {
    std::lock_guard lock(mutex_);
    closed_ = true;
    beast::error_code ignored;
    acceptor_.close(ignored);
    retry_.cancel();
  }

 private:
  void on_accept(beast::error_code ec, tcp::socket socket) {
    if (!ec) {
      std::make_shared<Session>(std::move(socket), service_, requests_, options_)->start();
      return accept();
    }
    // A client that gave up before we took its connection costs nothing;
    // anything else (too many open files, say) gets a second's breath.
    if (ec == asio::error::connection_aborted || ec == asio::error::connection_reset ||
        ec == asio::error::connection_refused) {
      return accept();
    }
    std::lock_guard lock(mutex_);
    if (closed_) return;
    retry_.expires_after(kAcceptRetryDelay);
    retry_.async_wait([self = shared_from_this()](beast::error_code) { self->accept(); });
  }

  std::mutex mutex_;
  bool closed_ = false;

  tcp::acceptor acceptor_;
  asio::steady_timer retry_;
  std::shared_ptr<const LanService> service_;
  asio::any_io_executor workers_;
  asio::any_io_executor requests_;
  ServerOptions options_;
};

// A listener bound and accepting, with the port it got.
struct Bound {
  std::shared_ptr<Listener> listener;
  std::uint16_t port = 0;
};

std::expected<Bound, beast::error_code> listen_on(const host::AppHandle& app, std::uint16_t port, PinLockout& lockout,
                                                  ServerOptions options) {
  auto workers = app.runtime().executor();
  tcp::acceptor acceptor(asio::make_strand(workers));
  const tcp::endpoint endpoint(asio::ip::address_v4::any(), port);
  beast::error_code ec = host::listen_at(acceptor, endpoint);
  if (ec) return std::unexpected(ec);
  const std::uint16_t bound = acceptor.local_endpoint(ec).port();
  if (ec) return std::unexpected(ec);

  auto service = std::make_shared<const LanService>(LanContext{app, &lockout});
  auto listener = std::make_shared<Listener>(std::move(acceptor), std::move(service), workers,
                                             app.runtime().request_executor(), options);
  listener->accept();
  return Bound{std::move(listener), bound};
}

}  // namespace

// The listener the program serves on, kept so that a saved change of its port
// can replace it. Weak: the listener lives by its own pending accept, and the
// network must not keep it.
struct Network::Served {
  std::mutex mutex;
  std::weak_ptr<Listener> listener;
  std::uint16_t asked = 0;
};

Network::Network() : lockout_(std::make_unique<PinLockout>()), served_(std::make_unique<Served>()) {}

Network::~Network() = default;

base::Result<std::uint16_t> start_lan_server(const host::AppHandle& app, std::uint16_t port, PinLockout& lockout,
                                             ServerOptions options) {
  auto bound = listen_on(app, port, lockout, options);
  if (!bound) return base::fail(system_text(bound.error()));
  return bound->port;
}

void serve_lan(const host::AppHandle& app, Network& network, std::optional<std::uint16_t> port) {
  auto* served = &network.served();
  std::lock_guard lock(served->mutex);
  auto running = served->listener.lock();
  if (running && port == served->asked) return;
  if (running) running->close();
  served->listener.reset();
  if (!port) {
    network.set_status(LanOff{});
    return;
  }
  served->asked = *port;
  auto bound = listen_on(app, *port, network.lockout(), {});
  if (!bound) {
    network.set_status(
        bound.error() == asio::error::address_in_use
            ? port_in_use_status(*port)
            : LanFailed{fmt::format("The waiter app could not start on port {}: {}.", *port, bound.error().message()),
                        std::nullopt});
    return;
  }
  served->listener = bound->listener;
  network.set_status(LanRunning{bound->port});
}

}  // namespace lan
