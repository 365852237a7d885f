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

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <expected>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "base/fatal.h"
#include "host/listen.h"
#include "host/open_files.h"
#include "core/device_keys.h"
#include "lan/guard.h"
#include "lan/pool_share.h"
#include "lan/request_read.h"
#include "lan/routes.h"
#include "lan/status.h"

namespace lan {

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
using tcp = asio::ip::tcp;

constexpr std::uint32_t kHeaderLimit = 16 * 1024;
// A connection's read buffer: the header, a chunk's size line and the
// trailer must each fit in it whole.
constexpr std::size_t kReadLimit = kHeaderLimit;
// An address and a staff member may always take a body at the limit.
static_assert(kMaxBodyBytes <= kBodyBytesPerAddress && kMaxBodyBytes <= kBodyBytesPerStaff);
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
                                       http::error::bad_obs_fold,       http::error::buffer_overflow};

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

// The time a body or an answer may take: the request's time-out for the
// whole, and within it a grace and then the slowest rate a phone moves one
// at. A body's deadline moves on with each piece that comes, so a client
// that keeps a connection by trickling a byte now and then falls behind at
// once; an answer's is set for its length when it is written, since what
// the system takes into its buffers says nothing of what the client read.
class Pace {
 public:
  explicit Pace(const ServerOptions& options)
      : whole_(options.request_timeout),
        grace_(options.slow_transfer_grace),
        rate_(std::max<std::size_t>(options.slowest_transfer_rate, 1)) {}

  void start() {
    started_ = std::chrono::steady_clock::now();
    moved_ = 0;
  }
  void moved(std::size_t bytes) { moved_ += bytes; }
  // The latest the next piece of a body may come.
  std::chrono::steady_clock::time_point deadline() const { return deadline_for(moved_); }
  // The latest `bytes` may all have moved.
  std::chrono::steady_clock::time_point deadline_for(std::uint64_t bytes) const {
    const auto paced = grace_ + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                    std::chrono::microseconds(bytes * 1'000'000 / rate_));
    return started_ + std::min(whole_, paced);
  }

 private:
  std::chrono::steady_clock::duration whole_;
  std::chrono::steady_clock::duration grace_;
  std::uint64_t rate_;
  std::chrono::steady_clock::time_point started_;
  std::uint64_t moved_ = 0;
};

// The system's buffer of what a connection still has to send. Left to grow
// by itself it takes megabytes for a client that reads nothing; this holds
// a page of the waiter app whole, more than a phone on the restaurant's
// Wi-Fi has in flight.
constexpr int kSendBufferBytes = 64 * 1024;

// How often a request waiting for its turn to check a PIN asks whether the
// turn has come, and looks whether its client is still there.
constexpr std::chrono::milliseconds kTurnCheck{100};

// How long the rest of a body left unread is taken and thrown away after the
// answer, so that the client gets the answer before the connection ends.
constexpr std::chrono::seconds kUnreadBodyTime{2};
// The piece of it taken at a time, into the connection's own read buffer.
constexpr std::size_t kDiscardPiece = 4096;

// The threads that answer and their shares, which every connection of a
// listener takes its places in.
struct Pools {
  asio::any_io_executor requests;
  asio::any_io_executor strangers;
  // The request pool's places, each staff member's part of them.
  std::shared_ptr<PoolShare> request_share;
  // The strangers' thread, each address in turn.
  std::shared_ptr<PoolShare> keyless_share;
};

// One connection: reads a request's header and judges it, puts it in its
// lane, waits for its turn to check a PIN when it must and has it checked,
// reads its body, has the route work done on the network service's own pool
// after a place in its lane's share, writes the answer, and starts over
// while the client keeps it alive. Every handler runs on the connection's
// strand; one write is in flight at most.
class Session : public std::enable_shared_from_this<Session> {
 public:
  Session(tcp::socket socket, asio::ip::address peer, std::shared_ptr<const LanService> service,
          std::shared_ptr<const Pools> pools, ServerOptions options)
      : stream_(std::move(socket)),
        turn_timer_(stream_.get_executor()),
        service_(std::move(service)),
        pools_(std::move(pools)),
        options_(options),
        pace_(options),
        peer_(std::move(peer)) {}

