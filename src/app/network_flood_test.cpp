// The real program against one device on the restaurant network that does
// all it can to clog the waiter app's service: idle connections by the
// thousand, big bodies by the thousand, answers never taken, bodies that
// trickle in. The counter, and the phones of the staff at work, must go on
// being served.

#include <gtest/gtest.h>

#include <fmt/format.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/time.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>

#include <algorithm>
#include <array>
#include <cerrno>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/db.h"
#include "core/pin.h"
#include "core/settings.h"
#include "headless_app.h"
#include "migrated_db.h"
#include "temp_dir.h"
#include "loopback_client.h"

namespace {

using namespace std::chrono_literals;
namespace asio = boost::asio;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;
using testing_support::HttpConnection;

constexpr std::string_view kWaiterPin = "7391";
// Another waiter, and the kitchen display's staff member.
constexpr std::string_view kOtherWaiterPin = "2846";
constexpr std::string_view kKitchenPin = "5170";

// Raises this test's own limit of open files as far as it goes, since it
// holds the device's connections itself; false when that is still too few.
bool can_hold(std::size_t sockets) {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return false;
  if (limit.rlim_cur < limit.rlim_max) {
    limit.rlim_cur = limit.rlim_max;
    (void)::setrlimit(RLIMIT_NOFILE, &limit);
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return false;
  }
  return limit.rlim_cur >= sockets + 256;
}

// A line of a file of /proc/<pid>/ that starts with `name`, split at blanks.
std::vector<std::string> proc_line(pid_t pid, std::string_view file, std::string_view name) {
  std::ifstream in(fmt::format("/proc/{}/{}", pid, file));
  for (std::string line; std::getline(in, line);) {
    if (!line.starts_with(name)) continue;
    std::istringstream words(line.substr(name.size()));
    std::vector<std::string> out;
    for (std::string word; words >> word;) out.push_back(word);
    return out;
  }
  return {};
}

// Resident memory of the program now ("VmRSS") or at its peak ("VmHWM"), in MB.
double memory_mb(pid_t pid, std::string_view figure) {
  const auto words = proc_line(pid, "status", fmt::format("{}:", figure));
  return words.empty() ? 0.0 : std::stod(words.front()) / 1024.0;
}

double ms_since(Clock::time_point since) {
  return std::chrono::duration<double, std::milli>(Clock::now() - since).count();
}

// What a phone's browser keeps of the waiter app: the cookies it was given,
// sent back with every request as browsers do.
class Browser {
 public:
  // `headers` with the cookies kept.
  testing_support::HttpHeaders with(testing_support::HttpHeaders headers) const {
    std::string cookie;
    for (const auto& [name, value] : cookies_)
      cookie += fmt::format("{}{}={}", cookie.empty() ? "" : "; ", name, value);
    if (!cookie.empty()) headers.emplace_back("cookie", cookie);
    return headers;
  }
  // Keeps the cookie an answer gives.
  void keep(const testing_support::HttpResponse& answer) {
    const std::string given = answer.header("set-cookie");
    const auto equals = given.find('=');
    if (equals == std::string::npos) return;
    cookies_[given.substr(0, equals)] = given.substr(equals + 1, given.find(';') - equals - 1);
  }
  bool has(const std::string& name) const { return cookies_.contains(name); }
  std::string value(const std::string& name) const { return has(name) ? cookies_.at(name) : std::string(); }

 private:
  std::map<std::string, std::string> cookies_;
};

// A restaurant running the real program, with the waiter app on a port of
// the system's choosing and a waiter whose PIN is kWaiterPin.
class Restaurant {
 public:
  // `open_files`: the soft and hard limit the program starts with.
  void start(std::optional<std::pair<std::uint64_t, std::uint64_t>> open_files = std::nullopt) {
    {
      auto conn = testing_support::open_migrated_db(data_ / "lumvaro.db");
      ASSERT_TRUE(core::put_setting(conn, "lan_port", "0"));
      ASSERT_TRUE(db::execute(conn, "INSERT INTO users (name, pin_hash, role) VALUES ('Meera', ?1, 'captain')",
                              core::hash_pin(kWaiterPin)));
      ASSERT_TRUE(db::execute(conn, "INSERT INTO users (name, pin_hash, role) VALUES ('Sunil', ?1, 'captain')",
                              core::hash_pin(kOtherWaiterPin)));
      ASSERT_TRUE(db::execute(conn, "INSERT INTO users (name, pin_hash, role) VALUES ('Kitchen', ?1, 'cashier')",
                              core::hash_pin(kKitchenPin)));
      auto item = db::query_int64(conn, "SELECT id FROM items WHERE name = 'Paneer Tikka'");
      ASSERT_TRUE(item) << item.error();
      item_id_ = *item;
      auto table = db::query_int64(conn, "SELECT id FROM dining_tables ORDER BY id LIMIT 1");
      ASSERT_TRUE(table) << table.error();
      table_id_ = *table;
    }
    launch(open_files);
  }

  // Ends the program and starts it again on the same data, as the counter is
  // switched off and on; the waiter app comes back on another port.
  void restart() {
    program_.terminate();
    launch(std::nullopt);
  }
  // The same, with `sql` run on its data while it is off.
  void restart(std::string_view sql) {
    program_.terminate();
    {
      auto conn = db::Connection::open(data_ / "lumvaro.db");
      ASSERT_TRUE(conn) << conn.error();
      ASSERT_TRUE(conn->exec(sql));
    }
    launch(std::nullopt);
  }

  // How long a phone at `from` took to have its PIN let in on `target` when
  // it asks again every half second while it is refused, as a person at a
  // phone would; nothing when it was never let in within `patience`. With a
  // browser, the phone sends and keeps its cookies.
  std::optional<double> sign_in_ms(std::string_view from, std::string_view target, std::chrono::seconds patience,
                                   Browser* browser = nullptr) {
    const auto asked = Clock::now();
    while (Clock::now() - asked < patience) {
      try {
        HttpConnection phone(lan_port_, 10s, from);
        const testing_support::HttpHeaders headers{{"x-pin", std::string(kWaiterPin)}};
        const auto answer = phone.request("GET", target, browser ? browser->with(headers) : headers);
        if (browser) browser->keep(answer);
        if (answer.status == 200) return ms_since(asked);
      } catch (const std::exception&) {
        // Not answered in time: it asks again, as the page does.
      }
      std::this_thread::sleep_for(500ms);
    }
    return std::nullopt;
  }

  // The address of the waiter app with the admission code the counter shows
  // now, as its dialog draws it.
  std::string admission_target() {
    const auto admission = nlohmann::json::parse(program_.call("lan_admission").body);
    return "/?admit=" + admission["code"].get<std::string>();
  }

  // How long one counter command took to be answered, on a connection of its own.
  double counter_ms(std::string_view command) {
    const auto asked = Clock::now();
    try {
      HttpConnection counter(program_.port(), 10s);
      const auto res = counter.request("POST", fmt::format("/ipc/{}", command),
                                       testing_support::command_headers(program_.token()), "{}");
      EXPECT_EQ(res.status, 200) << command << ": " << res.body;
    } catch (const std::exception& e) {
      ADD_FAILURE() << command << ": " << e.what();
    }
    return ms_since(asked);
  }

