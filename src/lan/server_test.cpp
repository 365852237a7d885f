// The service over real HTTP on loopback: the route table, the framework's
// refusals, malformed requests, the status text of the service task, and
// stalled clients.

#include "lan/server.h"

#include <gtest/gtest.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/read.hpp>

#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>

#include <optional>
#include <thread>

#include "lan/lan_test_support.h"
#include "lan/status.h"
#include "loopback_client.h"

namespace lan {
namespace {

using namespace std::chrono_literals;
using testing::kCaptainPin;
using testing::kOwnerPin;
using testing::LanServer;
namespace asio = boost::asio;

const char* const kSecurityHeaderNames[] = {"x-content-type-options", "x-frame-options", "referrer-policy",
                                            "content-security-policy"};

class Routes : public LanServer {};

TEST_F(Routes, AnswerEveryPathAndMethodOfTheTable) {
  struct Case {
    const char* method;
    const char* target;
    int status;
    const char* content_type;
    const char* allow = "";
  };
  const Case cases[] = {
      {"GET", "/", 200, "text/html; charset=utf-8"},
      {"GET", "/?from=home", 200, "text/html; charset=utf-8"},
      {"GET", "/kds", 200, "text/html; charset=utf-8"},
      {"GET", "/manifest.webmanifest", 200, "application/manifest+json"},
      {"GET", "/icon-512.png", 200, "image/png"},
      {"GET", "/icon-180.png", 200, "image/png"},
      {"GET", "/apple-touch-icon.png", 200, "image/png"},
      {"GET", "/fonts/400.woff2", 200, "font/woff2"},
      {"GET", "/fonts/600.woff2", 200, "font/woff2"},
      {"GET", "/fonts/700.woff2", 200, "font/woff2"},
      {"GET", "/fonts/800.woff2", 200, "font/woff2"},
      {"GET", "/fonts/devanagari-400.woff2", 200, "font/woff2"},
      {"GET", "/fonts/devanagari-700.woff2", 200, "font/woff2"},
      {"GET", "/api/me", 200, "application/json"},
      {"GET", "/api/bootstrap", 200, "application/json"},
      {"GET", "/api/tables", 200, "application/json"},
      {"GET", "/api/order/1", 404, "text/plain; charset=utf-8"},       // no such order
      {"POST", "/api/order/1/kot", 404, "text/plain; charset=utf-8"},  // no such order
      {"GET", "/api/kds", 200, "application/json"},
      {"GET", "/kds/", 404, ""},
      {"GET", "/api/order/5/", 404, ""},
      {"GET", "/fonts/500.woff2", 404, ""},
      {"GET", "/api", 404, ""},
      {"POST", "/api/me", 405, "", "GET,HEAD"},
      {"GET", "/api/kds/3", 405, "", "POST"},
      {"GET", "/api/order", 405, "", "POST"},
      {"DELETE", "/", 405, "", "GET,HEAD"},
      {"PUT", "/api/order/3/kot", 405, "", "POST"},
  };
  for (const auto& c : cases) {
    auto res = request(c.method, c.target, {{"x-pin", std::string(kOwnerPin)}});
    EXPECT_EQ(res.status, c.status) << c.method << " " << c.target << ": " << res.body;
    EXPECT_EQ(res.header("content-type"), c.content_type) << c.method << " " << c.target;
    EXPECT_EQ(res.header("allow"), c.allow) << c.method << " " << c.target;
    if (c.status >= 404 && std::string_view(c.content_type).empty()) {
      EXPECT_EQ(res.body, "") << c.method << " " << c.target;
    }
    for (const char* name : kSecurityHeaderNames) EXPECT_NE(res.header(name), "") << c.target << " " << name;
  }
}

TEST_F(Routes, ServeBuiltInFilesWithAWeeksCachingAndAnswerHead) {
  auto icon = request("GET", "/icon-180.png");
  auto touch = request("GET", "/apple-touch-icon.png");
  EXPECT_EQ(icon.body, touch.body);
  EXPECT_EQ(icon.body.substr(0, 8), "\x89PNG\r\n\x1a\n");
  EXPECT_EQ(icon.header("cache-control"), "public, max-age=604800");
  EXPECT_EQ(request("GET", "/fonts/400.woff2").body.size(), 11816u);
  EXPECT_EQ(request("GET", "/").header("cache-control"), "");

  auto head = request("HEAD", "/fonts/700.woff2");
  EXPECT_EQ(head.status, 200);
  EXPECT_EQ(head.header("content-length"), "12244");
  EXPECT_EQ(head.body, "");
  EXPECT_EQ(head.header("cache-control"), "public, max-age=604800");
}

// Marathi on a phone or kitchen screen without a Devanagari font of its own:
// both pages bring the program's face, ahead of the device's fonts, and the
// face comes as the other built-in files do.
TEST_F(Routes, ThePhonePagesBringTheirOwnDevanagariFace) {
  for (const std::string page : {"/", "/kds"}) {
    const std::string html = request("GET", page).body;
    const auto body = html.find("body{font-family:");
    ASSERT_NE(body, std::string::npos) << page;
    const std::string family = html.substr(body, html.find(';', body) - body);
    EXPECT_NE(family.find(R"("Noto Sans Devanagari",-apple-system)"), std::string::npos) << page << ": " << family;
    for (const std::string weight : {"400", "700"}) {
      const std::string file = "/fonts/devanagari-" + weight + ".woff2";
      EXPECT_NE(html.find(R"(@font-face{font-family:"Noto Sans Devanagari";src:url()" + file + R"() format("woff2"))"),
                std::string::npos)
          << page << " " << file;
      auto font = request("GET", file);
      EXPECT_EQ(font.status, 200) << file;
      EXPECT_EQ(font.header("content-type"), "font/woff2") << file;
      EXPECT_EQ(font.body.substr(0, 4), "wOF2") << file;
      EXPECT_EQ(font.header("cache-control"), "public, max-age=604800") << file;
    }
  }
}

// A path that does not read is refused from the header, before the PIN
// check: six of them with a wrong PIN leave the phone free to sign in. A body
// is read only after a right PIN, so its refusals come after it.
TEST_F(Routes, PathRefusalsComeBeforeThePinAndBodyRefusalsAfterIt) {
  struct Case {
    const char* method;
    const char* target;
    std::string_view pin;
    const char* content_type;  // nullptr: none
    std::string body;
    int status;
    const char* begins;
  };
  const Case cases[] = {
      {"GET", "/api/order/abc", "0000", nullptr, "", 400, "Invalid URL: "},
      {"POST", "/api/order/x1/kot", "0000", nullptr, "", 400, "Invalid URL: "},
      {"POST", "/api/kds/abc", "0000", "application/json", R"({"status":"ready"})", 400, "Invalid URL: "},
      {"POST", "/api/order", "0000", "application/json", std::string(2 * 1024 * 1024 + 1, ' '), 413,
       "Failed to buffer the request body"},
      {"POST", "/api/kds/abc", "0000", "application/json", "{}", 400, "Invalid URL: "},
      {"GET", "/api/order/9223372036854775808", "0000", nullptr, "", 400, "Invalid URL: "},
      {"POST", "/api/order", "0000", "application/json", R"({"orderType":"dine_in"})", 401, "Wrong PIN"},
      {"POST", "/api/order", kOwnerPin, nullptr, R"({"orderType":"dine_in","items":[]})", 415,
       "Expected request with `Content-Type: application/json`"},
      {"POST", "/api/order", kOwnerPin, "text/plain", R"({"orderType":"dine_in","items":[]})", 415,
       "Expected request with `Content-Type: application/json`"},
      {"POST", "/api/order", kOwnerPin, "application/json", R"({"orderType":"dine_in",)", 400,
       "Failed to parse the request body as JSON"},
      {"POST", "/api/order", kOwnerPin, "application/json", R"({"orderType":"dine_in"})", 422,
       "Failed to deserialize the JSON body into the target type"},
      {"POST", "/api/order", kOwnerPin, "application/json", R"({"items":[]})", 422,
       "Failed to deserialize the JSON body into the target type"},
      {"POST", "/api/order", kOwnerPin, "application/json",
       R"({"orderType":"dine_in","orderType":"takeaway","items":[]})", 422,
       "Failed to deserialize the JSON body into the target type"},
      {"POST", "/api/kds/4", kOwnerPin, "application/json", "{}", 422,
       "Failed to deserialize the JSON body into the target type"},
  };
  for (const auto& c : cases) {
    testing_support::HttpHeaders headers{{"x-pin", std::string(c.pin)}};
    if (c.content_type) headers.emplace_back("content-type", c.content_type);
    auto res = request(c.method, c.target, headers, c.body);
    EXPECT_EQ(res.status, c.status) << c.method << " " << c.target;
    EXPECT_TRUE(res.body.starts_with(c.begins)) << c.target << ": " << res.body;
    EXPECT_EQ(res.header("content-type"), "text/plain; charset=utf-8") << c.target;
  }
  // One wrong PIN was counted, of the five that lock the phone out.
  EXPECT_EQ(get("/api/me", kOwnerPin).status, 200);
  EXPECT_EQ(number("SELECT COUNT(*) FROM orders"), 0);
}

// Reads what comes on `fd` until the other side ends the connection, for
// `limit` at most: whether it ended. What came is added to `received` when
// given, and skipped otherwise.
bool read_until_ended(int fd, std::chrono::milliseconds limit, std::string* received = nullptr) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  char piece[16 * 1024];
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd p{fd, POLLIN, 0};
    if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0) return false;
    const ssize_t got = ::recv(fd, piece, sizeof piece, MSG_DONTWAIT);
    if (got <= 0) return true;
    if (received) received->append(piece, static_cast<std::size_t>(got));
  }
}