  // Ends the connection from its own strand: the table ends it to make
  // room for another while it waits on its client.
  std::function<void()> closer() {
    return [weak = weak_from_this(), executor = stream_.get_executor()] {
      asio::post(executor, [weak] {
        if (auto self = weak.lock()) self->drop();
      });
    };
  }

  void start(ConnectionTable::Place place) {
    place_.emplace(std::move(place));
    asio::dispatch(stream_.get_executor(), [self = shared_from_this()] { self->read(); });
  }

 private:
  // A request and the room its body takes in the budget, together until the
  // route has answered: the request goes first, and its room after it.
  struct Held {
    std::optional<ConnectionTable::BodyRoom> body_room;
    Request request;
  };

  void read() {
    if (closed_) return;
    // Waiting for the client's next request.
    place_->may_give_way();
    parser_.emplace();
    parser_->header_limit(kHeaderLimit);
    // The length is judged once the whole header is in, so that a body over
    // the limit is still answered.
    parser_->body_limit(std::numeric_limits<std::uint64_t>::max());
    found_.reset();
    user_.reset();
    asker_.reset();
    device_cookie_.reset();
    // A connection whose sign-in the counter ended by giving up its staff
    // member's keys ends now, once its answer is written: the table closes
    // one that waits already, but not one that was busy with a request then,
    // nor one that learned of it first and signed itself out. Any other
    // change of the counter is told by the next request, whenever this one
    // ended, so that what the connection is kept as does not depend on
    // which came first.
    if (sign_in_ended_ ||
        (signed_in_ && signed_at_ != service_->sign_in_changes() && service_->sign_in_ended(*staff_, signed_at_))) {
      return close();
    }
    if (signed_in_ && buffer_.size() == 0) return wait_while_idle();
    read_header();
  }

  // A phone's connection waits through a waiter's pause; the header that
  // then begins still comes whole within the request's time-out.
  void wait_while_idle() {
    stream_.expires_after(options_.signed_in_idle_timeout);
    stream_.async_read_some(buffer_.prepare(kReadLimit),
                            [self = shared_from_this()](beast::error_code ec, std::size_t bytes) {
                              self->buffer_.commit(bytes);
                              if (self->closed_) return;
                              if (ec) return self->close();
                              self->read_header();
                            });
  }

  void read_header() {
    stream_.expires_after(options_.request_timeout);
    http::async_read_header(stream_, buffer_, *parser_,
                            [self = shared_from_this()](beast::error_code ec, std::size_t) { self->on_header(ec); });
  }

  // A request is judged on its header alone: its framing, where it goes, its
  // length, its lane, and for a staff route its PIN, after its turn. Its
  // body is read only after a right PIN, so that no body is held for a
  // request that will not be served; a route that serves anyone reads none.
  // A device key the service knows signs the connection in at once: from
  // then on no stranger's connection takes its place.
  void on_header(beast::error_code ec) {
    if (closed_) return;
    // The table may have given this connection's room away just before: the
    // request is then left as if it had come after the close, and nothing of
    // it is done.
    if (!place_->busy()) return close();
    if (ec) return failed(ec);
    stream_.expires_never();
    if (auto fault = framing_fault(parser_->get())) return refuse(*fault);
    auto found = service_->judge(peer_, parser_->get());
    if (!found) return answer_early(std::move(found).error());
    found_.emplace(std::move(*found));
    if (auto length = parser_->content_length(); length && *length > kMaxBodyBytes) {
      return answer_early(text_response(http::status::payload_too_large, kBodyTooLargeText));
    }
    // Read before the key is looked up: a key given up after this is seen
    // at the next request.
    changes_ = service_->sign_in_changes();
    sign_out_if_ended(changes_);
    asker_.emplace(service_->identify(peer_, parser_->get()));
    // Who asks tells the table how to weigh the connection from now on: a
    // key signs it in, and the admission code keeps it as a known address's;
    // on a connection kept only because its address is known, anything else
    // is a stranger's.
    if (asker_->staff) {
      sign_in(*asker_->staff);
    } else if (asker_->lane == Lane::Admitted) {
      place_->came_by_admission(asker_->holder);
    } else if (!signed_in_) {
      place_->asked_as_stranger();
    }
    if (!found_->for_staff()) return handle();
    // Checking its PIN changes nothing the request asks: the connection may
    // give way until the check is done and busy() is asked again.
    place_->may_give_way();
    turn_.emplace(service_->pin_turn(*asker_, parser_->get()));
    wait_for_turn();
  }