  // How long a phone at `from` took to have its PIN let in, on `phone` or on
  // a new connection.
  double phone_ms(std::string_view from, HttpConnection* phone = nullptr) {
    const auto asked = Clock::now();
    try {
      std::optional<HttpConnection> fresh;
      if (!phone) phone = &fresh.emplace(lan_port_, 10s, from);
      EXPECT_EQ(phone->request("GET", "/api/me", {{"x-pin", std::string(kWaiterPin)}}).status, 200) << from;
    } catch (const std::exception& e) {
      ADD_FAILURE() << "the phone at " << from << ": " << e.what();
    }
    return ms_since(asked);
  }

  // How long a new phone at `from` took to open the waiter app and sign in
  // with `pin`, on one new connection; nothing when it could not. With
  // `admit`, it opens the address the counter's Waiter app dialog shows,
  // which carries that admission code.
  std::optional<double> open_app_ms(std::string_view from, std::string_view pin, const std::string& admit = {}) {
    const auto asked = Clock::now();
    try {
      HttpConnection phone(lan_port_, 10s, from);
      if (phone.request("GET", admit.empty() ? "/" : "/?admit=" + admit).status != 200) return std::nullopt;
      testing_support::HttpHeaders headers{{"x-pin", std::string(pin)}};
      if (!admit.empty()) headers.emplace_back("cookie", "lumvaro_admit=" + admit);
      if (phone.request("GET", "/api/me", headers).status != 200) return std::nullopt;
    } catch (const std::exception&) {
      return std::nullopt;
    }
    return ms_since(asked);
  }

  // The admission code the counter's Waiter app dialog shows now.
  std::string admission_code() {
    const auto answer = nlohmann::json::parse(program_.call("lan_admission").body, nullptr, false);
    EXPECT_TRUE(answer.is_object() && answer.contains("code")) << answer.dump();
    return answer.is_object() ? answer.value("code", "") : "";
  }

  // The answer to a phone at `from` that posts `body` with `pin` on a new
  // connection, and how long it took.
  std::pair<testing_support::HttpResponse, double> phone_post(std::string_view from, std::string_view pin,
                                                              std::string_view target, const nlohmann::json& body) {
    const auto asked = Clock::now();
    testing_support::HttpResponse res;
    try {
      HttpConnection phone(lan_port_, 10s, from);
      res = phone.request("POST", target, {{"x-pin", std::string(pin)}, {"content-type", "application/json"}},
                          body.dump());
    } catch (const std::exception& e) {
      res.body = e.what();
    }
    return {res, ms_since(asked)};
  }

  // How long a phone at `from` with `browser` took to sign in, save `order`
  // again with one more dish and send its KOT, each on a new connection, as
  // a phone that wakes does; nothing when a step failed or took over ten
  // seconds. `order` becomes the saved one.
  std::optional<double> phone_flow_ms(std::string_view from, Browser& browser, nlohmann::json& order) {
    const auto asked = Clock::now();
    try {
      const testing_support::HttpHeaders pin{{"x-pin", std::string(kWaiterPin)}};
      const testing_support::HttpHeaders post{{"x-pin", std::string(kWaiterPin)}, {"content-type", "application/json"}};
      HttpConnection phone(lan_port_, 10s, from);
      if (phone.request("GET", "/api/me", browser.with(pin)).status != 200) return std::nullopt;
      const auto saved = phone.request("POST", "/api/order", browser.with(post), one_more(order).dump());
      if (saved.status != 200) return std::nullopt;
      order = nlohmann::json::parse(saved.body);
      const auto kot = phone.request("POST", fmt::format("/api/order/{}/kot", order["id"].get<std::int64_t>()),
                                     browser.with(post), "{}");
      if (kot.status != 200) return std::nullopt;
    } catch (const std::exception&) {
      return std::nullopt;
    }
    return ms_since(asked);
  }

  // How long the kitchen display at `from` with `browser` took to have its
  // tickets, on a new connection; nothing when it failed.
  std::optional<double> kitchen_poll_ms(std::string_view from, Browser& browser) {
    const auto asked = Clock::now();
    try {
      HttpConnection screen(lan_port_, 10s, from);
      if (screen.request("GET", "/api/kds", browser.with({{"x-pin", std::string(kKitchenPin)}})).status != 200) {
        return std::nullopt;
      }
    } catch (const std::exception&) {
      return std::nullopt;
    }
    return ms_since(asked);
  }

  // Signs the kitchen display at `from` in, with its browser.
  bool sign_in_kitchen(std::string_view from, Browser& browser) {
    try {
      HttpConnection screen(lan_port_, 10s, from);
      const auto answer = screen.request("GET", "/api/kds", browser.with({{"x-pin", std::string(kKitchenPin)}}));
      browser.keep(answer);
      return answer.status == 200;
    } catch (const std::exception&) {
      return false;
    }
  }

  // A new order of one dish at the first table, as a phone sends it.
  nlohmann::json new_order() const {
    return {
        {"orderType", "dine_in"},
        {"tableId", table_id_},
        {"items", {{{"itemId", item_id_}, {"name", "Paneer Tikka"}, {"price", 26000}, {"taxRate", 5.0}, {"qty", 1}}}}};
  }
  // The order as the counter answered it, saved again with one more of its dish.
  static nlohmann::json one_more(const nlohmann::json& order) {
    nlohmann::json items = order["items"];
    items[0]["qty"] = items[0]["qty"].get<int>() + 1;
    return {{"id", order["id"]},
            {"orderType", order["orderType"]},
            {"tableId", order["tableId"]},
            {"items", items},
            {"revision", order["revision"]}};
  }

  pid_t pid() const { return program_.pid(); }
  std::uint16_t lan_port() const { return lan_port_; }

 private:
  void launch(std::optional<std::pair<std::uint64_t, std::uint64_t>> open_files) {
    const auto binary = testing_support::HeadlessProcess::binary_from_env();
    const std::map<std::string, std::string> env{{"HOME", home_.path().string()}};
    auto started =
        open_files ? program_.start_with_open_files(binary, data_.path(), open_files->first, open_files->second, env)
                   : program_.start(binary, data_.path(), env);
    ASSERT_TRUE(started) << started.error();
    const auto info = nlohmann::json::parse(program_.call("lan_info").body);
    ASSERT_EQ(info["running"], true) << info.dump();
    lan_port_ = info["port"].get<std::uint16_t>();
  }

  testing_support::TempDir data_;
  testing_support::TempDir home_;
  testing_support::HeadlessProcess program_;
  std::uint16_t lan_port_ = 0;
  std::int64_t item_id_ = 0;
  std::int64_t table_id_ = 0;
};

tcp::endpoint lan_endpoint(std::uint16_t port) { return {asio::ip::make_address_v4("127.0.0.1"), port}; }

// Every 127.x.y.z address is this machine: each stands for another device.
std::string device(int n) { return fmt::format("127.0.{}.{}", 1 + n / 250, 2 + n % 250); }

// Whether the program has ended the connection: seen without reading, from
// the end or the reset that comes after the answers.
bool ended(tcp::socket& socket) {
  pollfd p{socket.native_handle(), POLLRDHUP, 0};
  return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL)) != 0;
}