// One connection that sends bytes exactly as written, the way a broken or
// hostile client would, and reads the answers as a browser does; from
// another loopback address when asked, as another device would. A read gives
// up after five seconds, so that a server that never answers fails the test.
class RawClient {
 public:
  explicit RawClient(std::uint16_t port, std::string_view from = {}) : socket_(ioc_) {
    if (!from.empty()) {
      if (const auto ec = open_from(socket_, from)) throw boost::system::system_error(ec);
    }
    socket_.connect(asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), port));
    const timeval patience{5, 0};
    ::setsockopt(socket_.native_handle(), SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
  }
  void send(std::string_view bytes) { asio::write(socket_, asio::buffer(bytes.data(), bytes.size())); }
  // The next answer; nothing when the server closed without one.
  std::optional<Response> answer() {
    Response res;
    boost::beast::error_code ec;
    http::read(socket_, buffer_, res, ec);
    if (ec) return std::nullopt;
    return res;
  }
  // Sends `bytes` and reads the answer; a test that gets none has failed.
  std::optional<Response> ask(std::string_view bytes) {
    send(bytes);
    auto res = answer();
    if (!res) ADD_FAILURE() << "no answer";
    return res;
  }
  int native_handle() { return socket_.native_handle(); }
  // Whether the server ends the connection within `limit`; anything it
  // still sends is skipped.
  bool closed_within(std::chrono::milliseconds limit) {
    if (buffer_.size() > 0) return false;
    return read_until_ended(socket_.native_handle(), limit);
  }

 private:
  asio::io_context ioc_;
  asio::ip::tcp::socket socket_;
  boost::beast::flat_buffer buffer_;
};

class RawRequests : public LanServer {};