  // A stranger's request: one of a device without a key or an admission
  // code, on a connection that has not signed in with a right PIN.
  bool stranger() const { return asker_ && asker_->lane == Lane::Keyless && !signed_in_; }

  // The connection carried a device key or a right PIN of `staff`: it is the
  // phone's, or the kitchen display's, from now on.
  void sign_in(std::int64_t staff) {
    place_->signed_in(staff);
    signed_in_ = true;
    sign_in_ended_ = false;
    signed_at_ = changes_;
    staff_ = staff;
  }

  // Once the counter's count of changes to sign-ins moved past `changes`,
  // what it signed in with may no longer stand (a key given up, a member
  // made inactive or given a new PIN, a restore): the connection is a
  // stranger's until its key or a right PIN signs it in again.
  void sign_out_if_ended(std::uint64_t changes) {
    if (!signed_in_ || signed_at_ == changes) return;
    if (service_->sign_in_ended(*staff_, signed_at_)) sign_in_ended_ = true;
    place_->signed_out();
    signed_in_ = false;
    staff_.reset();
  }

  // Whose part of the request pool a request takes: its staff member's once
  // a key or a right PIN on this connection has told; before that, its
  // key's or admission code's.
  std::string pool_holder() const {
    if (staff_) return fmt::format("staff {}", *staff_);
    return asker_->holder;
  }

  // A request that must wait for its turn asks again on a timer, so that
  // however many wait, no thread of the request pool is held by them. A
  // client that leaves meanwhile gives its place back at once.
  void wait_for_turn() {
    switch (turn_->next()) {
      case PinLockout::Turn::Next::Check: return check_pin();
      case PinLockout::Turn::Next::Refuse:
        return answer_early(text_response(http::status::too_many_requests, *turn_->refused()));
      case PinLockout::Turn::Next::Wait: break;
    }
    turn_timer_.expires_after(kTurnCheck);
    turn_timer_.async_wait([self = shared_from_this()](beast::error_code ec) {
      if (ec || self->closed_) return;
      if (self->client_left()) return self->close();
      self->wait_for_turn();
    });
  }