// The program may hold 1,024 files, as a desktop's default allows it. A
// device on the network opens 1,100 connections from 110 addresses and says
// nothing on them; the counter and a waiter's phone are still served.
TEST(CrowdedNetwork, IdleConnectionsByTheThousandLeaveTheCounterAndTheWaitersServed) {
  constexpr int kAddresses = 110;
  constexpr int kPerAddress = 10;
  if (!can_hold(kAddresses * kPerAddress)) GTEST_SKIP() << "this machine lets a test hold too few open files";
  Restaurant restaurant;
  ASSERT_NO_FATAL_FAILURE(restaurant.start(std::pair{1024, 1024}));
  HttpConnection phone(restaurant.lan_port(), 10s, "127.0.0.2");
  ASSERT_EQ(phone.request("GET", "/api/me", {{"x-pin", std::string(kWaiterPin)}}).status, 200);

  asio::io_context io;
  std::vector<tcp::socket> idle;
  for (int address = 0; address < kAddresses; ++address) {
    for (int i = 0; i < kPerAddress; ++i) {
      tcp::socket socket(io);
      ASSERT_FALSE(open_from(socket, device(address)));
      socket.connect(lan_endpoint(restaurant.lan_port()));
      idle.push_back(std::move(socket));
    }
  }
  // Time for the service to take them all.
  std::this_thread::sleep_for(1s);

  const double settings = restaurant.counter_ms("get_settings");
  const double backup = restaurant.counter_ms("backup_database");
  const double signed_in = restaurant.phone_ms("127.0.0.2", &phone);
  const double new_phone = restaurant.phone_ms("127.0.0.3");
  EXPECT_LT(settings, 1000);
  EXPECT_LT(backup, 1000);
  EXPECT_LT(signed_in, 2000);
  EXPECT_LT(new_phone, 2000);
  std::printf(
      "[ figures  ] get_settings %.0f ms, backup_database %.0f ms, signed-in phone %.0f ms, new phone %.0f ms\n",
      settings, backup, signed_in, new_phone);
  for (auto& socket : idle) close_with_reset(socket);
}

// Started with a soft limit below its hard one, the program takes the hard one.
TEST(CrowdedNetwork, TheProgramTakesAllTheOpenFilesTheSystemAllowsIt) {
  rlimit own{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &own), 0);
  if (own.rlim_max < 2048) GTEST_SKIP() << "this machine allows too few open files to raise";
  const std::uint64_t hard = std::min<std::uint64_t>(own.rlim_max, 4096);
  Restaurant restaurant;
  ASSERT_NO_FATAL_FAILURE(restaurant.start(std::pair{std::uint64_t{1024}, hard}));
  const auto limits = proc_line(restaurant.pid(), "limits", "Max open files");
  ASSERT_GE(limits.size(), 2u);
  EXPECT_EQ(limits[0], std::to_string(hard));
  EXPECT_EQ(limits[1], std::to_string(hard));
}

// One connection that sends a whole request and waits until the program
// answers it or closes the connection, as fast as the program takes it.
class Sender : public std::enable_shared_from_this<Sender> {
 public:
  struct Progress {
    int finished = 0;
    Clock::time_point last = Clock::now();
  };

  Sender(asio::io_context& io, const std::string& request, Progress& progress)
      : socket_(io), request_(request), progress_(progress) {}

  void start(const std::string& from, std::uint16_t port) {
    boost::system::error_code ec;
    if (open_from(socket_, from)) return finish();
    socket_.async_connect(lan_endpoint(port), [self = shared_from_this()](boost::system::error_code ec) {
      if (ec) return self->finish();
      self->write_more();
    });
  }

  void close() { close_with_reset(socket_); }

 private:
  void write_more() {
    if (sent_ == request_.size()) return read_answer();
    const std::size_t size = std::min<std::size_t>(64 * 1024, request_.size() - sent_);
    // The answer may come before the body is all sent: the program judged
    // the request by its header.
    if (sent_ == 0) read_answer();
    socket_.async_write_some(asio::buffer(request_.data() + sent_, size),
                             [self = shared_from_this()](boost::system::error_code ec, std::size_t n) {
                               if (ec) return self->finish();
                               self->sent_ += n;
                               self->progress_.last = Clock::now();
                               self->write_more();
                             });
  }

  void read_answer() {
    if (reading_) return;
    reading_ = true;
    socket_.async_read_some(asio::buffer(answer_),
                            [self = shared_from_this()](boost::system::error_code, std::size_t) { self->finish(); });
  }

  void finish() {
    if (finished_) return;
    finished_ = true;
    ++progress_.finished;
    progress_.last = Clock::now();
  }

  tcp::socket socket_;
  const std::string& request_;
  Progress& progress_;
  std::size_t sent_ = 0;
  bool reading_ = false;
  bool finished_ = false;
  std::array<char, 512> answer_{};
};

// Connections from many addresses that each send `request` and, once
// answered or closed, start over on a new connection, as fast as the program
// takes them: a device that keeps every connection it may have busy.
// Devices on the restaurant network, each with a connection of its own,
// working on a thread of their own from start() until the crowd goes; each
// connection then ends with a reset.
template <class Device>
class Crowd {
 public:
  Crowd() = default;
  Crowd(const Crowd&) = delete;
  Crowd& operator=(const Crowd&) = delete;
  ~Crowd() {
    io_.stop();
    if (thread_.joinable()) thread_.join();
    for (auto& device : devices_) close_with_reset(device->socket);
  }
  asio::io_context& io() { return io_; }
  // Sets the device going.
  void add(std::shared_ptr<Device> device) {
    devices_.push_back(std::move(device));
    devices_.back()->again();
  }
  void start() {
    thread_ = std::thread([this] { io_.run(); });
  }

 private:
  asio::io_context io_;
  std::vector<std::shared_ptr<Device>> devices_;
  std::thread thread_;
};

class Flood {
 public:
  Flood(std::uint16_t port, std::string request, int addresses, int per_address)
      : port_(port), request_(std::move(request)) {
    for (int address = 0; address < addresses; ++address) {
      for (int i = 0; i < per_address; ++i) crowd_.add(std::make_shared<Repeater>(*this, device(address)));
    }
    crowd_.start();
  }
  int rounds() const { return rounds_; }

 private:
  struct Repeater : std::enable_shared_from_this<Repeater> {
    Repeater(Flood& flood, std::string from) : flood(flood), from(std::move(from)), socket(flood.crowd_.io()) {}
    void again() {
      close_with_reset(socket);
      if (open_from(socket, from)) return;
      socket.async_connect(lan_endpoint(flood.port_), [self = shared_from_this()](boost::system::error_code ec) {
        if (ec) return self->retry();
        asio::async_write(self->socket, asio::buffer(self->flood.request_),
                          [self](boost::system::error_code, std::size_t) {});
        self->socket.async_read_some(asio::buffer(self->answer), [self](boost::system::error_code, std::size_t) {
          ++self->flood.rounds_;
          self->again();
        });
      });
    }
    // A refused connection tries again a moment later, as a browser would.
    void retry() {
      auto timer = std::make_shared<asio::steady_timer>(flood.crowd_.io(), 10ms);
      timer->async_wait([self = shared_from_this(), timer](boost::system::error_code) { self->again(); });
    }
    Flood& flood;
    std::string from;
    tcp::socket socket;
    std::array<char, 512> answer{};
  };

  std::uint16_t port_;
  std::string request_;
  std::atomic<int> rounds_ = 0;
  Crowd<Repeater> crowd_;
};

// Devices that each ask, again and again, for a PIN to be checked and hang
// up after `patience` when no answer has come: a turn to have a PIN checked
// that is given up before it comes. An answer that does come (a wrong PIN,
// or try again in a moment) is followed by the next question a moment later.
class TurnQuitters {
 public:
  TurnQuitters(std::uint16_t port, int addresses, std::chrono::milliseconds patience)
      : port_(port), patience_(patience) {
    for (int address = 0; address < addresses; ++address) crowd_.add(std::make_shared<Device>(*this, device(address)));
    crowd_.start();
  }
  int hang_ups() const { return hang_ups_; }
  int answers() const { return answers_; }