// The body's length is judged on the header, before a byte of the body is
// read: a body over the limit is refused on every route at once, and the
// connection ends after the answer. A chunked body is capped as it comes.
TEST_F(RawRequests, ABodyOverTheLimitIsRefusedFromItsHeader) {
  const std::string pin = fmt::format("X-Pin: {}\r\n", kOwnerPin);
  const std::string chunk(600 * 1024, ' ');
  const std::string chunk_head = fmt::format("{:x}\r\n", chunk.size());
  struct Case {
    const char* name;
    std::string raw;  // all the client sends before it waits for the answer
    int status;
  };
  const Case cases[] = {
      {"an order one byte over, its body not sent",
       "POST /api/order HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n" + pin +
           "Content-Length: 1048577\r\n\r\n",
       413},
      {"a route that reads no body, its body not sent",
       "POST /api/order/1/kot HTTP/1.1\r\nHost: 127.0.0.1\r\n" + pin + "Content-Length: 3145728\r\n\r\n", 413},
      {"a page, its body not sent", "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 2000000\r\n\r\n", 413},
      {"a chunked order past the limit",
       "POST /api/order HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n" + pin +
           "Transfer-Encoding: chunked\r\n\r\n" + chunk_head + chunk + "\r\n" + chunk_head + chunk + "\r\n",
       413},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RawClient client(port_);
    auto res = client.ask(c.raw);
    if (!res) continue;
    EXPECT_EQ(res->result_int(), c.status);
    EXPECT_EQ(res->body(), "Failed to buffer the request body: length limit exceeded");
    EXPECT_EQ(ssv((*res)[http::field::connection]), "close");
    for (const char* name : kSecurityHeaderNames) EXPECT_NE(ssv((*res)[bsv(name)]), "") << name;
  }

  // A body at the limit reaches its route.
  RawClient client(port_);
  client.send("POST /api/order/1/kot HTTP/1.1\r\nHost: 127.0.0.1\r\n" + pin + "Content-Length: 1048576\r\n\r\n" +
              std::string(1024 * 1024, ' '));
  auto res = client.answer();
  ASSERT_TRUE(res);
  EXPECT_EQ(res->result_int(), 404);
  EXPECT_EQ(res->body(), "Order 1 was not found.");
  EXPECT_EQ(number("SELECT COUNT(*) FROM orders"), 0);
}

// A request whose framing cannot be trusted is answered, never silently
// dropped, and the connection ends right after: reading on could take the
// rest of a smuggled request for a new one.
TEST_F(RawRequests, MalformedFramingIsAnsweredAndTheConnectionClosed) {
  // A route that ignores the body, so that a request that got through would
  // meet the PIN check. A body is read only after a right PIN: a broken one
  // comes with it.
  const std::string head = "POST /api/order/1/kot HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Pin: 0000\r\n";
  const std::string signed_in = "POST /api/order/1/kot HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Pin: 5511\r\n";
  struct Case {
    const char* name;
    std::string raw;
    int status;
  };
  const Case cases[] = {
      {"two different lengths", head + "Content-Length: 2\r\nContent-Length: 3\r\n\r\n{} ", 400},
      {"the same length twice", head + "Content-Length: 2\r\nContent-Length: 2\r\n\r\n{}", 400},
      {"a list of lengths", head + "Content-Length: 2, 2\r\n\r\n{}", 400},
      {"length, then chunked", head + "Content-Length: 2\r\nTransfer-Encoding: chunked\r\n\r\n2\r\n{}\r\n0\r\n\r\n",
       400},
      {"chunked, then length", head + "Transfer-Encoding: chunked\r\nContent-Length: 2\r\n\r\n2\r\n{}\r\n0\r\n\r\n",
       400},
      {"gzip with a length", head + "Transfer-Encoding: gzip\r\nContent-Length: 2\r\n\r\n{}", 400},
      {"a negative length", head + "Content-Length: -1\r\n\r\n{}", 400},
      {"a length past 64 bits", head + "Content-Length: 99999999999999999999999\r\n\r\n{}", 400},
      {"a broken chunk", signed_in + "Transfer-Encoding: chunked\r\n\r\nzz\r\n{}\r\n0\r\n\r\n", 400},
      {"no request line", "HELLO\r\n\r\n", 400},
      {"a 20 KB header",
       "GET /api/me HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Pin: 0000\r\nX-Filler: " + std::string(20 * 1024, 'a') +
           "\r\n\r\n",
       431},
      {"gzip", head + "Transfer-Encoding: gzip\r\n\r\n{}", 501},
      {"gzip, then chunked", head + "Transfer-Encoding: gzip, chunked\r\n\r\n2\r\n{}\r\n0\r\n\r\n", 501},
      {"identity", head + "Transfer-Encoding: identity\r\n\r\n{}", 501},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RawClient client(port_);
    auto res = client.ask(c.raw);
    if (!res) continue;
    EXPECT_EQ(res->result_int(), c.status);
    EXPECT_EQ(res->version(), 11);
    EXPECT_EQ(ssv((*res)[http::field::connection]), "close");
    EXPECT_EQ(ssv((*res)[http::field::content_type]), "text/plain; charset=utf-8");
    EXPECT_FALSE(res->body().empty());
    for (const char* name : kSecurityHeaderNames) EXPECT_NE(ssv((*res)[bsv(name)]), "") << name;
    EXPECT_TRUE(client.closed_within(5s));
  }
  // None of them reached a route: their wrong PINs would have locked this
  // phone out.
  EXPECT_EQ(get("/api/me", kOwnerPin).status, 200);
}