  // The body may still lie unread in the socket, so readability says
  // nothing; the end of the client's side does.
  bool client_left() {
    pollfd p{stream_.socket().native_handle(), POLLRDHUP, 0};
    return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL)) != 0;
  }

  // The check looks in the database, on the request pool; the header is left
  // alone on this strand meanwhile, and the connection may give way. A right
  // PIN keeps the connection for the phone from now on, and its answer
  // carries the device's key.
  void check_pin() {
    on_pool_in_lane(
        std::string(ssv(parser_->get().target())), false,
        [self = shared_from_this()] { return self->service_->check_pin(*self->asker_, self->parser_->get()); },
        [self = shared_from_this()](std::expected<Authorized, Response> checked) {
          self->turn_.reset();
          if (!self->place_->busy()) return self->close();
          if (!checked) return self->answer_early(std::move(checked).error());
          if (checked->user.id) self->sign_in(*checked->user.id);
          self->device_cookie_ = std::move(checked->device_cookie);
          self->user_.emplace(std::move(checked->user));
          self->read_body();
        });
  }

  void read_body() {
    if (parser_->is_done()) return handle();
    // A chunked body has no length in its header: it takes the room of the
    // largest, and is capped as it comes.
    auto room = place_->hold_body(user_->id.value_or(0),
                                  static_cast<std::size_t>(parser_->content_length().value_or(kMaxBodyBytes)));
    if (!room) return answer_early(text_response(http::status::service_unavailable, kBodiesBusyText));
    body_room_.emplace(std::move(*room));
    parser_->body_limit(kMaxBodyBytes);
    pace_.start();
    read_more_body();
  }

  // Piece by piece, so that each piece moves the body's deadline on.
  void read_more_body() {
    stream_.expires_at(pace_.deadline());
    http::async_read_some(stream_, buffer_, *parser_,
                          [self = shared_from_this()](beast::error_code ec, std::size_t n) { self->on_body(ec, n); });
  }

  void on_body(beast::error_code ec, std::size_t bytes) {
    if (closed_) return;
    if (ec == http::error::body_limit) {
      return answer_early(text_response(http::status::payload_too_large, kBodyTooLargeText));
    }
    if (ec) return failed(ec);
    pace_.moved(bytes);
    if (!parser_->is_done()) return read_more_body();
    handle();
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

  // Answers from the header alone, through the guard like any other. A body
  // not read by then never is: the connection ends after the answer. What
  // was read of it keeps its room until it is thrown away.
  void answer_early(Response early) {
    stream_.expires_never();
    turn_.reset();
    const Request& header = parser_->get();
    const bool body_unread = !parser_->is_done();
    const bool keep_alive = header.keep_alive() && !body_unread;
    Request unread;
    Response answer = lan_guard(peer_, unread, [&](Request&) { return std::move(early); });
    answer.keep_alive(keep_alive);
    if (keep_alive && header.version() < 11) answer.set(http::field::connection, "keep-alive");
    write(std::move(answer), body_unread);
  }

  void handle() {
    stream_.expires_never();
    // A route that serves anyone reads no body: one sent is left unread.
    const bool body_unread = !parser_->is_done();
    auto held = std::make_shared<Held>(Held{std::move(body_room_), parser_->release()});
    body_room_.reset();
    const bool keep_alive = held->request.keep_alive() && !body_unread;
    // An HTTP/1.0 client keeps the connection only when the answer says so;
    // without the word it would wait for a close that never comes.
    const bool say_keep_alive = keep_alive && held->request.version() < 11;
    on_pool_in_lane(
        std::string(ssv(held->request.target())), true,
        [self = shared_from_this(), held, found = *found_, user = user_] {
          // Given up here, with the answer made: the room is back before
          // the client can hear the answer and send its next body.
          Held taken = std::move(*held);
          return self->service_->answer(self->peer_, found, taken.request, user ? &*user : nullptr);
        },
        [self = shared_from_this(), keep_alive, say_keep_alive, body_unread](Response answer) {
          answer.keep_alive(keep_alive);
          if (say_keep_alive) answer.set(http::field::connection, "keep-alive");
          self->write(std::move(answer), body_unread);
        });
  }

  // Runs `work` in this request's lane, once it has a place in the lane's
  // share: a stranger's on their thread, each address in turn; any other on
  // the request pool, within its staff member's part. It waits ready to give
  // way meanwhile; `busy` asks that it then takes the connection back from
  // that readiness (or leaves it closed, when its room was given away).
  template <class Work, class Then>
  void on_pool_in_lane(std::string target, bool busy, Work work, Then then) {
    const bool strange = stranger();
    place_->may_give_way();
    share_job_ = [self = shared_from_this(), target = std::move(target), busy, strange, work = std::move(work),
                  then = std::move(then)](PoolShare::Place place) mutable {
      if (busy && !self->place_->busy()) return self->close();
      self->on_pool(strange ? self->pools_->strangers : self->pools_->requests, std::move(target), std::move(work),
                    std::move(then), std::move(place));
    };
    auto& share = strange ? pools_->keyless_share : pools_->request_share;
    share_ticket_ =
        share->wait(strange ? asker_->address : pool_holder(),
                    [weak = weak_from_this(), executor = stream_.get_executor()](PoolShare::Place place) {
                      asio::post(executor, [weak, place = std::make_shared<PoolShare::Place>(std::move(place))] {
                        if (auto self = weak.lock()) self->share_came(std::move(*place));
                      });
                    });
  }

  void share_came(PoolShare::Place place) {
    share_ticket_.reset();
    auto job = std::exchange(share_job_, nullptr);
    if (closed_ || !job) return;
    job(std::move(place));
  }

  // Runs `work` on `executor` with the place it holds in its share, and
  // hands its result to `then` back on this strand, giving the place back
  // once the work is done. A fault in it must not take the service down: it
  // is recorded, and only this connection is dropped.
  template <class Work, class Then>
  void on_pool(const asio::any_io_executor& executor, std::string target, Work work, Then then,
               PoolShare::Place place) {
    asio::post(executor, [self = shared_from_this(), work = std::move(work), then = std::move(then),
                          target = std::move(target), share = std::optional(std::move(place))]() mutable {
      host::set_thread_name("request");
      std::optional<decltype(work())> result;
      try {
        result.emplace(work());
      } catch (const std::exception& e) {
        base::report_fatal(e.what(), fmt::format("network route {}", target));
      }
      share.reset();
      asio::post(self->stream_.get_executor(), [self, then = std::move(then), result = std::move(result)]() mutable {
        if (self->closed_) return;
        if (!result) return self->close();
        then(std::move(*result));
      });
    });
  }

  // Writes the answer and goes on as its `Connection` header says; when part
  // of the request was left unread, the connection ends after it. Nothing
  // more of the client's is read until the answer is written, however many
  // requests it sent ahead: one answer is held for it at most. A client
  // that does not take the answer at a phone's pace loses the connection,
  // and may lose it sooner to make room for another.
  void write(Response answer, bool unread_body) {
    if (closed_) return;
    // What the request asked is done: a client that does not take its
    // answers keeps no place.
    place_->may_give_way();
    auto res = std::make_shared<Response>(std::move(answer));
    // A HEAD answer carries the length of the body it leaves out.
    if (!res->has_content_length()) res->prepare_payload();
    // The key goes with whatever answers the right PIN it was given for.
    if (device_cookie_) res->set(http::field::set_cookie, *std::exchange(device_cookie_, std::nullopt));
    pace_.start();
    stream_.expires_at(pace_.deadline_for(res->body().size()));
    http::async_write(stream_, *res, [self = shared_from_this(), res, unread_body](beast::error_code ec, std::size_t) {
      if (ec) return self->drop();
      if (unread_body) return self->finish_unread_body();
      if (!res->keep_alive()) return self->close();
      self->read();
    });
  }

  // Closing a socket with unread data resets the connection, and the client
  // could lose the answer it was sent; so what it still sends is read and
  // thrown away for a moment before the connection ends. It holds no request
  // meanwhile, and may be closed sooner to make room for another.
  void finish_unread_body() {
    place_->may_give_way();
    parser_.reset();
    body_room_.reset();
    beast::error_code ignored;
    stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
    stream_.expires_after(kUnreadBodyTime);
    buffer_.clear();
    finish_unread_body_more();
  }
  void finish_unread_body_more() {
    stream_.async_read_some(buffer_.prepare(kDiscardPiece),
                            [self = shared_from_this()](beast::error_code ec, std::size_t) {
                              if (ec) return self->close();
                              self->finish_unread_body_more();
                            });
  }

  // Ends the connection with a reset: what the system still holds to send
  // it is thrown away at once, not kept for a client that does not take it.
  void drop() {
    if (closed_) return;
    beast::error_code ignored;
    stream_.socket().set_option(asio::socket_base::linger(true, 0), ignored);
    close();
  }

  void close() {
    if (closed_) return;
    closed_ = true;
    turn_timer_.cancel();
    // A request that waited for its turn, or for a place in the strangers'
    // share, gives its place back now.
    turn_.reset();
    share_ticket_.reset();
    share_job_ = nullptr;
    body_room_.reset();
    beast::error_code ignored;
    stream_.socket().shutdown(tcp::socket::shutdown_both, ignored);
    stream_.close();
  }

  beast::tcp_stream stream_;
  asio::steady_timer turn_timer_;
  // Holds a request's line and header, a chunk's size line or the trailer
  // whole, and no more: a line that never ends is refused, not kept.
  beast::flat_buffer buffer_{kReadLimit};
  std::optional<http::request_parser<http::string_body>> parser_;
  std::shared_ptr<const LanService> service_;
  std::shared_ptr<const Pools> pools_;
  ServerOptions options_;
  Pace pace_;
  asio::ip::address peer_;
  std::optional<ConnectionTable::Place> place_;
  std::optional<PinLockout::Turn> turn_;
  std::optional<Router::Found> found_;
  std::optional<Asker> asker_;
  std::optional<core::User> user_;
  // The device's key, for the answer to its right PIN.
  std::optional<std::string> device_cookie_;
  PoolShare::Ticket share_ticket_;
  std::function<void(PoolShare::Place)> share_job_;
  bool signed_in_ = false;
  // The count of the counter's changes to sign-ins when this request began,
  // and when the connection signed in.
  std::uint64_t changes_ = 0;
  std::uint64_t signed_at_ = 0;
  // The staff member it signed in as, last.
  std::optional<std::int64_t> staff_;
  // Its sign-in was ended by the counter giving up the staff member's keys,
  // and no right PIN or key signed it in again since: it ends once its
  // answer is written.
  bool sign_in_ended_ = false;
  std::optional<ConnectionTable::BodyRoom> body_room_;
  bool closed_ = false;
};