 private:
  struct Device : std::enable_shared_from_this<Device> {
    Device(TurnQuitters& quitters, std::string from)
        : quitters(quitters), from(std::move(from)), socket(quitters.crowd_.io()), timer(quitters.crowd_.io()) {}
    void again() {
      close_with_reset(socket);
      const int round = ++rounds;
      if (open_from(socket, from)) return;
      // Guesses that are nobody's PIN, nor the first owner PIN.
      request = fmt::format("GET /api/me HTTP/1.1\r\nHost: 127.0.0.1\r\nx-pin: {:04}\r\n\r\n", round % 1000);
      socket.async_connect(lan_endpoint(quitters.port_), [self = shared_from_this(),
                                                          round](boost::system::error_code ec) {
        if (round != self->rounds) return;
        if (ec) return self->pause();
        asio::async_write(self->socket, asio::buffer(self->request), [](boost::system::error_code, std::size_t) {});
        self->timer.expires_after(self->quitters.patience_);
        self->timer.async_wait([self, round](boost::system::error_code ec) {
          if (ec || round != self->rounds) return;
          ++self->quitters.hang_ups_;
          self->again();
        });
        self->socket.async_read_some(asio::buffer(self->answer), [self, round](boost::system::error_code, std::size_t) {
          if (round != self->rounds) return;
          ++self->quitters.answers_;
          self->timer.cancel();
          self->pause();
        });
      });
    }
    void pause() {
      const int round = ++rounds;
      close_with_reset(socket);
      timer.expires_after(20ms);
      timer.async_wait([self = shared_from_this(), round](boost::system::error_code ec) {
        if (!ec && round == self->rounds) self->again();
      });
    }
    TurnQuitters& quitters;
    std::string from;
    tcp::socket socket;
    asio::steady_timer timer;
    std::string request;
    int rounds = 0;
    std::array<char, 512> answer{};
  };

  std::uint16_t port_;
  std::chrono::milliseconds patience_;
  std::atomic<int> hang_ups_ = 0;
  std::atomic<int> answers_ = 0;
  Crowd<Device> crowd_;
};

// Someone guesses PINs at four devices until every device without a key is
// locked out, then at eight more keeps asking for a PIN to be checked and
// hangs up whenever no answer comes in time. A new waiter's phone that opens
// the address the counter shows, and the kitchen display that had signed in
// before the counter was switched off and on, are still let in within
// seconds, asking again every half second while they are refused.
TEST(CrowdedNetwork, DevicesThatGiveUpTheirTurnsKeepNoPhoneOut) {
  struct Case {
    const char* what;
    const char* target;
    bool signed_in_before_a_restart;
  };
  const Case cases[] = {
      {"a new waiter's phone by the admission code", "/api/me", false},
      {"the kitchen display after the counter was restarted", "/api/kds", true},
  };
  constexpr std::string_view kPhone = "127.0.0.20";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Restaurant restaurant;
    ASSERT_NO_FATAL_FAILURE(restaurant.start());
    Browser browser;
    if (c.signed_in_before_a_restart) {
      ASSERT_TRUE(restaurant.sign_in_ms(kPhone, c.target, 2s, &browser));
      ASSERT_TRUE(browser.has("lumvaro_device"));
      ASSERT_NO_FATAL_FAILURE(restaurant.restart());
    } else {
      HttpConnection phone(restaurant.lan_port(), 10s, kPhone);
      const auto page = phone.request("GET", restaurant.admission_target());
      ASSERT_EQ(page.status, 200);
      browser.keep(page);
      ASSERT_TRUE(browser.has("lumvaro_admit"));
    }
    for (int address = 2; address <= 5; ++address) {
      HttpConnection guesser(restaurant.lan_port(), 10s, fmt::format("127.0.0.{}", address));
      for (int i = 0; i < 5; ++i) ASSERT_EQ(guesser.request("GET", "/api/me", {{"x-pin", "0000"}}).status, 401);
    }
    TurnQuitters quitters(restaurant.lan_port(), 8, 400ms);
    // Time for them to take every turn there is.
    std::this_thread::sleep_for(1s);
    const auto waited = restaurant.sign_in_ms(kPhone, c.target, 20s, &browser);
    EXPECT_TRUE(waited) << "not let in within 20 s";
    EXPECT_LT(waited.value_or(1e9), 5000);
    std::printf("[ figures  ] %s: let in after %.0f ms; %d turns given up, %d answers to the devices giving up\n",
                c.what, waited.value_or(-1), quitters.hang_ups(), quitters.answers());
  }
}

// The program may hold 8,192 files, and so the most connections the waiter
// app keeps: 2,048, 64 from any one address. A device on the network takes
// them all from 33 addresses, each asking to move a ticket with ten bytes it
// never sends, and asks again whenever it is answered. A waiter who signed
// in and a new waiter at another phone are both let in within two seconds.
TEST(CrowdedNetwork, RequestsThatWaitForTheirBodiesLeaveRoomForTheWaiters) {
  constexpr int kAddresses = 33;
  constexpr int kPerAddress = 64;
  if (!can_hold(kAddresses * kPerAddress + 64)) GTEST_SKIP() << "this machine lets a test hold too few open files";
  Restaurant restaurant;
  ASSERT_NO_FATAL_FAILURE(restaurant.start(std::pair{8192, 8192}));
  ASSERT_LT(restaurant.phone_ms("127.0.0.2"), 2000);  // this waiter signs in before the flood
  const double before = memory_mb(restaurant.pid(), "VmRSS");

  const std::string request =
      "POST /api/kds/1 HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\nContent-Length: 10\r\n\r\n";
  double signed_in = 0;
  double new_phone = 0;
  int rounds = 0;
  {
    Flood flood(restaurant.lan_port(), request, kAddresses, kPerAddress);
    // Time for the flood to take every connection.
    std::this_thread::sleep_for(3s);
    signed_in = restaurant.phone_ms("127.0.0.2");
    new_phone = restaurant.phone_ms("127.0.0.3");
    rounds = flood.rounds();
  }
  const double peak = memory_mb(restaurant.pid(), "VmHWM");
  EXPECT_LT(signed_in, 2000);
  EXPECT_LT(new_phone, 2000);
  EXPECT_LT(peak - before, 64) << "from " << before << " MB to " << peak << " MB";
  std::printf(
      "[ figures  ] %d rounds of the flood; signed-in waiter %.0f ms, new waiter %.0f ms; memory %.0f MB -> peak %.0f "
      "MB\n",
      rounds, signed_in, new_phone, before, peak);
}