// An HTTP/1.0 client keeps a connection only when the answer says so in so
// many words; without them it waits for the close.
TEST_F(RawRequests, AnHttp10ClientIsToldTheConnectionStaysOrSeesItClose) {
  RawClient client(port_);
  client.send("GET /manifest.webmanifest HTTP/1.0\r\nHost: 127.0.0.1\r\nConnection: keep-alive\r\n\r\n");
  auto first = client.answer();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->result_int(), 200);
  EXPECT_EQ(ssv((*first)[http::field::connection]), "keep-alive");
  EXPECT_NE(ssv((*first)[http::field::content_length]), "");

  client.send("GET /api/me HTTP/1.0\r\nHost: 127.0.0.1\r\nConnection: keep-alive\r\nX-Pin: 5511\r\n\r\n");
  auto second = client.answer();
  ASSERT_TRUE(second);
  EXPECT_EQ(second->result_int(), 200);
  EXPECT_EQ(ssv((*second)[http::field::connection]), "keep-alive");
  EXPECT_TRUE(second->body().starts_with(R"({"id":)")) << second->body();

  client.send("GET /manifest.webmanifest HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n");
  auto last = client.answer();
  ASSERT_TRUE(last);
  EXPECT_EQ(last->result_int(), 200);
  EXPECT_EQ(ssv((*last)[http::field::connection]), "close");
  EXPECT_TRUE(client.closed_within(5s));
}

// A request is judged on its header, its PIN included, before a byte of its
// body is read: one that will not be served is answered at once, though its
// body never comes, and its connection ends a moment later. Only a request
// with a right PIN waits for its body.
TEST_F(RawRequests, ARequestIsJudgedOnItsHeaderBeforeItsBodyComes) {
  const std::string ticket = "POST /api/kds/1 HTTP/1.1\r\nContent-Type: application/json\r\nContent-Length: 20\r\n";
  struct Case {
    const char* name;
    std::string head;
    int status;
    const char* body;  // the start of the answer's body
  };
  const Case cases[] = {
      {"no PIN", ticket + "Host: 127.0.0.1\r\n\r\n", 401, "Wrong PIN"},
      {"a wrong PIN", ticket + "Host: 127.0.0.1\r\nX-Pin: 0000\r\n\r\n", 401, "Wrong PIN"},
      {"another server's name", ticket + "Host: lumvaro.example:8787\r\nX-Pin: 5511\r\n\r\n", 421,
       "Open the waiter app by the counter PC's address."},
      {"a page", "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 20\r\n\r\n", 200, "<!doctype html>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RawClient client(port_);
    auto res = client.ask(c.head);
    if (!res) continue;
    EXPECT_EQ(res->result_int(), c.status);
    EXPECT_TRUE(res->body().starts_with(c.body)) << res->body().substr(0, 100);
    EXPECT_EQ(ssv((*res)[http::field::connection]), "close");
    EXPECT_TRUE(client.closed_within(4s));
  }

  RawClient waiter(port_);
  waiter.send(ticket + "Host: 127.0.0.1\r\nX-Pin: 5511\r\n\r\n");
  EXPECT_FALSE(waiter.closed_within(300ms));  // nothing comes before the body
  waiter.send(R"({"status":"ready"}  )");
  auto res = waiter.answer();
  ASSERT_TRUE(res);
  EXPECT_EQ(res->result_int(), 404);
  EXPECT_EQ(res->body(), "Ticket 1 was not found.");
}

// The read buffer holds a chunk's size line or the trailer whole, and no
// more: one that never ends is refused once it fills the buffer, PIN or not.
TEST_F(RawRequests, AChunkLineOrTrailerLongerThanTheReadBufferIsRefused) {
  const std::string head =
      "POST /api/kds/1 HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\nX-Pin: 5511\r\n"
      "Transfer-Encoding: chunked\r\n\r\n";
  struct Case {
    const char* name;
    std::string raw;
  };
  const Case cases[] = {
      {"a size line", head + "1" + std::string(20 * 1024, '0')},
      {"a chunk extension", head + "1;x=" + std::string(20 * 1024, 'a')},
      {"a trailer", head + "0\r\nX-Trailer: " + std::string(20 * 1024, 'a')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RawClient client(port_);
    auto res = client.ask(c.raw);
    if (!res) continue;
    EXPECT_EQ(res->result_int(), 400);
    EXPECT_EQ(res->body(), "Malformed request");
    EXPECT_TRUE(client.closed_within(4s));
  }
}

// The header of a ticket move with a body of `length` bytes, under `pin`.
std::string ticket_move(std::size_t length, std::string_view pin = kOwnerPin) {
  return fmt::format(
      "POST /api/kds/1 HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\nX-Pin: {}\r\n"
      "Content-Length: {}\r\n\r\n",
      pin, length);
}
// Its body: a ticket's new state, padded to `length` bytes.
std::string ticket_state(std::size_t length) {
  const std::string status = R"({"status":"ready"})";
  return status + std::string(length - status.size(), ' ');
}

class SmallBodyBudget : public LanServer {
 protected:
  ServerOptions options() const override {
    ServerOptions options;
    options.connections = ConnectionLimits{.total = 16, .per_address = 16, .body_bytes = 4096};
    return options;
  }
};

// The bodies being read share one budget: a body that finds it full is
// turned away at once, from its header, and served once the room is back.
TEST_F(SmallBodyBudget, ABodyThatFindsTheBudgetFullIsTurnedAway) {
  RawClient first(port_);
  first.send(ticket_move(3000) + ticket_state(3000).substr(0, 10));

  // Once its PIN is checked its body is being read: a moment, longer on a
  // machine busy with other tests.
  std::this_thread::sleep_for(1s);

  RawClient second(port_, "127.0.0.2");
  second.send(ticket_move(2000));
  auto busy = second.answer();
  ASSERT_TRUE(busy);
  EXPECT_EQ(busy->result_int(), 503);
  EXPECT_EQ(busy->body(), "The counter PC is busy. Try again in a moment.");

  first.send(ticket_state(3000).substr(10));
  auto answered = first.answer();
  ASSERT_TRUE(answered);
  EXPECT_EQ(answered->body(), "Ticket 1 was not found.");

  RawClient third(port_, "127.0.0.2");
  third.send(ticket_move(2000) + ticket_state(2000));
  auto served = third.answer();
  ASSERT_TRUE(served);
  EXPECT_EQ(served->body(), "Ticket 1 was not found.");
}

class StaffBodyBudget : public LanServer {
 protected:
  ServerOptions options() const override {
    ServerOptions options;
    options.connections = ConnectionLimits{.total = 16,
                                           .per_address = 16,
                                           .body_bytes = 8192,
                                           .body_bytes_per_address = 8192,
                                           .body_bytes_per_staff = 4096};
    return options;
  }
};

// One staff member's bodies, from whichever addresses, take no more than
// their share of the budget: theirs past it is turned away, while another
// staff member's body is read and served.
TEST_F(StaffBodyBudget, OneStaffMembersBodiesLeaveRoomForTheOthers) {
  RawClient first(port_, "127.0.0.2");
  first.send(ticket_move(3000) + ticket_state(3000).substr(0, 10));
  // Once its PIN is checked its body is being read: a moment, longer on a
  // machine busy with other tests.
  std::this_thread::sleep_for(1s);

  RawClient same_staff(port_, "127.0.0.3");
  auto busy = same_staff.ask(ticket_move(2000));
  ASSERT_TRUE(busy);
  EXPECT_EQ(busy->result_int(), 503);
  EXPECT_EQ(busy->body(), "The counter PC is busy. Try again in a moment.");

  RawClient other_staff(port_, "127.0.0.3");
  auto served = other_staff.ask(ticket_move(2000, kCaptainPin) + ticket_state(2000));
  ASSERT_TRUE(served);
  EXPECT_EQ(served->body(), "Ticket 1 was not found.");

  first.send(ticket_state(3000).substr(10));
  auto answered = first.answer();
  ASSERT_TRUE(answered);
  EXPECT_EQ(answered->body(), "Ticket 1 was not found.");
}

// A client that sends requests ahead and never reads the answers, with a
// small receive window, as a device that means to hold connections would:
// the service is soon stuck writing to it.
class Hoarder {
 public:
  Hoarder(std::uint16_t port, std::string_view from, std::string_view request, int times) : socket_(ioc_) {
    if (const auto ec = open_from(socket_, from)) throw boost::system::system_error(ec);
    socket_.set_option(asio::socket_base::receive_buffer_size(1024));
    socket_.connect(asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), port));
    std::string requests;
    for (int i = 0; i < times; ++i) requests += request;
    asio::write(socket_, asio::buffer(requests));
  }
  ~Hoarder() { close_with_reset(socket_); }

  // Reads all that comes until the service ends the connection, for `limit`
  // at most: whether it ended, and the answers that came before.
  std::pair<bool, int> read_to_end(std::chrono::milliseconds limit) {
    std::string received;
    const bool ended = read_until_ended(socket_.native_handle(), limit, &received);
    int answers = 0;
    for (auto at = received.find("HTTP/1.1 "); at != std::string::npos; at = received.find("HTTP/1.1 ", at + 1)) {
      ++answers;
    }
    return {ended, answers};
  }

 private:
  asio::io_context ioc_;
  asio::ip::tcp::socket socket_;
};