// Connections taken from the system's queue under one hold of the
// listener's mutex: closing it waits for no more.
constexpr int kAcceptBatch = 64;

// Accepts connections until it is closed. A device may open connections as
// fast as one core can, from as many addresses as the network has free, and
// a phone's new connection waits in the system's queue behind all of them:
// so once one comes, every connection waiting is taken at one go, and each
// is judged on its address before anything else is spent on it. One the
// table has no room for is closed at once, unread and with a reset, which
// keeps nothing of it in the system; only one that is kept gets its session.
// It runs on a thread of its own, so that no work of the connections already
// taken holds a new one up. Its mutex lets another thread close it between
// two batches: the next accept then ends at once.
class Listener : public std::enable_shared_from_this<Listener> {
 public:
  Listener(tcp::acceptor acceptor, std::shared_ptr<const LanService> service, asio::any_io_executor workers,
           std::shared_ptr<const Pools> pools, ServerOptions options, std::shared_ptr<ConnectionTable> connections)
      : acceptor_(std::move(acceptor)),
        retry_(acceptor_.get_executor()),
        service_(std::move(service)),
        workers_(std::move(workers)),
        pools_(std::move(pools)),
        options_(options),
        connections_(std::move(connections)) {}

  // Waits for the next connection. Asio's accept looks at the queue before
  // it waits, so a connection that came since the last batch is not missed.
  void accept() {
    std::lock_guard lock(mutex_);
    if (closed_) return;
    acceptor_.async_accept(asio::make_strand(workers_), remote_,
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
      if (connections_->has_room_for(remote_.address())) {
        start_session(std::move(socket), remote_.address());
      } else {
        refuse(socket.release(ec));
      }
      return take_waiting();
    }
    if (gave_up(ec.value())) return accept();
    std::lock_guard lock(mutex_);
    retry_later();
  }