// One connection that never ends a line the program must hold whole to read
// on: a chunk's size line, or a trailer after the last chunk. With no PIN the
// program reads none of it; with a right one, no more than its read buffer.
TEST(CrowdedNetwork, AChunkLineOrTrailerThatNeverEndsIsNotHeldInMemory) {
  struct Case {
    const char* what;
    bool right_pin;
    std::string body_start;  // sent once after the header
    char filler;             // then sent for as long as the program reads
  };
  const Case cases[] = {
      {"a chunk size line, no PIN", false, "1", '0'},
      {"a chunk size line, a right PIN", true, "1", '0'},
      {"a trailer, no PIN", false, "0\r\nX-Trailer: ", 'a'},
      {"a trailer, a right PIN", true, "0\r\nX-Trailer: ", 'a'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Restaurant restaurant;
    ASSERT_NO_FATAL_FAILURE(restaurant.start());
    const double before = memory_mb(restaurant.pid(), "VmRSS");
    asio::io_context io;
    tcp::socket socket(io);
    ASSERT_FALSE(open_from(socket, "127.0.0.5"));
    socket.connect(lan_endpoint(restaurant.lan_port()));
    const std::string head = fmt::format(
        "POST /api/order HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n{}Transfer-Encoding: "
        "chunked\r\n\r\n{}",
        c.right_pin ? fmt::format("x-pin: {}\r\n", kWaiterPin) : "", c.body_start);
    // Sent with the system's own calls, each given up after a moment, so
    // that a program that stops reading does not hold the test.
    const timeval patience{0, 200'000};
    ::setsockopt(socket.native_handle(), SOL_SOCKET, SO_SNDTIMEO, &patience, sizeof patience);
    const auto send = [&](std::string_view bytes) {
      const ssize_t n = ::send(socket.native_handle(), bytes.data(), bytes.size(), MSG_NOSIGNAL);
      return n >= 0 || errno == EAGAIN || errno == EINTR ? std::max<ssize_t>(n, 0) : -1;
    };
    ASSERT_EQ(send(head), static_cast<ssize_t>(head.size()));
    const std::string filler(64 * 1024, c.filler);
    std::size_t sent = 0;
    const auto started = Clock::now();
    while (Clock::now() - started < 3s) {
      const ssize_t n = send(filler);
      if (n < 0) break;
      sent += static_cast<std::size_t>(n);
    }
    const double seconds = ms_since(started) / 1000;
    const double peak = memory_mb(restaurant.pid(), "VmHWM");
    close_with_reset(socket);
    const double counter = restaurant.counter_ms("get_settings");
    EXPECT_LT(peak - before, 64) << "from " << before << " MB to " << peak << " MB";
    EXPECT_LT(counter, 1000);
    std::printf("[ figures  ] %s: %.0f MB taken in %.1f s, memory %.0f MB -> peak %.0f MB\n", c.what,
                static_cast<double>(sent) / 1e6, seconds, before, peak);
  }
}

// A JSON body of exactly `bytes`: an order the PIN check refuses, or when
// `well_formed` is false, one whose items the program would take long to read.
std::string order_body(std::size_t bytes, bool well_formed) {
  if (well_formed) {
    const std::string head = R"({"orderType":"takeaway","items":[],"note":")";
    return head + std::string(bytes - head.size() - 2, 'x') + "\"}";
  }
  const std::string head = R"({"orderType": "dine_in", "items": [0)";
  std::string body = head;
  while (body.size() + 3 + 2 <= bytes) body += ", 0";
  body += "]}";
  return body + std::string(bytes - body.size(), ' ');
}

// A ticket's new state of exactly `bytes`, which the kitchen does not know.
std::string status_body(std::size_t bytes) {
  const std::string head = R"({"status":")";
  return head + std::string(bytes - head.size() - 2, 'x') + "\"}";
}

// Requests with big bodies, each on its connection waiting for its answer:
// the program reads no body before a right PIN, and the bodies it reads
// share one budget, so its memory stays put, and the counter is answered at
// once afterwards.
TEST(CrowdedNetwork, BigBodiesByTheThousandAreNotHeldInMemory) {
  struct Case {
    const char* what;
    const char* target;
    std::string pin;  // empty: none
    int connections;
    int addresses;
    std::string body;
    bool chunked;
    bool after_guessing;          // twenty wrong PINs came first: every device without a key is locked out
    std::chrono::seconds settle;  // the longest the device waits for its answers
  };
  constexpr std::size_t kMiB = 1024 * 1024;
  const Case cases[] = {
      {"2 MB orders from one address", "/api/order", "", 1500, 1, order_body(2'000'000, true), false, false, 20s},
      {"2 MB chunked orders from one address", "/api/order", "", 300, 1, order_body(2'000'000, true), true, false, 20s},
      // As many connections as the program keeps, each with a body at the
      // limit: 2 GiB, were they read.
      {"1 MiB orders without a PIN on 2,048 connections", "/api/order", "", 2048, 32, order_body(kMiB, true), false,
       false, 20s},
      {"1 MiB ticket states with a right PIN on 2,048 connections", "/api/kds/1", std::string(kWaiterPin), 2048, 32,
       status_body(kMiB), false, false, 20s},
      // With a wrong PIN each, once devices without a key are locked out: all
      // are refused, and the program reads the body of none of them.
      {"1 MiB orders from 400 addresses, locked out", "/api/order", "0000", 400, 400, order_body(kMiB, false), false,
       true, 5s},
  };
  if (!can_hold(2048 + 64)) GTEST_SKIP() << "this machine lets a test hold too few open files";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Restaurant restaurant;
    ASSERT_NO_FATAL_FAILURE(restaurant.start());
    if (c.after_guessing) {
      for (int address = 2; address <= 5; ++address) {
        HttpConnection guesser(restaurant.lan_port(), 10s, fmt::format("127.0.0.{}", address));
        for (int i = 0; i < 5; ++i) ASSERT_EQ(guesser.request("GET", "/api/me", {{"x-pin", "0000"}}).status, 401);
      }
    }
    const double before = memory_mb(restaurant.pid(), "VmRSS");

    std::string request =
        fmt::format("POST {} HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n", c.target);
    if (!c.pin.empty()) request += fmt::format("x-pin: {}\r\n", c.pin);
    request += c.chunked
                   ? fmt::format("Transfer-Encoding: chunked\r\n\r\n{:x}\r\n{}\r\n0\r\n\r\n", c.body.size(), c.body)
                   : fmt::format("Content-Length: {}\r\n\r\n{}", c.body.size(), c.body);
    asio::io_context io;
    Sender::Progress progress;
    std::vector<std::shared_ptr<Sender>> senders;
    for (int i = 0; i < c.connections; ++i) {
      senders.push_back(std::make_shared<Sender>(io, request, progress));
      senders.back()->start(device(i % c.addresses), restaurant.lan_port());
    }
    const auto started = Clock::now();
    while (progress.finished < c.connections && Clock::now() - started < c.settle) io.run_for(100ms);
    const int finished = progress.finished;
    const double seconds = ms_since(started) / 1000;
    const double peak = memory_mb(restaurant.pid(), "VmHWM");
    const double counter = restaurant.counter_ms("get_settings");
    for (auto& sender : senders) sender->close();
    io.run_for(100ms);

    EXPECT_LT(peak - before, 64) << "from " << before << " MB to " << peak << " MB";
    EXPECT_LT(counter, 1000);
    std::printf(
        "[ figures  ] %s: %d of %d answered or closed within %.1f s, memory %.0f MB -> peak %.0f MB, "
        "counter %.0f ms\n",
        c.what, finished, c.connections, seconds, before, peak, counter);
  }
}

// Connections from many addresses that each send `requests` at once, with a
// receive window of 1 KiB, and never read a byte of the answers; whichever
// the program ends is opened again at once, as a device that means to hold
// every connection would.
class Hoarders {
 public:
  Hoarders(std::uint16_t port, std::string requests, int addresses, int per_address)
      : port_(port), requests_(std::move(requests)), watch_(io_) {
    for (int address = 0; address < addresses; ++address) {
      for (int i = 0; i < per_address; ++i) hoards_.push_back(std::make_unique<Hoard>(io_, device(address)));
    }
    for (auto& hoard : hoards_) open(*hoard);
    watch();
    thread_ = std::thread([this] { io_.run(); });
  }
  ~Hoarders() {
    io_.stop();
    thread_.join();
    for (auto& hoard : hoards_) close_with_reset(hoard->socket);
  }
  int reopened() const { return reopened_; }