constexpr std::string_view kOpenTheApp = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";

class FewConnections : public LanServer {
 protected:
  ServerOptions options() const override {
    ServerOptions options;
    options.connections = ConnectionLimits{.total = 4, .per_address = 2};
    return options;
  }
};

// A new connection is judged on its address alone, before a byte of it is
// read. On a full table a new address's first takes the room of the
// connection that has waited longest without signing in; one that would
// only take the place of an address holding as many, or one more, is closed
// unanswered, whatever it sent, and so is one of an address that holds its
// share while the table has room. A phone that signed in keeps its
// connection however long it waits.
TEST_F(FewConnections, ANewConnectionIsJudgedOnItsAddressBeforeItIsRead) {
  testing_support::HttpConnection phone(port_, 5s, "127.0.0.2");
  ASSERT_EQ(phone.request("GET", "/api/me", {{"x-pin", std::string(kOwnerPin)}}).status, 200);
  std::this_thread::sleep_for(100ms);
  const std::string ask_me = fmt::format("GET /api/me HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Pin: {}\r\n\r\n", kOwnerPin);
  // Sends a whole request: whether the connection ends with nothing said.
  const auto turned_away = [&](RawClient& client) {
    try {
      client.send(ask_me);
    } catch (const boost::system::system_error&) {
      return true;  // reset before it could send
    }
    std::string said;
    return read_until_ended(client.native_handle(), 2000ms, &said) && said.empty();
  };

  // Connections that never say a word fill the table with the phone's.
  std::vector<std::unique_ptr<RawClient>> idle;
  for (const char* from : {"127.0.0.3", "127.0.0.4", "127.0.0.5"}) {
    idle.push_back(std::make_unique<RawClient>(port_, from));
    std::this_thread::sleep_for(50ms);
  }
  RawClient newcomer(port_, "127.0.0.6");
  EXPECT_TRUE(idle[0]->closed_within(2000ms));
  for (const char* from : {"127.0.0.6", "127.0.0.4"}) {
    RawClient another(port_, from);
    EXPECT_TRUE(turned_away(another)) << from;
  }
  EXPECT_FALSE(idle[1]->closed_within(300ms));
  EXPECT_FALSE(idle[2]->closed_within(300ms));
  EXPECT_FALSE(newcomer.closed_within(300ms));

  // With room again, the newcomer's address takes its share of two and no more.
  idle.clear();
  std::this_thread::sleep_for(300ms);
  RawClient second(port_, "127.0.0.6");
  RawClient third(port_, "127.0.0.6");
  EXPECT_TRUE(turned_away(third));
  auto answer = second.ask(ask_me);
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->result_int(), 200);
  EXPECT_EQ(phone.request("GET", "/api/me", {{"x-pin", std::string(kOwnerPin)}}).status, 200);
}