  // Takes the connections waiting behind the first, a batch at a time,
  // until none is left; then waits again.
  void take_waiting() {
    {
      std::lock_guard lock(mutex_);
      if (closed_) return;
      for (int taken = 0; taken < kAcceptBatch; ++taken) {
        sockaddr_storage from{};
        socklen_t length = sizeof from;
        const int fd = ::accept4(acceptor_.native_handle(), reinterpret_cast<sockaddr*>(&from), &length,
                                 SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd >= 0) {
          admit(fd, from, length);
          continue;
        }
        if (errno == EAGAIN || errno == EWOULDBLOCK) break;
        if (gave_up(errno)) continue;
        return retry_later();
      }
    }
    // More may wait behind a full batch; asio's accept takes them or waits.
    asio::post(acceptor_.get_executor(), [self = shared_from_this()] { self->accept(); });
  }

  // A client that gave up before we took its connection costs nothing;
  // anything else (too many open files, say) gets a second's breath.
  static bool gave_up(int error) {
    return error == ECONNABORTED || error == ECONNRESET || error == ECONNREFUSED || error == EPROTO || error == EINTR;
  }

  // Called with the mutex held.
  void retry_later() {
    if (closed_) return;
    retry_.expires_after(kAcceptRetryDelay);
    retry_.async_wait([self = shared_from_this()](beast::error_code) { self->accept(); });
  }

  void admit(int fd, const sockaddr_storage& from, socklen_t length) {
    tcp::endpoint remote;
    if (length > remote.capacity()) return refuse(fd);
    std::memcpy(remote.data(), &from, length);
    remote.resize(length);
    if (!connections_->has_room_for(remote.address())) return refuse(fd);
    tcp::socket socket(asio::make_strand(workers_));
    boost::system::error_code ec;
    socket.assign(remote.protocol(), fd, ec);
    if (ec) return refuse(fd);
    start_session(std::move(socket), remote.address());
  }

  void start_session(tcp::socket socket, const asio::ip::address& address) {
    boost::system::error_code ignored;
    socket.set_option(asio::socket_base::send_buffer_size(kSendBufferBytes), ignored);
    auto session = std::make_shared<Session>(std::move(socket), address, service_, pools_, options_);
    auto place = connections_->admit(address, session->closer());
    if (place) session->start(std::move(*place));
  }

  // Closes a connection not taken: the reset ends it for both sides at
  // once, where a close would keep it in the system for a minute.
  static void refuse(int fd) {
    const linger at_once{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &at_once, sizeof at_once);
    ::close(fd);
  }