 private:
  struct Hoard {
    Hoard(asio::io_context& io, std::string from) : from(std::move(from)), socket(io) {}
    std::string from;
    tcp::socket socket;
    bool sent = false;
  };

  void open(Hoard& hoard) {
    close_with_reset(hoard.socket);
    hoard.sent = false;
    if (open_from(hoard.socket, hoard.from)) return;
    hoard.socket.set_option(asio::socket_base::receive_buffer_size(1024));
    hoard.socket.async_connect(lan_endpoint(port_), [this, &hoard](boost::system::error_code ec) {
      if (ec) {
        auto timer = std::make_shared<asio::steady_timer>(io_, 10ms);
        return timer->async_wait([this, &hoard, timer](boost::system::error_code) { open(hoard); });
      }
      asio::async_write(hoard.socket, asio::buffer(requests_),
                        [&hoard](boost::system::error_code, std::size_t) { hoard.sent = true; });
    });
  }

  // Opens again every connection the program has ended.
  void watch() {
    watch_.expires_after(50ms);
    watch_.async_wait([this](boost::system::error_code ec) {
      if (ec) return;
      for (auto& hoard : hoards_) {
        if (!hoard->sent || !ended(hoard->socket)) continue;
        ++reopened_;
        open(*hoard);
      }
      watch();
    });
  }

  asio::io_context io_;
  std::uint16_t port_;
  std::string requests_;
  asio::steady_timer watch_;
  std::vector<std::unique_ptr<Hoard>> hoards_;
  std::atomic<int> reopened_ = 0;
  std::thread thread_;
};