// Clients that never take their answers hold every connection the table
// keeps, each with its answer under way: a phone still opens the app and
// signs in, on a connection one of them gives up.
TEST_F(FewConnections, ClientsThatDoNotTakeTheirAnswersGiveWayToAPhone) {
  std::vector<std::unique_ptr<Hoarder>> hoarders;
  for (const char* from : {"127.0.0.3", "127.0.0.3", "127.0.0.4", "127.0.0.4"}) {
    hoarders.push_back(std::make_unique<Hoarder>(port_, from, kOpenTheApp, 50));
  }
  // Time for the service to fill their windows and its own.
  std::this_thread::sleep_for(500ms);

  testing_support::HttpConnection phone(port_, 5s, "127.0.0.2");
  EXPECT_EQ(phone.request("GET", "/").status, 200);
  EXPECT_EQ(phone.request("GET", "/api/me", {{"x-pin", std::string(kOwnerPin)}}).status, 200);
}

class StrangersFillTheTable : public LanServer {
 protected:
  ServerOptions options() const override {
    ServerOptions options;
    options.connections = ConnectionLimits{.total = 12, .per_address = 12};
    return options;
  }

  // `targets` at once from `from`, each on a connection of its own, as a
  // browser opens them: every connection is made first. How many were
  // answered 200; the others were closed unanswered. The connections stay
  // open, as a browser keeps them.
  int answered_at_once(const char* from, const std::vector<std::string>& targets, const std::string& headers) {
    const std::size_t first = kept_.size();
    for (std::size_t i = 0; i < targets.size(); ++i) kept_.push_back(std::make_unique<RawClient>(port_, from));
    std::this_thread::sleep_for(100ms);
    int answered = 0;
    for (std::size_t i = 0; i < targets.size(); ++i) {
      RawClient& client = *kept_[first + i];
      try {
        client.send(fmt::format("GET {} HTTP/1.1\r\nHost: 127.0.0.1\r\n{}\r\n", targets[i], headers));
      } catch (const boost::system::system_error&) {
        continue;  // reset before it could send
      }
      const auto res = client.answer();
      if (res && res->result_int() == 200) ++answered;
    }
    return answered;
  }

  std::vector<std::unique_ptr<RawClient>> kept_;
};

// Strangers hold one idle connection each from more addresses than the
// service keeps. The waiter app starts on a phone that signed in before,
// its three first calls at once on connections of their own, and a new
// phone opens the counter's admission link, then its manifest, icon and a
// font at once: every request is answered. A device the counter does not
// know gets its first connection alone.
TEST_F(StrangersFillTheTable, ABrowsersConnectionsFromAKnownAddressAreAllAnswered) {
  std::string key;
  {
    testing_support::HttpConnection phone(port_, 5s, "127.0.0.2");
    const auto res = phone.request("GET", "/api/me", {{"x-pin", std::string(kCaptainPin)}});
    ASSERT_EQ(res.status, 200);
    key = res.header("set-cookie").substr(0, res.header("set-cookie").find(';'));
  }
  const auto code = network_.admit_devices();
  ASSERT_TRUE(code);
  std::this_thread::sleep_for(100ms);
  std::vector<std::unique_ptr<RawClient>> strangers;
  for (int i = 1; i <= 14; ++i) strangers.push_back(std::make_unique<RawClient>(port_, fmt::format("127.0.1.{}", i)));
  std::this_thread::sleep_for(200ms);

  EXPECT_EQ(answered_at_once("127.0.0.2", {"/api/bootstrap", "/api/tables", "/api/me"},
                             fmt::format("X-Pin: {}\r\nCookie: {}\r\n", kCaptainPin, key)),
            3);

  RawClient page(port_, "127.0.0.9");
  const auto opened = page.ask(fmt::format("GET /?admit={} HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", code->code));
  ASSERT_TRUE(opened);
  ASSERT_EQ(opened->result_int(), 200);
  const std::string admitted{(*opened)[http::field::set_cookie]};
  EXPECT_EQ(answered_at_once("127.0.0.9", {"/manifest.webmanifest", "/icon-180.png", "/fonts/400.woff2"},
                             fmt::format("Cookie: {}\r\n", admitted.substr(0, admitted.find(';')))),
            3);

  EXPECT_EQ(answered_at_once("127.0.0.10", {"/", "/fonts/400.woff2", "/icon-180.png"}, ""), 1);
}

class SlowTransfers : public LanServer {
 protected:
  ServerOptions options() const override {
    ServerOptions options;
    options.slow_transfer_grace = 500ms;
    options.slowest_transfer_rate = 1024 * 1024;
    return options;
  }
};

// A client that does not take its answers at a phone's pace loses its
// connection within moments of the grace, however many requests it sent
// ahead: the service does not read them while an answer waits.
TEST_F(SlowTransfers, AnAnswerNotTakenInTimeEndsTheConnection) {
  Hoarder hoarder(port_, "127.0.0.3", kOpenTheApp, 50);
  std::this_thread::sleep_for(2s);
  const auto [ended, answers] = hoarder.read_to_end(3000ms);
  EXPECT_TRUE(ended);
  EXPECT_LT(answers, 50);
}

// A body that comes slower than a phone sends one ends its connection once
// the grace is over; one sent at a phone's pace after a pause within the
// grace is served.
TEST_F(SlowTransfers, ABodyThatTricklesInEndsTheConnection) {
  RawClient trickle(port_);
  const auto started = std::chrono::steady_clock::now();
  trickle.send(ticket_move(100));
  bool ended = false;
  const std::string body = ticket_state(100);
  for (std::size_t sent = 0; sent < body.size() && std::chrono::steady_clock::now() - started < 3s; ++sent) {
    if (trickle.closed_within(100ms)) {
      ended = true;
      break;
    }
    const ssize_t n = ::send(trickle.native_handle(), body.data() + sent, 1, MSG_NOSIGNAL);
    if (n < 0) {
      ended = true;
      break;
    }
  }
  EXPECT_TRUE(ended);
  EXPECT_LT(std::chrono::steady_clock::now() - started, 2s);

  RawClient phone(port_);
  phone.send(ticket_move(100));
  std::this_thread::sleep_for(300ms);
  auto res = phone.ask(ticket_state(100));
  ASSERT_TRUE(res);
  EXPECT_EQ(res->body(), "Ticket 1 was not found.");
}