  std::mutex mutex_;
  bool closed_ = false;

  tcp::acceptor acceptor_;
  // Where the connection being accepted comes from.
  tcp::endpoint remote_;
  asio::steady_timer retry_;
  std::shared_ptr<const LanService> service_;
  asio::any_io_executor workers_;
  std::shared_ptr<const Pools> pools_;
  ServerOptions options_;
  std::shared_ptr<ConnectionTable> connections_;
};

// A listener bound and accepting, with the port it got.
struct Bound {
  std::shared_ptr<Listener> listener;
  std::uint16_t port = 0;
};

// The keys the database keeps, for the devices to be known from the first
// request; those of staff no longer active are given up now.
void load_known_devices(const host::AppHandle& app, KnownDevices& devices) {
  devices.serving_began();
  auto state = app.state();
  if (!state) return;
  auto db = state->lock();
  devices.follow_database(*db);
}

std::expected<Bound, beast::error_code> listen_on(const host::AppHandle& app, std::uint16_t port, Network& network,
                                                  ServerOptions options) {
  auto& runtime = app.runtime();
  tcp::acceptor acceptor(runtime.accept_executor());
  const tcp::endpoint endpoint(asio::ip::address_v4::any(), port);
  beast::error_code ec = host::listen_at(acceptor, endpoint);
  // The listener takes what waits until the queue is empty.
  if (!ec) acceptor.non_blocking(true, ec);
  if (ec) return std::unexpected(ec);
  const std::uint16_t bound = acceptor.local_endpoint(ec).port();
  if (ec) return std::unexpected(ec);

  load_known_devices(app, network.devices());
  network.keep_counts(app.state());
  auto service =
      std::make_shared<const LanService>(LanContext{app, &network.lockout(), &network.devices(), &network.admission()});
  auto connections =
      ConnectionTable::make(options.connections.value_or(connection_limits_for(host::open_file_limit())));
  network.serving_connections(connections);
  auto pools = std::make_shared<const Pools>(
      Pools{.requests = runtime.request_executor(),
            .strangers = runtime.stranger_executor(),
            .request_share = PoolShare::make(runtime.request_threads(), share_of_one(runtime.request_threads())),
            .keyless_share = PoolShare::make(kKeylessPoolPlaces)});
  auto listener = std::make_shared<Listener>(std::move(acceptor), std::move(service), runtime.executor(),
                                             std::move(pools), options, std::move(connections));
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

Network::Network()
    : lockout_(std::make_unique<PinLockout>()),
      counts_(std::make_unique<PinCountsKeeper>(*lockout_)),
      devices_(std::make_unique<KnownDevices>()),
      admission_(std::make_unique<Admission>()),
      served_(std::make_unique<Served>()) {}

Network::~Network() = default;

void Network::keys_changed(db::Connection& conn) {
  const auto lost = devices_->end_sign_ins(conn);
  if (lost.empty()) return;
  std::shared_ptr<ConnectionTable> connections;
  {
    std::lock_guard lock(connections_mutex_);
    connections = connections_.lock();
  }
  if (connections) connections->sign_out(lost);
}

void Network::serving_connections(std::weak_ptr<ConnectionTable> connections) {
  std::lock_guard lock(connections_mutex_);
  connections_ = std::move(connections);
}

base::Result<Admission::Code> Network::admit_devices() { return admission_to_show(*admission_, *lockout_); }

base::Status Network::let_in(db::Connection& conn, const LetIn& whom) {
  return let_in_and_keep(conn, *lockout_, *admission_, whom);
}

void Network::pin_changed(db::Connection& conn, std::int64_t staff, std::optional<std::int64_t> by) {
  if (const auto held = core::device_keys_of(conn, staff)) {
    std::vector<std::string> keys;
    for (const auto& key : *held) keys.push_back(key.hash);
    lockout_->unclean(keys);
  }
  // A member whose day is spent waits all the same: the change is kept, and
  // the alert says until when.
  (void)let_in(conn, LetIn(Holder::MemberKeys, staff, by, true));
}

base::Result<std::uint16_t> start_lan_server(const host::AppHandle& app, std::uint16_t port, Network& network,
                                             ServerOptions options) {
  auto bound = listen_on(app, port, network, options);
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
  auto bound = listen_on(app, *port, network, {});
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