// A device takes every connection the waiter app keeps (2,048 of them, 64
// from each of 32 addresses) and on each sends 200 requests at once and
// never reads an answer: to open the app, or to ask who signed in with a
// waiter's PIN. New phones open the app and sign in all the same, each in a
// few seconds at most. So many PIN checks of devices without a key under way
// at once leave another such check waiting for their answers, whatever their
// PINs, so during the second the new phones come as the counter tells them
// to then: by the address its Waiter app dialog shows.
TEST(CrowdedNetwork, AnswersNeverTakenLeaveRoomForANewPhone) {
  constexpr int kAddresses = 32;
  constexpr int kPerAddress = 64;
  constexpr int kAhead = 200;
  constexpr int kPhones = 6;
  if (!can_hold(kAddresses * kPerAddress + 64)) GTEST_SKIP() << "this machine lets a test hold too few open files";
  struct Case {
    const char* what;
    std::string request;
    bool admitted;  // the new phones come by the admission code
  };
  const Case cases[] = {
      {"no PIN", "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", false},
      {"a waiter's PIN", fmt::format("GET /api/me HTTP/1.1\r\nHost: 127.0.0.1\r\nx-pin: {}\r\n\r\n", kWaiterPin), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Restaurant restaurant;
    ASSERT_NO_FATAL_FAILURE(restaurant.start(std::pair{8192, 8192}));
    std::string requests;
    for (int i = 0; i < kAhead; ++i) requests += c.request;
    int signed_in = 0;
    double slowest = 0;
    int reopened = 0;
    {
      Hoarders hoarders(restaurant.lan_port(), requests, kAddresses, kPerAddress);
      // Time for the device to take every connection and for the program
      // to be stuck writing on them.
      std::this_thread::sleep_for(3s);
      for (int phone = 0; phone < kPhones; ++phone) {
        const auto took = restaurant.open_app_ms(fmt::format("127.0.0.{}", 10 + phone), kOtherWaiterPin,
                                                 c.admitted ? restaurant.admission_code() : std::string());
        if (took) {
          ++signed_in;
          slowest = std::max(slowest, *took);
        }
        std::this_thread::sleep_for(500ms);
      }
      reopened = hoarders.reopened();
    }
    EXPECT_EQ(signed_in, kPhones);
    EXPECT_LT(slowest, 3000);
    std::printf("[ figures  ] %s: %d of %d new phones signed in, the slowest in %.0f ms; %d connections reopened\n",
                c.what, signed_in, kPhones, slowest, reopened);
  }
}

// Connections that announce a 1 MiB order and send a byte of it every two
// seconds, with one waiter's PIN, from `addresses` addresses; whichever the
// program ends is opened again at once.
class Tricklers {
 public:
  Tricklers(std::uint16_t port, std::string head, int addresses, int per_address)
      : port_(port), head_(std::move(head)) {
    for (int address = 0; address < addresses; ++address) {
      for (int i = 0; i < per_address; ++i) trickles_.push_back(Trickle{device(address), tcp::socket(io_)});
    }
    thread_ = std::thread([this] {
      for (auto& trickle : trickles_) open(trickle);
      while (!stop_) {
        std::this_thread::sleep_for(50ms);
        if (Clock::now() - last_byte_ < 2s) continue;
        last_byte_ = Clock::now();
        for (auto& trickle : trickles_) {
          if (ended(trickle.socket) ||
              ::send(trickle.socket.native_handle(), " ", 1, MSG_NOSIGNAL | MSG_DONTWAIT) < 0) {
            ++reopened_;
            open(trickle);
          }
        }
      }
    });
  }
  ~Tricklers() {
    stop_ = true;
    thread_.join();
    for (auto& trickle : trickles_) close_with_reset(trickle.socket);
  }
  int reopened() const { return reopened_; }

 private:
  struct Trickle {
    std::string from;
    tcp::socket socket;
  };

  void open(Trickle& trickle) {
    close_with_reset(trickle.socket);
    boost::system::error_code ec;
    if (open_from(trickle.socket, trickle.from)) return;
    trickle.socket.connect(lan_endpoint(port_), ec);
    if (!ec) ::send(trickle.socket.native_handle(), head_.data(), head_.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
  }

  asio::io_context io_;
  std::uint16_t port_;
  std::string head_;
  std::vector<Trickle> trickles_;
  Clock::time_point last_byte_ = Clock::now();
  std::atomic<bool> stop_ = false;
  std::atomic<int> reopened_ = 0;
  std::thread thread_;
};

// One waiter's PIN, from four addresses with four connections each, takes
// room for sixteen 1 MiB orders that trickle in a byte every two seconds.
// For a quarter of a minute another waiter saves their order again and the
// kitchen moves its ticket every two seconds: each is served, and at once.
TEST(CrowdedNetwork, OneWaitersSlowBodiesLeaveRoomForTheOthers) {
  Restaurant restaurant;
  ASSERT_NO_FATAL_FAILURE(restaurant.start());
  constexpr std::string_view kWaiter = "127.0.0.10";
  constexpr std::string_view kKitchen = "127.0.0.11";
  const auto [saved, _] = restaurant.phone_post(kWaiter, kOtherWaiterPin, "/api/order", restaurant.new_order());
  ASSERT_EQ(saved.status, 200) << saved.body;
  auto order = nlohmann::json::parse(saved.body);
  const auto [kot, __] = restaurant.phone_post(
      kWaiter, kOtherWaiterPin, fmt::format("/api/order/{}/kot", order["id"].get<std::int64_t>()), nlohmann::json{});
  ASSERT_EQ(kot.status, 200) << kot.body;
  const auto ticket = nlohmann::json::parse(kot.body)["id"].get<std::int64_t>();

  const std::string head = fmt::format(
      "POST /api/order HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\nx-pin: {}\r\n"
      "Content-Length: {}\r\n\r\n{{",
      kWaiterPin, 1024 * 1024);
  int saves = 0;
  int moves = 0;
  double slowest_save = 0;
  double slowest_move = 0;
  int rounds = 0;
  int reopened = 0;
  {
    Tricklers tricklers(restaurant.lan_port(), head, 4, 4);
    // Time for their PINs to be checked and their bodies' room taken.
    std::this_thread::sleep_for(1s);
    const auto started = Clock::now();
    for (; Clock::now() - started < 15s; ++rounds) {
      const auto [save, save_ms] =
          restaurant.phone_post(kWaiter, kOtherWaiterPin, "/api/order", Restaurant::one_more(order));
      EXPECT_EQ(save.status, 200) << save.body;
      if (save.status == 200) {
        ++saves;
        order = nlohmann::json::parse(save.body);
      }
      slowest_save = std::max(slowest_save, save_ms);
      const auto [move, move_ms] = restaurant.phone_post(kKitchen, kKitchenPin, fmt::format("/api/kds/{}", ticket),
                                                         {{"status", rounds % 2 == 0 ? "preparing" : "ready"}});
      EXPECT_EQ(move.status, 200) << move.body;
      if (move.status == 200) ++moves;
      slowest_move = std::max(slowest_move, move_ms);
      std::this_thread::sleep_for(2s);
    }
    reopened = tricklers.reopened();
  }
  EXPECT_LT(slowest_save, 1000);
  EXPECT_LT(slowest_move, 1000);
  std::printf(
      "[ figures  ] %d of %d saves by another waiter, the slowest %.0f ms; %d of %d ticket moves, the slowest %.0f "
      "ms; %d trickling connections reopened\n",
      saves, rounds, slowest_save, moves, rounds, slowest_move, reopened);
}

// A guest on the restaurant's Wi-Fi that sends wrong PINs from addresses that
// have never had a PIN judged, each from an address new again, and asks again
// at once when it is answered: its refusals cost it nothing. It counts the
// PINs that were judged (answered 401).
class FreshGuessers {
 public:
  FreshGuessers(std::uint16_t port, int connections) : port_(port) {
    for (int i = 0; i < connections; ++i) crowd_.add(std::make_shared<Guesser>(*this));
    crowd_.start();
  }
  int judged() const { return judged_; }
  int asked() const { return asked_; }

 private:
  struct Guesser : std::enable_shared_from_this<Guesser> {
    explicit Guesser(FreshGuessers& guessers) : guessers(guessers), socket(guessers.crowd_.io()) {}
    void again() {
      close_with_reset(socket);
      // Addresses past the phones', each used once.
      if (open_from(socket, device(1000 + guessers.next_address_++ % 60000))) return;
      socket.async_connect(lan_endpoint(guessers.port_), [self = shared_from_this()](boost::system::error_code ec) {
        if (ec) return self->again();
        ++self->guessers.asked_;
        asio::async_write(self->socket, asio::buffer(kGuess), [](boost::system::error_code, std::size_t) {});
        self->socket.async_read_some(asio::buffer(self->answer), [self](boost::system::error_code ec, std::size_t n) {
          if (!ec && std::string_view(self->answer.data(), n).starts_with("HTTP/1.1 401")) ++self->guessers.judged_;
          self->again();
        });
      });
    }
    FreshGuessers& guessers;
    tcp::socket socket;
    std::array<char, 512> answer{};
  };
  static constexpr std::string_view kGuess = "GET /api/me HTTP/1.1\r\nHost: 127.0.0.1\r\nx-pin: 0000\r\n\r\n";

  std::uint16_t port_;
  int next_address_ = 0;
  std::atomic<int> judged_ = 0;
  std::atomic<int> asked_ = 0;
  Crowd<Guesser> crowd_;
};

// What phones with a key met during an attack: each flow's time, or a failure.
struct Flows {
  std::vector<double> ms;
  int failed = 0;
  void add(std::optional<double> took) {
    if (took) {
      ms.push_back(*took);
    } else {
      ++failed;
    }
  }
  int within(double limit) const {
    return static_cast<int>(std::ranges::count_if(ms, [&](double t) { return t < limit; }));
  }
  double median() {
    if (ms.empty()) return -1;
    std::ranges::sort(ms);
    return ms[ms.size() / 2];
  }
  std::string text(std::string_view what) {
    const std::size_t tries = ms.size() + static_cast<std::size_t>(failed);
    return fmt::format("{}: {} of {} within 1 s, median {:.0f} ms, {} failed", what, within(1000), tries, median(),
                       failed);
  }
};

// A waiter's phone and the kitchen display sign in once; then a guest sends
// wrong PINs from ever new addresses, asking again at once whenever it is
// answered, before or after the counter is switched off and on. The phone,
// at its own address and at a new one the router gave it, signs in, saves
// its order and sends the KOT, and the kitchen display has its tickets, as if
// nobody guessed; the guest gets twenty PINs judged, and then none for the
// hour every device without a key is locked out.
TEST(CrowdedNetwork, PhonesWithAKeyGetThroughGuessesFromFreshAddresses) {
  constexpr int kTries = 12;
  constexpr std::string_view kPhone = "127.0.0.10";
  constexpr std::string_view kKitchen = "127.0.0.11";
  for (const bool restart : {false, true}) {
    SCOPED_TRACE(restart ? "after a restart" : "before a restart");
    Restaurant restaurant;
    ASSERT_NO_FATAL_FAILURE(restaurant.start());
    Browser phone;
    Browser kitchen;
    ASSERT_TRUE(restaurant.sign_in_ms(kPhone, "/api/me", 2s, &phone));
    ASSERT_TRUE(restaurant.sign_in_kitchen(kKitchen, kitchen));
    ASSERT_TRUE(phone.has("lumvaro_device"));
    ASSERT_TRUE(kitchen.has("lumvaro_device"));
    const auto [saved, _] = restaurant.phone_post(kPhone, kWaiterPin, "/api/order", restaurant.new_order());
    ASSERT_EQ(saved.status, 200) << saved.body;
    auto order = nlohmann::json::parse(saved.body);
    if (restart) ASSERT_NO_FATAL_FAILURE(restaurant.restart());

    Flows own;
    Flows moved;
    Flows polls;
    int judged = 0;
    int asked = 0;
    double seconds = 0;
    {
      FreshGuessers guessers(restaurant.lan_port(), 32);
      // Time for the guesses to pass twenty wrong PINs and lock every device
      // without a key out.
      std::this_thread::sleep_for(2s);
      const auto started = Clock::now();
      for (int i = 0; i < kTries; ++i) {
        own.add(restaurant.phone_flow_ms(kPhone, phone, order));
        moved.add(restaurant.phone_flow_ms(fmt::format("127.0.0.{}", 30 + i), phone, order));
        polls.add(restaurant.kitchen_poll_ms(kKitchen, kitchen));
        std::this_thread::sleep_for(500ms);
      }
      seconds = ms_since(started) / 1000 + 2;
      judged = guessers.judged();
      asked = guessers.asked();
    }
    for (Flows* flows : {&own, &moved, &polls}) {
      EXPECT_EQ(flows->failed, 0);
      EXPECT_GE(flows->within(3000), kTries - 1);
    }
    EXPECT_LE(judged, 20);
    std::printf("[ figures  ] %s; %s; %s; the guest had %d of %d PINs judged in %.0f s\n",
                own.text("phone at its address").c_str(), moved.text("phone at a new address").c_str(),
                polls.text("kitchen display polls").c_str(), judged, asked, seconds);
  }
}

// The kitchen's member holds the sixteen keys a member may: two on kitchen
// screens that poll every three seconds, the others on devices set aside.
// The counter writes a key's use once a day, so each key's reads as a day
// ago. The counter is switched off and on; before the screens poll again,
// the member signs in on two other devices. They are served without a key,
// and both screens poll on with their own keys.
TEST(RestartedCounter, SignInsBeforeTheScreensPollGiveUpNoScreensKey) {
  Restaurant restaurant;
  ASSERT_NO_FATAL_FAILURE(restaurant.start());
  const auto screen_address = [](int n) { return fmt::format("127.0.3.{}", 10 + n); };
  std::array<Browser, 2> screens;
  for (int n = 0; n < 2; ++n) {
    ASSERT_TRUE(restaurant.sign_in_kitchen(screen_address(n), screens[n]));
    ASSERT_TRUE(screens[n].has("lumvaro_device"));
  }
  for (int n = 0; n < 14; ++n) {
    Browser aside;
    ASSERT_TRUE(restaurant.sign_in_kitchen(fmt::format("127.0.4.{}", 10 + n / 4), aside));
    ASSERT_TRUE(aside.has("lumvaro_device")) << n;
  }
  const std::array keys{screens[0].value("lumvaro_device"), screens[1].value("lumvaro_device")};
  ASSERT_NO_FATAL_FAILURE(
      restaurant.restart("UPDATE device_keys SET last_used = datetime('now','localtime','-1 day');"));

  for (int n = 0; n < 2; ++n) {
    Browser other;
    ASSERT_TRUE(restaurant.sign_in_kitchen(fmt::format("127.0.5.{}", 10 + n), other));
    EXPECT_FALSE(other.has("lumvaro_device")) << "sign-in " << n << " was given a key";
  }
  for (int n = 0; n < 2; ++n) {
    ASSERT_TRUE(restaurant.sign_in_kitchen(screen_address(n), screens[n]));
    EXPECT_EQ(screens[n].value("lumvaro_device"), keys[n]) << "screen " << n << " lost its key";
  }
}

// Connections from many addresses that each keep `in_flight` requests sent
// ahead of their answers: they read every answer, and send one more for each
// answer read. Whichever the program ends is opened again at once.
class Pipeliners {
 public:
  Pipeliners(std::uint16_t port, std::string request, int addresses, int per_address, int in_flight)
      : port_(port), request_(std::move(request)) {
    for (int i = 0; i < in_flight; ++i) ahead_ += request_;
    for (int address = 0; address < addresses; ++address) {
      for (int i = 0; i < per_address; ++i) crowd_.add(std::make_shared<Pipe>(*this, device(address)));
    }
    crowd_.start();
  }
  int answers() const { return answers_; }
  int reopened() const { return reopened_; }

 private:
  struct Pipe : std::enable_shared_from_this<Pipe> {
    Pipe(Pipeliners& pipes, std::string from) : pipes(pipes), from(std::move(from)), socket(pipes.crowd_.io()) {}
    void again() {
      close_with_reset(socket);
      ++round;
      if (open_from(socket, from)) return;
      socket.async_connect(lan_endpoint(pipes.port_),
                           [self = shared_from_this(), round = round](boost::system::error_code ec) {
                             if (round != self->round) return;
                             if (ec) return self->retry();
                             self->send(self->pipes.ahead_);
                             self->read();
                           });
    }
    void retry() {
      auto timer = std::make_shared<asio::steady_timer>(pipes.crowd_.io(), 10ms);
      timer->async_wait([self = shared_from_this(), timer](boost::system::error_code) { self->again(); });
    }
    void send(const std::string& bytes) {
      auto copy = std::make_shared<std::string>(bytes);
      asio::async_write(socket, asio::buffer(*copy), [copy](boost::system::error_code, std::size_t) {});
    }
    void read() {
      socket.async_read_some(asio::buffer(buffer),
                             [self = shared_from_this(), round = round](boost::system::error_code ec, std::size_t n) {
                               if (round != self->round) return;
                               if (ec) {
                                 ++self->pipes.reopened_;
                                 return self->again();
                               }
                               // A HEAD answer is its header alone: each ends with a blank line.
                               int answered = 0;
                               for (std::size_t i = 0; i < n; ++i) {
                                 const char c = self->buffer[i];
                                 self->ending = (c == '\r' || c == '\n') ? self->ending + 1 : 0;
                                 if (self->ending == 4) {
                                   ++answered;
                                   self->ending = 0;
                                 }
                               }
                               if (answered > 0) {
                                 self->pipes.answers_ += answered;
                                 std::string more;
                                 for (int i = 0; i < answered; ++i) more += self->pipes.request_;
                                 self->send(more);
                               }
                               self->read();
                             });
    }
    Pipeliners& pipes;
    std::string from;
    tcp::socket socket;
    std::array<char, 4096> buffer{};
    int ending = 0;
    int round = 0;
  };

  std::uint16_t port_;
  std::string request_;
  std::string ahead_;
  std::atomic<int> answers_ = 0;
  std::atomic<int> reopened_ = 0;
  Crowd<Pipe> crowd_;
};

// 1,100 addresses with two connections each, every one keeping 64 `HEAD /`
// requests in flight without a PIN: more connections than the program keeps,
// and a request waiting for the pool behind each. The waiter's phone with its
// key, at its own address and at a new one, signs in, saves and sends its KOT,
// and the kitchen display has its tickets, each within moments.
TEST(CrowdedNetwork, BusyPipelinesLeaveRoomForPhonesWithAKey) {
  constexpr int kAddresses = 1100;
  constexpr int kPerAddress = 2;
  constexpr int kTries = 10;
  if (!can_hold(kAddresses * kPerAddress + 64)) GTEST_SKIP() << "this machine lets a test hold too few open files";
  constexpr std::string_view kPhone = "127.0.0.10";
  constexpr std::string_view kKitchen = "127.0.0.11";
  Restaurant restaurant;
  ASSERT_NO_FATAL_FAILURE(restaurant.start(std::pair{8192, 8192}));
  Browser phone;
  Browser kitchen;
  ASSERT_TRUE(restaurant.sign_in_ms(kPhone, "/api/me", 2s, &phone));
  ASSERT_TRUE(restaurant.sign_in_kitchen(kKitchen, kitchen));
  const auto [saved, _] = restaurant.phone_post(kPhone, kWaiterPin, "/api/order", restaurant.new_order());
  ASSERT_EQ(saved.status, 200) << saved.body;
  auto order = nlohmann::json::parse(saved.body);

  Flows own;
  Flows moved;
  Flows polls;
  int answers = 0;
  int reopened = 0;
  {
    Pipeliners pipes(restaurant.lan_port(), "HEAD / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", kAddresses, kPerAddress, 64);
    // Time for them to take every connection there is.
    std::this_thread::sleep_for(3s);
    for (int i = 0; i < kTries; ++i) {
      own.add(restaurant.phone_flow_ms(kPhone, phone, order));
      moved.add(restaurant.phone_flow_ms(fmt::format("127.0.0.{}", 30 + i), phone, order));
      polls.add(restaurant.kitchen_poll_ms(kKitchen, kitchen));
      std::this_thread::sleep_for(500ms);
    }
    answers = pipes.answers();
    reopened = pipes.reopened();
  }
  for (Flows* flows : {&own, &moved, &polls}) {
    EXPECT_EQ(flows->failed, 0);
    EXPECT_GE(flows->within(3000), kTries - 1);
  }
  std::printf("[ figures  ] %s; %s; %s; %d answers to the pipelines, %d of their connections reopened\n",
              own.text("phone at its address").c_str(), moved.text("phone at a new address").c_str(),
              polls.text("kitchen display polls").c_str(), answers, reopened);
}

}  // namespace