class SlowClients : public LanServer {
 protected:
  ServerOptions options() const override {
    ServerOptions options;
    options.request_timeout = 300ms;
    return options;
  }
};

// Reads until the server closes the connection; the bytes it sent first.
std::string read_until_closed(asio::ip::tcp::socket& socket) {
  std::string received;
  boost::system::error_code ec;
  asio::read(socket, asio::dynamic_buffer(received), ec);
  return received;
}

TEST_F(SlowClients, AStalledRequestIsClosedAndBlocksNoOne) {
  asio::io_context ioc;
  const asio::ip::tcp::endpoint server(asio::ip::make_address("127.0.0.1"), port_);
  asio::ip::tcp::socket stalled_header(ioc);
  stalled_header.connect(server);
  asio::write(stalled_header, asio::buffer(std::string("GET /api/me HTTP/1.1\r\nHost: 127.0.0.1\r\n")));
  asio::ip::tcp::socket stalled_body(ioc);
  stalled_body.connect(server);
  asio::write(stalled_body,
              asio::buffer(std::string("POST /api/order HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Pin: 5511\r\n"
                                       "Content-Type: application/json\r\nContent-Length: 100\r\n\r\n{")));

  // Others are served meanwhile.
  EXPECT_EQ(get("/api/me", kOwnerPin).status, 200);

  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(read_until_closed(stalled_header), "");
  EXPECT_EQ(read_until_closed(stalled_body), "");
  const auto waited = std::chrono::steady_clock::now() - started;
  EXPECT_LT(waited, 5s);
  EXPECT_EQ(number("SELECT COUNT(*) FROM orders"), 0);
}

TEST_F(SlowClients, AnIdleKeptAliveConnectionIsClosedToo) {
  testing_support::HttpConnection phone(port_);
  EXPECT_EQ(phone.request("GET", "/manifest.webmanifest").status, 200);
  std::this_thread::sleep_for(700ms);
  // The server has closed it; the client notices on its next request.
  EXPECT_THROW(phone.request("GET", "/manifest.webmanifest"), std::runtime_error);
}

class IdleConnections : public LanServer {
 protected:
  ServerOptions options() const override {
    ServerOptions options;
    options.request_timeout = 300ms;
    // Far longer than any wait below, so that a loaded machine's delays
    // are not taken for its end.
    options.signed_in_idle_timeout = 30s;
    return options;
  }
};

// A phone's connection that signed in waits through a pause in which a
// stranger's is closed, and is answered on it; the header it then begins
// still comes whole within the request's time-out.
TEST_F(IdleConnections, ASignedInConnectionOutlastsAStrangersPause) {
  RawClient phone(port_, "127.0.0.2");
  const std::string ask_me = fmt::format("GET /api/me HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Pin: {}\r\n\r\n", kOwnerPin);
  auto signed_in = phone.ask(ask_me);
  ASSERT_TRUE(signed_in);
  ASSERT_EQ(signed_in->result_int(), 200);
  RawClient stranger(port_, "127.0.0.3");
  auto opened = stranger.ask("GET /fonts/400.woff2 HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
  ASSERT_TRUE(opened);

  EXPECT_TRUE(stranger.closed_within(3000ms));
  EXPECT_FALSE(phone.closed_within(500ms));
  auto again = phone.ask(ask_me);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->result_int(), 200);

  phone.send("GET /api/me HTTP/1.1\r\n");
  EXPECT_TRUE(phone.closed_within(3000ms));
}

