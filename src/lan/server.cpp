#include "lan/server.h"

#include <fmt/format.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/write.hpp>

#include <limits>
#include <memory>
#include <optional>

#include "core/dispatcher.h"
#include "lan/extract.h"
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
    if (ec) return close();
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
    if (ec) return close();
    handle(false);
  }

  void handle(bool too_large) {
    stream_.expires_never();
    auto request = std::make_shared<Request>(parser_->release());
    if (too_large) request->body().clear();
    const bool keep_alive = request->keep_alive() && !too_large;
    asio::post(requests_, [self = shared_from_this(), request, too_large, keep_alive] {
      shell::set_thread_name("request");
      std::optional<Response> answer;
      try {
        answer = self->service_->handle(self->peer_, *request, too_large);
      } catch (const std::exception& e) {
        // A fault in one route must not take the service down: record it
        // and drop this connection only.
        core::report_fatal(e.what(), fmt::format("network route {}", std::string(ssv(request->target()))));
      }
      asio::post(self->stream_.get_executor(), [self, answer = std::move(answer), keep_alive, too_large]() mutable {
        if (!answer) return self->close();
        self->write(std::move(*answer), keep_alive, too_large);
      });
    });
  }

  void write(Response answer, bool keep_alive, bool unread_body) {
    auto res = std::make_shared<Response>(std::move(answer));
    res->keep_alive(keep_alive);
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

// Accepts connections for as long as the process lives.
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
    acceptor_.async_accept(asio::make_strand(workers_), [self = shared_from_this()](beast::error_code ec,
                                                                                     tcp::socket socket) {
      self->on_accept(ec, std::move(socket));
    });
  }

 private:
  void on_accept(beast::error_code ec, tcp::socket socket) {
    if (!ec) {
      std::make_shared<Session>(std::move(socket), service_, requests_, options_)->start();
      return accept();
    }
    if (ec == asio::error::operation_aborted && !acceptor_.is_open()) return;
    // A client that gave up before we took its connection costs nothing;
    // anything else (too many open files, say) gets a second's breath.
    if (ec == asio::error::connection_aborted || ec == asio::error::connection_reset ||
        ec == asio::error::connection_refused) {
      return accept();
    }
    retry_.expires_after(kAcceptRetryDelay);
    retry_.async_wait([self = shared_from_this()](beast::error_code) { self->accept(); });
  }

  tcp::acceptor acceptor_;
  asio::steady_timer retry_;
  std::shared_ptr<const LanService> service_;
  asio::any_io_executor workers_;
  asio::any_io_executor requests_;
  ServerOptions options_;
};

}  // namespace

core::Result<std::uint16_t> start_lan_server(const shell::AppHandle& app, std::uint16_t port, PinLockout& lockout,
                                             ServerOptions options) {
  auto workers = app.runtime().executor();
  tcp::acceptor acceptor(asio::make_strand(workers));
  const tcp::endpoint endpoint(asio::ip::address_v4::any(), port);
  beast::error_code ec;
  acceptor.open(endpoint.protocol(), ec);
  if (!ec) acceptor.set_option(asio::socket_base::reuse_address(true), ec);
  if (!ec) acceptor.bind(endpoint, ec);
  if (!ec) acceptor.listen(asio::socket_base::max_listen_connections, ec);
  if (ec) return core::fail(system_text(ec));
  const std::uint16_t bound = acceptor.local_endpoint(ec).port();
  if (ec) return core::fail(system_text(ec));

  auto service = std::make_shared<const LanService>(LanContext{app, &lockout});
  std::make_shared<Listener>(std::move(acceptor), std::move(service), workers, app.runtime().request_executor(),
                             options)
      ->accept();
  return bound;
}

void serve_lan(shell::AppHandle app, std::uint16_t port) {
  app.runtime().spawn([app, port] {
    auto bound = start_lan_server(app, port, process_pin_lockout());
    if (!bound) {
      set_lan_status(fmt::format("error:Port {} is busy ({})", port, bound.error()));
      return;
    }
    set_lan_status(fmt::format("running:{}", *bound));
  });
}

}  // namespace lan