// A sign-in the counter ends keeps no phone's place nor its long wait: a
// connection that signed in with a key given up is closed at once while it
// waits on its phone, and one the counter's change reached no other way is
// a stranger's from its next request, closed after a stranger's pause.
// Another member's phone keeps its connection.
TEST_F(IdleConnections, AConnectionWhoseSignInTheCounterEndedWaitsNoLonger) {
  const std::string captain_key = phone_key(kCaptainPin);
  const std::string owner_key = phone_key(kOwnerPin);
  const std::int64_t cook = add_user("Meena", "captain", "7373");
  const auto open = [&](const char* from, const std::string& headers) {
    auto client = std::make_unique<RawClient>(port_, from);
    auto res = client->ask(fmt::format("GET /api/me HTTP/1.1\r\nHost: 127.0.0.1\r\n{}\r\n", headers));
    EXPECT_TRUE(res && res->result_int() == 200);
    return client;
  };
  auto captain = open("127.0.0.2", fmt::format("X-Pin: {}\r\nCookie: {}\r\n", kCaptainPin, captain_key));
  auto owner = open("127.0.0.3", fmt::format("X-Pin: {}\r\nCookie: {}\r\n", kOwnerPin, owner_key));
  // Signed in with her PIN alone; her key leaves memory before the counter
  // ends her sign-in, so only her connection's next request can tell.
  auto cook_phone = open("127.0.0.4", "X-Pin: 7373\r\n");
  {
    auto db = state_->lock();
    ASSERT_TRUE(db::execute(*db, "DELETE FROM device_keys WHERE user_id = ?1", cook));
    devices_.follow_database(*db);
    ASSERT_TRUE(db::execute(*db, "UPDATE users SET active = 0 WHERE id IN (?1, ?2)", captain_id_, cook));
    network_.keys_changed(*db);
  }
  EXPECT_TRUE(captain->closed_within(3000ms));
  EXPECT_FALSE(cook_phone->closed_within(500ms));
  auto font = cook_phone->ask("GET /fonts/400.woff2 HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
  ASSERT_TRUE(font);
  EXPECT_EQ(font->result_int(), 200);
  EXPECT_TRUE(cook_phone->closed_within(3000ms));
  EXPECT_FALSE(owner->closed_within(500ms));
  auto again = owner->ask(
      fmt::format("GET /api/me HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Pin: {}\r\nCookie: {}\r\n\r\n", kOwnerPin, owner_key));
  ASSERT_TRUE(again);
  EXPECT_EQ(again->result_int(), 200);
}

class KeysGivenUp : public LanServer {
 protected:
  ServerOptions options() const override {
    ServerOptions options;
    // A stranger's pause far longer than the moment a connection whose key
    // was given up may take to end.
    options.request_timeout = 10s;
    options.signed_in_idle_timeout = 30s;
    return options;
  }
};

// A connection busy with a request when its staff member's key is given up
// is not among those the counter's change closes at once: it gets its answer
// and ends once the answer is written, not after a stranger's pause. The
// request waits for the database, which the change holds; had it not been
// taken yet, the change closes the connection unanswered, which ends it too.
TEST_F(KeysGivenUp, AConnectionBusyWhenItsKeyIsGivenUpEndsOnceAnswered) {
  const std::string key = phone_key(kCaptainPin);
  RawClient phone(port_, "127.0.0.2");
  const std::string manifest =
      fmt::format("GET /manifest.webmanifest HTTP/1.1\r\nHost: 127.0.0.1\r\nCookie: {}\r\n\r\n", key);
  auto signed_in = phone.ask(manifest);
  ASSERT_TRUE(signed_in);
  ASSERT_EQ(signed_in->result_int(), 200);
  {
    auto db = state_->lock();
    phone.send(manifest);
    std::this_thread::sleep_for(500ms);
    ASSERT_TRUE(db::execute(*db, "UPDATE users SET active = 0 WHERE id = ?1", captain_id_));
    network_.keys_changed(*db);
  }
  if (auto answer = phone.answer()) {
    EXPECT_EQ(answer->result_int(), 200);
  } else {
    std::printf("[ note     ] the request was not taken before the key was given up\n");
  }
  EXPECT_TRUE(phone.closed_within(3000ms));
}

using RequestPool = LanServer;

// A staff member's requests take no more than their part of the threads
// that answer: while the database is held and each check of a PIN waits for
// it, one waiter's many requests keep half of the threads waiting, and
// another's phone is answered on a thread left free.
TEST_F(RequestPool, OneStaffMembersRequestsLeaveAThreadForAnothersPhone) {
  const std::string owner_key = phone_key(kOwnerPin);
  const std::string captain_key = phone_key(kCaptainPin);
  std::vector<std::unique_ptr<RawClient>> owner;
  {
    auto busy = state_->lock();
    for (int i = 0; i < 6; ++i) {
      owner.push_back(std::make_unique<RawClient>(port_, "127.0.0.2"));
      owner.back()->send(fmt::format("GET /api/me HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Pin: {}\r\nCookie: {}\r\n\r\n",
                                     kOwnerPin, owner_key));
    }
    std::this_thread::sleep_for(300ms);
    RawClient captain(port_, "127.0.0.3");
    // Read as far as it comes: with every thread held, nothing would.
    captain.send(fmt::format("GET /fonts/400.woff2 HTTP/1.1\r\nHost: 127.0.0.1\r\nCookie: {}\r\n\r\n", captain_key));
    std::string font;
    read_until_ended(captain.native_handle(), 2000ms, &font);
    EXPECT_TRUE(font.starts_with("HTTP/1.1 200")) << font.substr(0, 200);
  }
  for (auto& waiting : owner) {
    auto res = waiting->answer();
    ASSERT_TRUE(res);
    EXPECT_EQ(res->result_int(), 200);
  }
}

// The service reports only through the status text: the port actually bound
// when running, a sentence when another program holds the port, nothing once
// stopped; asked for another port it leaves the old one.
TEST(ServiceTask, ReportsThroughItsStatusTextAndMovesWhenAsked) {
  testing_support::TempDir dir;
  Network network;
  auto app = host::make_app("com.lumvaro.lan-task-test");
  app.manage(std::make_shared<core::AppState>(testing_support::open_migrated_db(dir / "lumvaro.db")));
  asio::io_context local;
  auto refuses = [&](std::uint16_t port) {
    asio::ip::tcp::socket socket(local);
    boost::system::error_code ec;
    socket.connect({asio::ip::address_v4::loopback(), port}, ec);
    return ec == asio::error::connection_refused;
  };

  // Another program listens on a port first.
  asio::ip::tcp::acceptor other(local, {asio::ip::address_v4::any(), 0});
  const std::uint16_t taken = other.local_endpoint().port();
  serve_lan(app, network, taken);
  EXPECT_EQ(network.status(),
            LanStatus(LanFailed{
                fmt::format("Port {} is used by another program. Choose another port in Settings → Waiter app.", taken),
                taken}));

  serve_lan(app, network, 0);
  const LanStatus running = network.status();
  ASSERT_TRUE(std::holds_alternative<LanRunning>(running));
  const std::uint16_t first = std::get<LanRunning>(running).port;
  EXPECT_EQ(testing_support::http_request(first, "GET", "/manifest.webmanifest").status, 200);
  serve_lan(app, network, 0);  // asked again for what it serves: it stays
  EXPECT_EQ(network.status(), running);
  EXPECT_EQ(testing_support::http_request(first, "GET", "/manifest.webmanifest").status, 200);

  other.close();
  serve_lan(app, network, taken);
  EXPECT_EQ(network.status(), LanStatus(LanRunning{taken}));
  EXPECT_EQ(testing_support::http_request(taken, "GET", "/manifest.webmanifest").status, 200);
  EXPECT_TRUE(refuses(first));

  serve_lan(app, network, std::nullopt);
  EXPECT_EQ(network.status(), LanStatus(LanOff{}));
  EXPECT_TRUE(refuses(taken));
  app.runtime().stop();
}

}  // namespace
}  // namespace lan
