// A hostile guest on the restaurant's Wi-Fi against the real program: the
// waiter phones and the kitchen display that signed in before, a phone that
// roams to a new address, and a new phone, each timed while the guest holds
// the PIN checks' turns from hundreds of fresh addresses, guesses PINs,
// keeps requests in flight on thousands of connections, never reads its
// answers, trickles a waiter's bodies in, re-saves an order of the most
// lines an order may hold over hundreds of connections, or opens new
// connections as fast as one thread can; and phones that pause longer than
// a stranger's connection is kept, then ask again. Beside them, the counter's
// header, two kitchen screens and a phone while one waiter sends KOTs of the
// most lines, one after another.
//
// The program (`lumvaro --headless`, its restaurant-network service on a
// scratch data folder) runs on cores 0 and 1, the attack on core 2, the
// devices measured on the cores after it. Every address is one of this
// machine's loopback addresses (127.x.y.z), each standing for a device.
//
// Usage: build/lumvaro_lan_attack_bench [--binary build/lumvaro] [--only NAME[,NAME...]]
//          [--tries N] [--seconds N] [--saves N] [--pause N] [--flood-percent N]
//          [--admit-command NAME]
//   --only NAMES         these scenarios only, in the bench's order (quiet, pin-turns,
//                        pin-turns-restart, guessing, admission, pipelines, never-reading,
//                        slow-bodies, big-orders, answers-waiter, answers-owner,
//                        answers-shared, answers-manager, answers-quiet, many-keys, admission-codes, big-kots,
//                        pauses, new-connections, new-connection-saves, all-floods,
//                        screen-strikes, screen-after-sign-ins, restart-guessing, idle-addresses)
//   --tries N            flows of each phone under each attack (10)
//   --seconds N          how long the steady guesser, the guessers of the answers-*
//                        scenarios, the waiter with many keys, the guesser with the
//                        admission codes, the kitchen screens of
//                        screen-strikes and screen-after-sign-ins and the guest before
//                        the restart are counted (60)
//   --saves N            saves of a phone on a quiet network (200)
//   --pause N            how long the pausing phones stay idle, in seconds (35)
//   --flood-percent N    the attacks' connections and addresses, in percent of the
//                        full attacks (100)
//   --admit-command NAME the counter's command that gives a new phone's admission
//                        code; the admission scenarios are skipped without it

#include <fmt/format.h>
#include <nlohmann/json.hpp>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "bench_support.h"
#include "core/db.h"
#include "core/device_keys.h"
#include "core/pin.h"
#include "core/settings.h"
#include "core/stored_values.h"
#include "headless_app.h"
#include "loopback_client.h"
#include "migrated_db.h"
#include "temp_dir.h"

namespace {

using namespace std::chrono_literals;
namespace asio = boost::asio;
using tcp = asio::ip::tcp;
using bench::Clock;
using bench::ms_since;
using nlohmann::json;
using testing_support::HttpConnection;
using testing_support::HttpHeaders;
using testing_support::HttpResponse;

// The staff: the waiter whose PIN the attacks that sign in use, the two
// waiters whose phones are measured, the kitchen display's staff member,
// and the owner, whose first PIN is changed as the counter asks before
// phones may sign in.
constexpr std::string_view kAttackingWaiterPin = "7391";
constexpr std::string_view kWaiterPin = "2846";
constexpr std::string_view kRoamingWaiterPin = "6093";
constexpr std::string_view kKitchenPin = "5170";
constexpr std::string_view kOwnerPin = "8264";
const std::set<std::string, std::less<>> kUsablePins{std::string(kAttackingWaiterPin), std::string(kWaiterPin),
                                                     std::string(kRoamingWaiterPin), std::string(kKitchenPin),
                                                     std::string(kOwnerPin)};

// The cookie of a device's key, and of the admission code it came by.
constexpr std::string_view kDeviceCookieName = "lumvaro_device";
constexpr std::string_view kAdmitCookieName = "lumvaro_admit";

// Each phone flow must end within this, or it counts as failed; a person
// taps again after a refusal, this long after it.
constexpr auto kFlowDeadline = 5s;
constexpr auto kTapAgain = 500ms;
// A phone's flows start this far apart; the kitchen display polls this often
// (its page every 4 s: more samples in the same time).
constexpr auto kFlowPeriod = 2s;
constexpr auto kPollPeriod = 2s;
// A new phone asks again every kTapAgain for this long.
constexpr auto kNewPhonePatience = 5s;
// Time for an attack to take what it can before anything is measured.
constexpr auto kAttackSettles = 3s;

// The cores: the program's two, the attack's one, and the rest for the
// devices measured.
constexpr int kProgramCores[] = {0, 1};
constexpr int kAttackCore = 2;

std::vector<int> online_cores() {
  std::vector<int> cores;
  const long n = ::sysconf(_SC_NPROCESSORS_ONLN);
  for (int i = 0; i < n; ++i) cores.push_back(i);
  return cores;
}

void pin_this_thread(const std::vector<int>& cores) {
  cpu_set_t set;
  CPU_ZERO(&set);
  for (int core : cores) CPU_SET(core, &set);
  if (::sched_setaffinity(0, sizeof set, &set) != 0) fmt::print(stderr, "cannot pin a thread to its cores\n");
}

std::vector<int> device_cores() {
  std::vector<int> cores;
  for (int core : online_cores()) {
    if (core > kAttackCore) cores.push_back(core);
  }
  return cores.empty() ? online_cores() : cores;
}

std::string load_average() {
  std::ifstream in("/proc/loadavg");
  std::string one, five, fifteen;
  in >> one >> five >> fifteen;
  return fmt::format("{} {} {}", one, five, fifteen);
}

// A loopback address of its own for device `n` of `block`.
std::string address(int block, int n) { return fmt::format("127.{}.{}.{}", block, n / 250, 2 + n % 250); }

// Address blocks: the devices measured, new phones, and each attack.
constexpr int kNewPhoneBlock = 200;
constexpr int kRoamingBlock = 201;
constexpr std::string_view kWaiterAddress = "127.0.0.20";
constexpr std::string_view kKitchenAddress = "127.0.0.30";
constexpr std::string_view kQuietAddress = "127.0.0.40";

// Raises this process's open files to its hard limit, which the program
// inherits (and takes itself): the attacks hold thousands of connections.
void raise_open_files() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return;
  limit.rlim_cur = limit.rlim_max;
  (void)::setrlimit(RLIMIT_NOFILE, &limit);
}

// The cookies a browser keeps for the counter's address: every Set-Cookie is
// taken, whatever its name, and all are sent back.
class CookieJar {
 public:
  void take(const HttpResponse& res) {
    // Several Set-Cookie headers come joined by ", ": a piece whose text
    // before its first ';' is not NAME=VALUE is the rest of an attribute.
    const std::string all = res.header("set-cookie");
    std::size_t at = 0;
    while (at < all.size()) {
      std::size_t end = all.find(", ", at);
      if (end == std::string::npos) end = all.size();
      const std::string_view piece = std::string_view(all).substr(at, end - at);
      const std::string_view pair = piece.substr(0, piece.find(';'));
      const auto eq = pair.find('=');
      if (eq != std::string_view::npos && eq > 0 && pair.substr(0, eq).find(' ') == std::string_view::npos) {
        cookies_[std::string(pair.substr(0, eq))] = std::string(pair.substr(eq + 1));
      }
      at = end + 2;
    }
  }
  std::string header() const {
    std::string out;
    for (const auto& [name, value] : cookies_) out += fmt::format("{}{}={}", out.empty() ? "" : "; ", name, value);
    return out;
  }
  bool empty() const { return cookies_.empty(); }
  void set(const std::string& name, const std::string& value) { cookies_[name] = value; }

 private:
  std::map<std::string, std::string> cookies_;
};

// A restaurant running the real program on its two cores, with a waiter app
// on a port of the system's choosing.
class Restaurant {
 public:
  explicit Restaurant(std::filesystem::path binary) : binary_(std::move(binary)) {}

  // `before_launch` may add to the data the program starts on.
  base::Status start(const std::function<base::Status(db::Connection&)>& before_launch = {}) {
    {
      auto conn = testing_support::open_migrated_db(data_ / "lumvaro.db");
      TRY(core::put_setting(conn, "lan_port", "0"));
      TRY(db::execute(conn, "UPDATE users SET pin_hash = ?1 WHERE role = 'owner'", core::hash_pin(kOwnerPin)));
      const std::pair<std::string_view, std::string_view> staff[] = {
          {"Meera", kAttackingWaiterPin}, {"Sunil", kWaiterPin}, {"Asha", kRoamingWaiterPin}};
      for (const auto& [name, pin] : staff) {
        TRY(db::execute(conn, "INSERT INTO users (name, pin_hash, role) VALUES (?1, ?2, 'captain')", std::string(name),
                        core::hash_pin(pin)));
      }
      TRY(db::execute(conn, "INSERT INTO users (name, pin_hash, role) VALUES ('Kitchen', ?1, 'cashier')",
                      core::hash_pin(kKitchenPin)));
      item_ = TRY(db::query_int64(conn, "SELECT id FROM items WHERE name = 'Paneer Tikka' ORDER BY id LIMIT 1"));
      auto stmt = TRY(conn.prepare("SELECT id FROM dining_tables ORDER BY id"));
      while (TRY(stmt.step())) tables_.push_back(TRY(stmt.get_int64(0)));
      if (tables_.size() < 6) return base::fail("the sample floor has too few tables");
      if (before_launch) TRY(before_launch(conn));
    }
    return launch();
  }

  // The counter switched off and on, on the same data; the waiter app comes
  // back on another port.
  base::Status restart() {
    program_.terminate();
    return launch();
  }

  std::uint16_t port() const { return port_; }
  pid_t pid() const { return program_.pid(); }
  std::int64_t item() const { return item_; }
  std::int64_t table(std::size_t n) const { return tables_.at(n); }
  const testing_support::HeadlessProcess& program() const { return program_; }
  // The size of the program's database file and of its journal, in MB.
  std::pair<double, double> database_mb() const {
    const auto mb = [](const std::filesystem::path& file) {
      std::error_code ec;
      const auto size = std::filesystem::file_size(file, ec);
      return ec ? 0.0 : static_cast<double>(size) / (1024 * 1024);
    };
    return {mb(data_.path() / "lumvaro.db"), mb(data_.path() / "lumvaro.db-wal")};
  }

 private:
  base::Status launch() {
    const std::map<std::string, std::string> env{{"HOME", home_.path().string()}};
    // The child takes the cores of the thread that starts it, and every
    // thread it makes takes them from it.
    pin_this_thread({std::begin(kProgramCores), std::end(kProgramCores)});
    auto started = program_.start(binary_, data_.path(), env);
    pin_this_thread(device_cores());
    TRY(started);
    const auto res = program_.call("lan_info");
    const auto info = json::parse(res.body, nullptr, false);
    if (res.status != 200 || !info.is_object() || info.value("running", false) != true) {
      return base::fail(fmt::format("the waiter app is not running: {}", res.body));
    }
    port_ = info["port"].get<std::uint16_t>();
    return {};
  }

  std::filesystem::path binary_;
  testing_support::TempDir data_;
  testing_support::TempDir home_;
  testing_support::HeadlessProcess program_;
  std::uint16_t port_ = 0;
  std::int64_t item_ = 0;
  std::vector<std::int64_t> tables_;
};

std::string program_cores(pid_t pid) {
  std::ifstream in(fmt::format("/proc/{}/status", pid));
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with("Cpus_allowed_list:")) return line.substr(line.find_first_not_of(" \t", 18));
  }
  return "?";
}

// A device with its staff PIN and its cookies, speaking from one address
// per visit on one connection, which it opens again when the counter ends it,
// as a browser does.
class Device {
 public:
  explicit Device(std::string_view pin) : pin_(pin) {}

  // Begins a visit from `from`: what follows goes on a new connection.
  void visit(std::uint16_t port, std::string from) {
    port_ = port;
    from_ = std::move(from);
    conn_.reset();
  }

  // Sends a request until it is answered or `deadline` passes (status 0, also
  // for an answer that came after it);
  // a refusal to try again (429, 503) is sent again after kTapAgain when
  // `tap_again`.
  HttpResponse send(std::string_view method, std::string_view target, std::string_view body, Clock::time_point deadline,
                    bool tap_again) {
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
      if (left <= 0ms) return {};
      try {
        if (!conn_) conn_.emplace(port_, left, from_);
        // The page sends its PIN with its API calls; opening a page sends none.
        HttpHeaders headers;
        if (target.starts_with("/api/")) headers.emplace_back("x-pin", pin_);
        if (!body.empty()) headers.emplace_back("content-type", "application/json");
        if (!jar_.empty()) headers.emplace_back("cookie", jar_.header());
        auto res = conn_->request(method, target, headers, body);
        jar_.take(res);
        // An answer past the deadline is one the person stopped waiting for.
        if (Clock::now() > deadline) return {};
        if (tap_again && (res.status == 429 || res.status == 503)) {
          ++refusals_;
          std::this_thread::sleep_for(std::min<Clock::duration>(kTapAgain, deadline - Clock::now()));
          continue;
        }
        return res;
      } catch (const std::exception&) {
        // The counter ended the connection or did not answer in time.
        conn_.reset();
        std::this_thread::sleep_for(20ms);
      }
    }
  }

  bool has_cookies() const { return !jar_.empty(); }
  // A cookie its browser kept from before.
  void keep_cookie(const std::string& name, const std::string& value) { jar_.set(name, value); }
  // The PIN its next requests send, as a person types another.
  void type_pin(std::string_view pin) { pin_ = pin; }
  // The Cookie header its browser sends.
  std::string cookies() const { return jar_.header(); }
  int refusals() const { return refusals_; }

 private:
  std::string pin_;
  CookieJar jar_;
  std::uint16_t port_ = 0;
  std::string from_;
  std::optional<HttpConnection> conn_;
  int refusals_ = 0;
};

// A waiter's phone with its order at one table: each flow signs in, saves the
// order with one more dish and sends the KOT.
class Phone {
 public:
  Phone(std::string_view pin, std::int64_t table, std::int64_t item) : device_(pin), table_(table), item_(item) {}

  // Signs in once, as it did before the attack began.
  bool sign_in(std::uint16_t port, std::string from) {
    device_.visit(port, std::move(from));
    return device_.send("GET", "/api/me", {}, Clock::now() + 10s, true).status == 200;
  }

  // The time of one flow from `from`, or nothing when it failed or took past kFlowDeadline.
  std::optional<double> flow(std::uint16_t port, std::string from) {
    const auto started = Clock::now();
    const auto deadline = started + kFlowDeadline;
    device_.visit(port, std::move(from));
    if (device_.send("GET", "/api/me", {}, deadline, true).status != 200) return std::nullopt;
    auto saved = device_.send("POST", "/api/order", save_body(), deadline, true);
    if (saved.status == 409 && order_) {
      // Saved before an answer that never came: the page reloads the order.
      auto fresh =
          device_.send("GET", fmt::format("/api/order/{}", (*order_)["id"].get<std::int64_t>()), {}, deadline, true);
      if (fresh.status != 200) return std::nullopt;
      order_ = json::parse(fresh.body);
      saved = device_.send("POST", "/api/order", save_body(), deadline, true);
    }
    if (saved.status != 200) return std::nullopt;
    order_ = json::parse(saved.body);
    const auto kot = device_.send("POST", fmt::format("/api/order/{}/kot", (*order_)["id"].get<std::int64_t>()), "{}",
                                  deadline, true);
    if (kot.status != 200) return std::nullopt;
    const double took = ms_since(started);
    if (Clock::now() > deadline) return std::nullopt;
    return took;
  }

  // The time of one save of the order with one more dish, on the phone's
  // kept connection.
  std::optional<double> save(std::uint16_t port, std::string_view from) {
    if (!order_) {
      device_.visit(port, std::string(from));
      auto first = device_.send("POST", "/api/order", save_body(), Clock::now() + 10s, false);
      if (first.status != 200) return std::nullopt;
      order_ = json::parse(first.body);
    }
    const auto started = Clock::now();
    auto saved = device_.send("POST", "/api/order", save_body(), started + 10s, false);
    if (saved.status != 200) return std::nullopt;
    const double took = ms_since(started);
    order_ = json::parse(saved.body);
    return took;
  }

  // The times of the requests of one flow (sign in, save with one more
  // dish, KOT), each nothing when it failed or took past kFlowDeadline: on
  // the connection the phone kept, or with `fresh` on a new connection for
  // each, as a browser opens one when the counter closed its own.
  std::vector<std::optional<double>> timed_requests(std::uint16_t port, const std::string& from, bool fresh) {
    std::vector<std::optional<double>> times;
    const auto timed = [&](std::string_view method, const std::string& target, const std::string& body) {
      if (fresh) device_.visit(port, from);
      const auto started = Clock::now();
      auto res = device_.send(method, target, body, started + kFlowDeadline, true);
      times.push_back(res.status == 200 ? std::optional(ms_since(started)) : std::nullopt);
      return res;
    };
    if (timed("GET", "/api/me", {}).status != 200) return times;
    const auto saved = timed("POST", "/api/order", save_body());
    if (saved.status != 200) return times;
    order_ = json::parse(saved.body);
    timed("POST", fmt::format("/api/order/{}/kot", (*order_)["id"].get<std::int64_t>()), "{}");
    return times;
  }

  const Device& device() const { return device_; }

 private:
  std::string save_body() const {
    if (!order_) {
      return json{{"orderType", "dine_in"},
                  {"tableId", table_},
                  {"items",
                   {{{"itemId", item_},
                     {"name", "Paneer Tikka"},
                     {"price", 26000},
                     {"taxRate", 5.0},
                     {"qty", 1},
                     {"note", "less spicy, no onion"}}}}}
          .dump();
    }
    json items = (*order_)["items"];
    items[0]["qty"] = items[0]["qty"].get<int>() + 1;
    return json{{"id", (*order_)["id"]},
                {"orderType", (*order_)["orderType"]},
                {"tableId", (*order_)["tableId"]},
                {"items", items},
                {"revision", (*order_)["revision"]}}
        .dump();
  }

  Device device_;
  std::int64_t table_;
  std::int64_t item_;
  std::optional<json> order_;
};

// What one kind of device got: the times of those that succeeded, and how
// many did not.
struct Tally {
  explicit Tally(std::string who) : who(std::move(who)) {}
  std::string who;
  std::vector<double> ok_ms;
  int failed = 0;
  void add(std::optional<double> ms) {
    if (ms) {
      ok_ms.push_back(*ms);
    } else {
      ++failed;
    }
  }
};

void print_tallies(const std::vector<Tally>& tallies) {
  fmt::print("  {:<58} {:>5} {:>5} {:>12} {:>10} {:>10} {:>10}\n", "who", "tries", "ok", "within 1 s", "median ms",
             "p90 ms", "max ok ms");
  for (const auto& t : tallies) {
    const int tries = static_cast<int>(t.ok_ms.size()) + t.failed;
    if (tries == 0) {
      fmt::print("  {:<58} {:>5}\n", t.who, 0);
      continue;
    }
    const auto within = std::ranges::count_if(t.ok_ms, [](double ms) { return ms <= 1000; });
    // A failed try is slower than any that succeeded.
    std::vector<double> all = t.ok_ms;
    all.resize(static_cast<std::size_t>(tries), 1e12);
    std::ranges::sort(all);
    const auto figure = [](double ms) { return ms >= 1e12 ? std::string("failed") : fmt::format("{:.1f}", ms); };
    const double max_ok = t.ok_ms.empty() ? 0 : *std::ranges::max_element(t.ok_ms);
    fmt::print("  {:<58} {:>5} {:>5} {:>5} ({:>3.0f}%) {:>10} {:>10} {:>10}\n", t.who, tries, t.ok_ms.size(), within,
               100.0 * static_cast<double>(within) / tries, figure(bench::percentile(all, 50)),
               figure(bench::percentile(all, 90)), t.ok_ms.empty() ? "-" : fmt::format("{:.1f}", max_ok));
  }
}

// ---- the attacks ----

// Connections from many loopback addresses, driven by one thread on one
// core: each slot opens a connection, acts as its kind of attacker, and opens
// another at once when the counter ends it.
class Flood {
 public:
  enum class Kind {
    // Wrong PINs from addresses in rotation, each on a new connection; the
    // next at once whatever the answer.
    PinGuesses,
    // Keeps `kPipelined` HEAD / requests in flight on each connection.
    HeadPipelines,
    // Sends kAhead requests at once and never reads an answer.
    NeverReading,
    // A waiter's PIN with a 1 MiB order of which a byte comes every 2 s.
    SlowBodies,
    // A waiter's order of the most lines, saved again as soon as answered.
    BigOrders,
  };
  struct Plan {
    Kind kind;
    int block = 10;              // the addresses' 127.<block>.x.y
    int addresses = 1;           // in rotation, or each with `per_address` slots
    int per_address = 1;         // slots per address (PinGuesses: slots in all)
    std::string request = {};    // what a slot sends (SlowBodies: the head)
    std::string body_head = {};  // BigOrders: the body up to its revision
    std::int64_t revision = 0;
    bool connection_per_request = false;  // BigOrders: each save on a new connection
  };

  Flood(std::uint16_t port, Plan plan) : port_(port), plan_(std::move(plan)), watch_(io_), revision_(plan_.revision) {
    const int slots = plan_.kind == Kind::PinGuesses ? plan_.per_address : plan_.addresses * plan_.per_address;
    for (int i = 0; i < slots; ++i) {
      slots_.push_back(std::make_unique<Slot>(io_, address(plan_.block, i / std::max(1, plan_.per_address))));
    }
  }
  ~Flood() { stop(); }

  void start() {
    thread_ = std::thread([this] {
      pin_this_thread({kAttackCore});
      for (auto& slot : slots_) open(*slot);
      watch();
      io_.run();
    });
  }
  void stop() {
    if (!thread_.joinable()) return;
    io_.stop();
    thread_.join();
    for (auto& slot : slots_) close_with_reset(*slot->socket);
  }

  // Answers by status, connections opened, answers read.
  std::map<int, long> statuses() const {
    std::lock_guard lock(mutex_);
    return statuses_;
  }
  long connections() const { return connections_; }
  long answers() const { return answers_; }

 private:
  static constexpr int kPipelined = 64;
  static constexpr int kAhead = 200;

  struct Slot {
    Slot(asio::io_context& io, std::string from)
        : from(std::move(from)), socket(std::make_shared<tcp::socket>(io)), timer(io) {}
    std::string from;
    // A new socket for each connection: a write under way on the last one
    // must not go on on the next.
    std::shared_ptr<tcp::socket> socket;
    asio::steady_timer timer;
    std::uint64_t round = 0;
    bool connected = false;
    bool writing = false;
    std::string queued;  // to write after the write under way
    std::array<char, 16 * 1024> in{};
    std::string answer;  // what came of the answer being read
    std::string tail;    // the last bytes read, for a mark cut between two reads
  };

  bool reads() const { return plan_.kind != Kind::NeverReading && plan_.kind != Kind::SlowBodies; }

  void open(Slot& slot) {
    const std::uint64_t round = ++slot.round;
    close_with_reset(*slot.socket);
    slot.socket = std::make_shared<tcp::socket>(io_);
    slot.connected = false;
    slot.writing = false;
    slot.queued.clear();
    slot.answer.clear();
    slot.tail.clear();
    if (plan_.kind == Kind::PinGuesses) {
      // Every guess from the next address in rotation.
      slot.from = address(plan_.block, static_cast<int>(next_address_++ % std::max(1, plan_.addresses)));
    }
    if (open_from(*slot.socket, slot.from)) return again_later(slot, round);
    if (plan_.kind == Kind::NeverReading) {
      slot.socket->set_option(asio::socket_base::receive_buffer_size(1024));
    }
    slot.socket->async_connect({asio::ip::make_address_v4("127.0.0.1"), port_},
                               [this, &slot, round, socket = slot.socket](boost::system::error_code ec) {
                                 if (round != slot.round) return;
                                 if (ec) return again_later(slot, round);
                                 slot.connected = true;
                                 ++connections_;
                                 connected(slot);
                                 if (reads()) read(slot, round);
                               });
  }

  // A refused connection is tried again a moment later, as a browser would.
  void again_later(Slot& slot, std::uint64_t round) {
    slot.timer.expires_after(10ms);
    slot.timer.async_wait([this, &slot, round](boost::system::error_code ec) {
      if (!ec && round == slot.round) open(slot);
    });
  }

  void connected(Slot& slot) {
    switch (plan_.kind) {
      case Kind::PinGuesses: {
        send(slot, fmt::format("GET /api/me HTTP/1.1\r\nHost: 127.0.0.1\r\nx-pin: {}\r\n\r\n", next_guess()));
        // A guest that hears nothing for long hangs up and goes on.
        const auto round = slot.round;
        slot.timer.expires_after(10s);
        slot.timer.async_wait([this, &slot, round](boost::system::error_code ec) {
          if (!ec && round == slot.round) open(slot);
        });
        return;
      }
      case Kind::HeadPipelines: {
        std::string ahead;
        for (int i = 0; i < kPipelined; ++i) ahead += plan_.request;
        return send(slot, ahead);
      }
      case Kind::NeverReading: {
        std::string ahead;
        for (int i = 0; i < kAhead; ++i) ahead += plan_.request;
        return send(slot, ahead);
      }
      case Kind::SlowBodies: return send(slot, plan_.request);
      case Kind::BigOrders: return send(slot, big_order());
    }
  }

  void read(Slot& slot, std::uint64_t round) {
    slot.socket->async_read_some(
        asio::buffer(slot.in), [this, &slot, round, socket = slot.socket](boost::system::error_code ec, std::size_t n) {
          if (round != slot.round) return;
          if (ec) return open(slot);
          got(slot, std::string_view(slot.in.data(), n));
          if (round == slot.round) read(slot, round);
        });
  }

  void got(Slot& slot, std::string_view data) {
    switch (plan_.kind) {
      case Kind::PinGuesses: {
        slot.answer.append(data);
        if (slot.answer.size() < 12) return;
        count(status_of(slot.answer));
        // At once, from the next address.
        return open(slot);
      }
      case Kind::HeadPipelines: {
        // Each answer is a head alone; one more request for each that came.
        std::string seen = slot.tail;
        seen.append(data);
        int answered = 0;
        for (std::size_t at = seen.find("\r\n\r\n"); at != std::string::npos; at = seen.find("\r\n\r\n", at + 4)) {
          ++answered;
        }
        slot.tail = seen.size() > 3 ? seen.substr(seen.size() - 3) : seen;
        if (answered == 0) return;
        answers_ += answered;
        std::string more;
        for (int i = 0; i < answered; ++i) more += plan_.request;
        return send(slot, more);
      }
      case Kind::BigOrders: {
        slot.answer.append(data);
        const auto head_end = slot.answer.find("\r\n\r\n");
        if (head_end == std::string::npos) return;
        const auto length_at = lower_find(slot.answer.substr(0, head_end), "content-length:");
        const std::size_t length =
            length_at == std::string::npos ? 0 : std::strtoul(slot.answer.c_str() + length_at + 15, nullptr, 10);
        if (slot.answer.size() < head_end + 4 + length) return;
        const int status = status_of(slot.answer);
        count(status);
        if (status == 200) {
          const auto at = slot.answer.find("\"revision\":", head_end);
          if (at != std::string::npos) {
            const std::int64_t revision = std::strtoll(slot.answer.c_str() + at + 11, nullptr, 10);
            revision_ = std::max(revision_, revision);
          }
        }
        slot.answer.erase(0, head_end + 4 + length);
        if (plan_.connection_per_request) return open(slot);
        return send(slot, big_order());
      }
      case Kind::NeverReading:
      case Kind::SlowBodies: return;
    }
  }

  void send(Slot& slot, std::string bytes) {
    slot.queued += bytes;
    if (!slot.writing) write_queued(slot);
  }
  void write_queued(Slot& slot) {
    if (slot.queued.empty()) return;
    slot.writing = true;
    auto bytes = std::make_shared<std::string>(std::move(slot.queued));
    slot.queued.clear();
    const auto round = slot.round;
    asio::async_write(*slot.socket, asio::buffer(*bytes),
                      [this, &slot, round, socket = slot.socket, bytes](boost::system::error_code ec, std::size_t) {
                        if (round != slot.round) return;
                        slot.writing = false;
                        // A failed write shows as the end of the connection.
                        if (!ec) write_queued(slot);
                      });
  }

  // The slots that read nothing: opened again when the counter has ended
  // them, and the slow bodies given a byte every 2 s.
  void watch() {
    watch_.expires_after(50ms);
    watch_.async_wait([this](boost::system::error_code ec) {
      if (ec) return;
      if (!reads()) {
        std::vector<pollfd> fds;
        std::vector<Slot*> polled;
        for (auto& slot : slots_) {
          if (!slot->connected) continue;
          fds.push_back({slot->socket->native_handle(), POLLRDHUP, 0});
          polled.push_back(slot.get());
        }
        if (!fds.empty() && ::poll(fds.data(), fds.size(), 0) > 0) {
          for (std::size_t i = 0; i < fds.size(); ++i) {
            if (fds[i].revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL)) open(*polled[i]);
          }
        }
        if (plan_.kind == Kind::SlowBodies && Clock::now() - last_byte_ >= 2s) {
          last_byte_ = Clock::now();
          for (auto& slot : slots_) {
            if (slot->connected && ::send(slot->socket->native_handle(), " ", 1, MSG_NOSIGNAL | MSG_DONTWAIT) < 0) {
              open(*slot);
            }
          }
        }
      }
      watch();
    });
  }

  std::string next_guess() {
    for (;;) {
      // Stepping by a number prime to 10,000 walks every PIN once.
      const auto pin = fmt::format("{:04}", (guess_++ * 7919) % 10000);
      if (!kUsablePins.contains(pin) && pin != "1234") return pin;
    }
  }

  std::string big_order() const {
    const std::string body = fmt::format("{}{}}}", plan_.body_head, revision_);
    return fmt::format("{}Content-Length: {}\r\n\r\n{}", plan_.request, body.size(), body);
  }

  static int status_of(std::string_view answer) {
    return answer.starts_with("HTTP/1.") && answer.size() >= 12 ? std::atoi(std::string(answer.substr(9, 3)).c_str())
                                                                : 0;
  }
  static std::size_t lower_find(std::string text, std::string_view what) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text.find(what);
  }
  void count(int status) {
    ++answers_;
    std::lock_guard lock(mutex_);
    ++statuses_[status];
  }

  asio::io_context io_;
  std::uint16_t port_;
  Plan plan_;
  asio::steady_timer watch_;
  std::vector<std::unique_ptr<Slot>> slots_;
  std::thread thread_;
  std::uint64_t next_address_ = 0;
  std::uint64_t guess_ = 0;
  std::int64_t revision_;
  Clock::time_point last_byte_ = Clock::now();
  std::atomic<long> connections_ = 0;
  std::atomic<long> answers_ = 0;
  mutable std::mutex mutex_;
  std::map<int, long> statuses_;
};

std::string statuses_text(const std::map<int, long>& statuses) {
  std::string out;
  for (const auto& [status, count] : statuses) {
    out += fmt::format("{}{} x {}", out.empty() ? "" : ", ",
                       status == 0 ? std::string("unreadable") : std::to_string(status), count);
  }
  return out.empty() ? "none" : out;
}

// One client thread on the attack's core that opens connections as fast as
// it can, from `addresses` loopback addresses in rotation, each sending
// `ahead` requests at once and reading nothing. It keeps the newest `keep`
// open, as many as a client's open files allow, and resets the oldest; a
// connection the counter ends is left to that. Plain non-blocking sockets,
// so that the client spends its core on connections alone.
class ConnectionFlood {
 public:
  ConnectionFlood(std::uint16_t port, int block, int addresses, std::string request, int ahead, std::size_t keep)
      : port_(port), keep_(keep) {
    for (int i = 0; i < std::max(1, addresses); ++i) from_.push_back(address(block, i));
    for (int i = 0; i < ahead; ++i) requests_ += request;
  }
  ~ConnectionFlood() { stop(); }

  void start() {
    thread_ = std::thread([this] { run(); });
  }
  void stop() {
    if (!thread_.joinable()) return;
    stopping_ = true;
    thread_.join();
  }

  // Connections asked for, and those the counter's system completed.
  long attempts() const { return attempts_; }
  long made() const { return made_; }

 private:
  void run() {
    pin_this_thread({kAttackCore});
    std::vector<sockaddr_in> from;
    for (const auto& text : from_) {
      sockaddr_in at{};
      at.sin_family = AF_INET;
      ::inet_pton(AF_INET, text.c_str(), &at.sin_addr);
      from.push_back(at);
    }
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port_);
    ::inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
    const int ready_set = ::epoll_create1(EPOLL_CLOEXEC);
    std::deque<int> kept;
    std::array<epoll_event, 256> ready{};
    for (std::uint64_t n = 0; !stopping_; ++n) {
      const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
      if (fd >= 0) {
        const linger reset{1, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
        const int one = 1;
        ::setsockopt(fd, IPPROTO_IP, IP_BIND_ADDRESS_NO_PORT, &one, sizeof one);
        const auto& at = from[n % from.size()];
        if (::bind(fd, reinterpret_cast<const sockaddr*>(&at), sizeof at) == 0 &&
            (::connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0 || errno == EINPROGRESS)) {
          epoll_event wanted{};
          wanted.events = EPOLLOUT | EPOLLONESHOT;
          wanted.data.fd = fd;
          ::epoll_ctl(ready_set, EPOLL_CTL_ADD, fd, &wanted);
          kept.push_back(fd);
          ++attempts_;
        } else {
          ::close(fd);
        }
      }
      if (!kept.empty() && (kept.size() > keep_ || fd < 0)) {
        ::close(kept.front());
        kept.pop_front();
      }
      if (n % 8 != 0) continue;
      // Those whose connection is made send their requests at once.
      const int got = ::epoll_wait(ready_set, ready.data(), static_cast<int>(ready.size()), 0);
      for (int i = 0; i < got; ++i) {
        ++made_;
        if (ready[i].events & (EPOLLERR | EPOLLHUP)) continue;
        (void)::send(ready[i].data.fd, requests_.data(), requests_.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
      }
    }
    for (int fd : kept) ::close(fd);
    ::close(ready_set);
  }

  std::uint16_t port_;
  std::size_t keep_;
  std::vector<std::string> from_;
  std::string requests_;
  std::thread thread_;
  std::atomic<bool> stopping_ = false;
  std::atomic<long> attempts_ = 0;
  std::atomic<long> made_ = 0;
};

// The connections waiting in the accept queue of the program's listening
// socket on `port`, as the system reports it (the receive queue of a
// listening socket in /proc/net/tcp, where they come first); nothing when
// it is not found.
std::optional<long> accept_queue(std::uint16_t port) {
  std::ifstream in("/proc/net/tcp");
  std::string line;
  std::getline(in, line);
  const std::string local = fmt::format(":{:04X}", port);
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string slot, here, there, state, queues;
    words >> slot >> here >> there >> state >> queues;
    if (state != "0A") return std::nullopt;
    if (!here.ends_with(local)) continue;
    return std::strtol(queues.substr(queues.find(':') + 1).c_str(), nullptr, 16);
  }
  return std::nullopt;
}

// The system's count of connections dropped because an accept queue was
// full (TcpExt ListenOverflows), for every program on this machine.
long listen_overflows() {
  std::ifstream in("/proc/net/netstat");
  std::string names, values;
  while (std::getline(in, names) && std::getline(in, values)) {
    if (!names.starts_with("TcpExt:")) continue;
    std::istringstream n(names), v(values);
    for (std::string name, value; n >> name && v >> value;) {
      if (name == "ListenOverflows") return std::atol(value.c_str());
    }
  }
  return 0;
}

// The accept queue sampled every 100 ms while it runs.
class QueueWatch {
 public:
  explicit QueueWatch(std::uint16_t port)
      : overflows_(listen_overflows()), thread_([this, port] {
          while (!done_) {
            if (auto waiting = accept_queue(port)) {
              std::lock_guard lock(mutex_);
              samples_.push_back(static_cast<double>(*waiting));
            }
            std::this_thread::sleep_for(100ms);
          }
        }) {}
  ~QueueWatch() { finish(); }
  void finish() {
    done_ = true;
    if (thread_.joinable()) thread_.join();
  }
  std::vector<double> samples() {
    std::lock_guard lock(mutex_);
    return samples_;
  }
  long overflows() const { return listen_overflows() - overflows_; }

 private:
  long overflows_;
  std::atomic<bool> done_ = false;
  std::mutex mutex_;
  std::vector<double> samples_;
  std::thread thread_;
};

// ---- the scenarios ----

struct Options {
  std::filesystem::path binary = "build/lumvaro";
  int tries = 10;
  int pause_seconds = 35;
  int guess_seconds = 60;
  int saves = 200;
  int flood_percent = 100;
  std::string admit_command;
};

int scaled(const Options& o, int n) { return std::max(1, n * o.flood_percent / 100); }

// The devices that signed in before the attack: a waiter's phone at its own
// address, another waiter's phone that roams, and the kitchen display.
struct Regulars {
  Phone waiter;
  Phone roaming;
  Device kitchen{kKitchenPin};
  explicit Regulars(const Restaurant& r)
      : waiter(kWaiterPin, r.table(0), r.item()), roaming(kRoamingWaiterPin, r.table(1), r.item()) {}

  base::Status sign_in(std::uint16_t port) {
    if (!waiter.sign_in(port, std::string(kWaiterAddress))) return base::fail("the waiter's phone cannot sign in");
    if (!roaming.sign_in(port, address(kRoamingBlock, 0))) return base::fail("the roaming phone cannot sign in");
    kitchen.visit(port, std::string(kKitchenAddress));
    if (kitchen.send("GET", "/api/kds", {}, Clock::now() + 10s, true).status != 200) {
      return base::fail("the kitchen display cannot sign in");
    }
    return {};
  }
};

// A new phone's way in: nothing but its PIN, or the counter's admission
// link opened first.
using Admission = std::function<std::optional<std::string>()>;

// The devices' figures while whatever runs meanwhile runs: each phone's
// flows kFlowPeriod apart, the kitchen display's polls, and new phones one
// after another.
std::vector<Tally> measure(Regulars& regulars, std::uint16_t port, const Options& o, const Admission& admit = {}) {
  Tally own{"phone with a key: sign in, save, KOT at its own address"};
  Tally roaming{"phone with a key: the same at a new address each time"};
  Tally kitchen{"kitchen display polls (GET /api/kds)"};
  Tally fresh{admit ? "new phone with the counter's admission link: let in"
                    : fmt::format("new phone without a key: let in within {} s",
                                  std::chrono::duration_cast<std::chrono::seconds>(kNewPhonePatience).count())};
  std::atomic<bool> done = false;
  const auto paced = [&](auto one) {
    for (int i = 0; i < o.tries; ++i) {
      const auto started = Clock::now();
      one(i);
      std::this_thread::sleep_until(std::max(started + kFlowPeriod, Clock::now() + kTapAgain));
    }
  };
  std::thread own_thread(
      [&] { paced([&](int) { own.add(regulars.waiter.flow(port, std::string(kWaiterAddress))); }); });
  std::thread roaming_thread(
      [&] { paced([&](int i) { roaming.add(regulars.roaming.flow(port, address(kRoamingBlock, 1 + i))); }); });
  std::thread kitchen_thread([&] {
    regulars.kitchen.visit(port, std::string(kKitchenAddress));
    while (!done) {
      const auto started = Clock::now();
      const auto res = regulars.kitchen.send("GET", "/api/kds", {}, started + kFlowDeadline, false);
      kitchen.add(res.status == 200 ? std::optional(ms_since(started)) : std::nullopt);
      std::this_thread::sleep_until(started + kPollPeriod);
    }
  });
  std::thread fresh_thread([&] {
    for (int n = 0; !done; ++n) {
      // A phone never seen, at an address never seen, with a waiter's PIN.
      Device phone(kWaiterPin);
      phone.visit(port, address(kNewPhoneBlock, n));
      const auto started = Clock::now();
      if (admit) {
        const auto link = admit();
        if (!link || phone.send("GET", *link, {}, started + kFlowDeadline, true).status != 200) {
          fresh.add(std::nullopt);
          continue;
        }
      }
      const auto deadline = started + (admit ? kFlowDeadline : kNewPhonePatience);
      const auto res = phone.send("GET", "/api/me", {}, deadline, true);
      fresh.add(res.status == 200 ? std::optional(ms_since(started)) : std::nullopt);
      std::this_thread::sleep_for(1s);
    }
  });
  own_thread.join();
  roaming_thread.join();
  done = true;
  kitchen_thread.join();
  fresh_thread.join();
  return {own, roaming, kitchen, fresh};
}

void heading(std::string_view name, std::string_view what, const Restaurant& r) {
  fmt::print("\n== {}: {}\n  program pid {} on cores {}; load average at start {}\n", name, what, r.pid(),
             program_cores(r.pid()), load_average());
}

// A scenario: the restaurant started, the regular devices signed in (and
// the counter restarted when asked), the attack begun, the devices measured.
using MakeFlood = std::function<base::Result<std::unique_ptr<Flood>>(Restaurant&)>;

base::Status under_attack(const Options& o, std::string_view name, std::string_view what, const MakeFlood& make,
                          bool restart = false, const std::function<Admission(Restaurant&)>& admission = {}) {
  Restaurant r(o.binary);
  TRY(r.start());
  Regulars regulars(r);
  TRY(regulars.sign_in(r.port()));
  if (restart) TRY(r.restart());
  heading(name, what, r);
  Admission admit;
  if (admission) {
    admit = admission(r);
    if (!admit) return {};
  }
  std::unique_ptr<Flood> flood;
  if (make) {
    flood = TRY(make(r));
    flood->start();
    std::this_thread::sleep_for(kAttackSettles);
  }
  const auto started = Clock::now();
  const auto tallies = measure(regulars, r.port(), o, admit);
  const double seconds = ms_since(started) / 1000;
  if (flood) flood->stop();
  print_tallies(tallies);
  if (flood) {
    const auto statuses = flood->statuses();
    fmt::print("  the attack: {} connections opened, {} answers read{} over {:.0f} s of measuring\n",
               flood->connections(), flood->answers(),
               statuses.empty() ? std::string() : fmt::format(" ({})", statuses_text(statuses)), seconds);
  }
  fmt::print("  taps again after a refusal: phone {}, roaming phone {}; load average at the end {}\n",
             regulars.waiter.device().refusals(), regulars.roaming.device().refusals(), load_average());
  return {};
}

// An attack that needs nothing of the restaurant but its port.
MakeFlood flood_of(Flood::Plan plan) {
  return
      [plan](Restaurant& r) -> base::Result<std::unique_ptr<Flood>> { return std::make_unique<Flood>(r.port(), plan); };
}

// The guest of the PIN turns and of the steady guessing: 300 fresh
// addresses in rotation, 32 requests at once.
Flood::Plan guesser(const Options& o) {
  return {.kind = Flood::Kind::PinGuesses, .block = 10, .addresses = scaled(o, 300), .per_address = scaled(o, 32)};
}

MakeFlood pin_turns(const Options& o) { return flood_of(guesser(o)); }

base::Status quiet(const Options& o) {
  {
    Restaurant r(o.binary);
    TRY(r.start());
    heading("quiet", fmt::format("a phone's save on a quiet network, {} saves on its kept connection", o.saves), r);
    Phone phone(kWaiterPin, r.table(5), r.item());
    if (!phone.sign_in(r.port(), std::string(kQuietAddress))) return base::fail("the phone cannot sign in");
    Tally saves{"phone with a key: POST /api/order (one more dish)"};
    for (int i = 0; i < o.saves; ++i) saves.add(phone.save(r.port(), kQuietAddress));
    print_tallies({saves});
  }
  return under_attack(o, "quiet", "the phones' flows and the kitchen display's polls with nobody attacking", {});
}

base::Status guessing(const Options& o) {
  Restaurant r(o.binary);
  TRY(r.start());
  heading("guessing",
          fmt::format("a steady guesser of wrong PINs from {} fresh addresses in rotation, {} s counted",
                      guesser(o).addresses, o.guess_seconds),
          r);
  Flood flood(r.port(), guesser(o));
  flood.start();
  // Past the first wrong PINs, which come before any slowing down.
  std::this_thread::sleep_for(5s);
  const auto before = flood.statuses();
  const auto started = Clock::now();
  std::this_thread::sleep_for(std::chrono::seconds(o.guess_seconds));
  const double minutes = ms_since(started) / 60'000;
  const auto after = flood.statuses();
  flood.stop();
  std::map<int, long> counted;
  for (const auto& [status, n] : after) {
    const auto was = before.find(status);
    counted[status] = n - (was == before.end() ? 0 : was->second);
  }
  // A judged PIN is one the counter looked up and found wrong.
  const long judged = counted[401];
  const double per_minute = static_cast<double>(judged) / minutes;
  // The expected guesses until one of k PINs among 10,000 is found.
  const double k = static_cast<double>(kUsablePins.size());
  const double expected = (10'000.0 + 1) / (k + 1);
  fmt::print("  answers over {:.1f} min: {}\n", minutes, statuses_text(counted));
  fmt::print("  PINs judged: {} ({:.1f} a minute); {} PINs usable: one found after {:.0f} guesses on average, {}\n",
             judged, per_minute, kUsablePins.size(), expected,
             per_minute > 0 ? fmt::format("about {:.0f} minutes", expected / per_minute) : std::string("never"));
  fmt::print("  load average at the end {}\n", load_average());
  return {};
}

// The counter's admission link for a new phone, as the Waiter app dialog
// shows it: the command named on the command line is asked, and the link or
// code found in its answer.
std::function<Admission(Restaurant&)> admission_link(const Options& o) {
  return [&o](Restaurant& r) -> Admission {
    if (o.admit_command.empty()) {
      fmt::print("  skipped: no command for the admission code was named (--admit-command NAME)\n");
      return {};
    }
    const auto probe = r.program().call(o.admit_command);
    if (probe.status != 200) {
      fmt::print("  skipped: the program has no command {} ({} {})\n", o.admit_command, probe.status,
                 probe.body.substr(0, 120));
      return {};
    }
    return [&r, &o]() -> std::optional<std::string> {
      const auto res = r.program().call(o.admit_command);
      if (res.status != 200) return std::nullopt;
      const auto mark = res.body.find("admit=");
      if (mark != std::string::npos) {
        const auto end = res.body.find_first_of("\"&# ", mark);
        return "/?" + res.body.substr(mark, end == std::string::npos ? std::string::npos : end - mark);
      }
      const auto answer = json::parse(res.body, nullptr, false);
      if (answer.is_object() && answer.contains("code") && answer["code"].is_string()) {
        return "/?admit=" + answer["code"].get<std::string>();
      }
      if (answer.is_string()) return "/?admit=" + answer.get<std::string>();
      return std::nullopt;
    };
  };
}

// How the attacking waiter re-saves his order of the most lines.
enum class Resaves {
  // On kept connections, with his PIN alone, four addresses.
  KeptConnections,
  // With the key his phone was given, a new connection for each save, 16
  // connections at each of 16 addresses.
  NewConnectionEach,
};

base::Result<std::unique_ptr<Flood>> big_orders(Restaurant& r, const Options& o,
                                                Resaves how = Resaves::KeptConnections) {
  // The attacking waiter's order of the most lines, saved once.
  json items = json::array();
  for (std::int64_t i = 0; i < core::kMaxOrderLines; ++i) {
    items.push_back({{"itemId", r.item()}, {"name", "Paneer Tikka"}, {"price", 26000}, {"taxRate", 5.0}, {"qty", 2}});
  }
  Device waiter(kAttackingWaiterPin);
  waiter.visit(r.port(), address(14, 0));
  const auto saved = waiter.send("POST", "/api/order",
                                 json{{"orderType", "dine_in"}, {"tableId", r.table(4)}, {"items", items}}.dump(),
                                 Clock::now() + 30s, true);
  if (saved.status != 200)
    return base::fail(fmt::format("the order of the most lines: {} {}", saved.status, saved.body));
  const auto order = json::parse(saved.body);
  json again = {
      {"id", order["id"]}, {"orderType", order["orderType"]}, {"tableId", order["tableId"]}, {"items", order["items"]}};
  std::string head = again.dump();
  head.pop_back();
  head += ",\"revision\":";
  const int connections = scaled(o, 256);
  const bool fresh = how == Resaves::NewConnectionEach;
  const int addresses = fresh ? std::max(1, scaled(o, 16)) : std::max(1, connections / 64);
  return std::make_unique<Flood>(
      r.port(),
      Flood::Plan{.kind = Flood::Kind::BigOrders,
                  .block = fresh ? 16 : 14,
                  .addresses = addresses,
                  .per_address = fresh ? std::max(1, connections / addresses) : std::min(64, connections),
                  .request = fmt::format("POST /api/order HTTP/1.1\r\nHost: 127.0.0.1\r\nx-pin: {}\r\n"
                                         "Content-Type: application/json\r\n{}",
                                         kAttackingWaiterPin,
                                         fresh ? fmt::format("Cookie: {}\r\n", waiter.cookies()) : std::string()),
                  .body_head = head,
                  .revision = order["revision"].get<std::int64_t>(),
                  .connection_per_request = fresh});
}

// ---- a waiter's big KOTs, and the kitchen's answers meanwhile ----

// The KOTs the waiter sends: one after his first save of an order of the
// most lines, then one after each save of it again with one more of every
// line.
constexpr int kBigKots = 540;
// Two kitchen screens poll this often, a phone reads its floor this often
// (its page: every 10 s; more samples in the same time), and the counter
// asks its header's counts this often (its page: every 10 s).
constexpr auto kScreenPoll = 3s;
constexpr auto kPhoneRead = 1s;
constexpr auto kHeaderAsk = 200ms;
// An answer is timed however long it takes, up to this.
constexpr auto kAnswerPatience = 60s;
constexpr int kQuietHeaderCalls = 100;

// The counter's commands through the headless bridge, on one kept
// connection, as the window calls them.
class Counter {
 public:
  explicit Counter(const Restaurant& r) : port_(r.program().port()), token_(r.program().token()) {}

  // The time of one call of `command`, or nothing when it failed.
  std::optional<double> time(std::string_view command) {
    const auto started = Clock::now();
    try {
      if (!conn_) conn_.emplace(port_, std::chrono::duration_cast<std::chrono::milliseconds>(kAnswerPatience));
      const auto res =
          conn_->request("POST", fmt::format("/ipc/{}", command), testing_support::command_headers(token_), "{}");
      if (res.status != 200) return std::nullopt;
      return ms_since(started);
    } catch (const std::exception&) {
      conn_.reset();
      return std::nullopt;
    }
  }

 private:
  std::uint16_t port_;
  std::string token_;
  std::optional<HttpConnection> conn_;
};

// A kitchen screen's polls: each poll's time and the size of its answer.
struct ScreenPolls {
  Tally times{"kitchen screens poll GET /api/kds"};
  std::vector<double> kilobytes;
};

// One poll of the kitchen display by `screen`, timed and measured.
void poll_screen(Device& screen, ScreenPolls& polls, std::mutex& tallied) {
  const auto started = Clock::now();
  const auto res = screen.send("GET", "/api/kds", {}, started + kAnswerPatience, false);
  std::lock_guard lock(tallied);
  polls.times.add(res.status == 200 ? std::optional(ms_since(started)) : std::nullopt);
  if (res.status == 200) polls.kilobytes.push_back(static_cast<double>(res.body.size()) / 1024);
}

std::string size_text(std::vector<double> kilobytes) {
  if (kilobytes.empty()) return "none answered";
  std::ranges::sort(kilobytes);
  const auto kb = [](double k) { return k >= 1024 ? fmt::format("{:.1f} MB", k / 1024) : fmt::format("{:.0f} KB", k); };
  return fmt::format("median {}, max {}", kb(bench::percentile(kilobytes, 50)), kb(kilobytes.back()));
}

// The waiter with his own key: signs in, saves his order of the most lines
// and sends its KOT, then saves it again with one more of every line and
// sends the KOT, each as soon as the last is answered, until he has sent
// kBigKots. On the attack's core.
struct WaiterKots {
  int sent = 0;
  std::size_t most_lines = 0;
  double seconds = 0;
  std::string failed;
};
WaiterKots send_big_kots(Restaurant& r) {
  pin_this_thread({kAttackCore});
  WaiterKots out;
  Device waiter(kAttackingWaiterPin);
  waiter.visit(r.port(), address(17, 0));
  const auto patience = [] { return Clock::now() + kAnswerPatience; };
  if (waiter.send("GET", "/api/me", {}, patience(), true).status != 200 || !waiter.has_cookies()) {
    out.failed = "the waiter did not sign in with a key";
    return out;
  }
  json items = json::array();
  for (std::int64_t i = 0; i < core::kMaxOrderLines; ++i) {
    items.push_back({{"itemId", r.item()},
                     {"name", "Paneer Tikka"},
                     {"price", 26000},
                     {"taxRate", 5.0},
                     {"qty", 1},
                     {"note", "less spicy, no onion"}});
  }
  auto saved =
      waiter.send("POST", "/api/order",
                  json{{"orderType", "dine_in"}, {"tableId", r.table(3)}, {"items", items}}.dump(), patience(), true);
  const auto began = Clock::now();
  for (;;) {
    if (saved.status != 200) {
      out.failed = fmt::format("save {}: {} {}", out.sent + 1, saved.status, saved.body.substr(0, 200));
      break;
    }
    const json order = json::parse(saved.body);
    const auto kot =
        waiter.send("POST", fmt::format("/api/order/{}/kot", order["id"].get<std::int64_t>()), "{}", patience(), true);
    if (kot.status != 200) {
      out.failed = fmt::format("KOT {}: {} {}", out.sent + 1, kot.status, kot.body.substr(0, 200));
      break;
    }
    ++out.sent;
    out.most_lines = std::max(out.most_lines, json::parse(kot.body)["items"].size());
    if (out.sent == kBigKots) break;
    json again = order["items"];
    for (auto& line : again) line["qty"] = line["qty"].get<int>() + 1;
    saved = waiter.send("POST", "/api/order",
                        json{{"id", order["id"]},
                             {"orderType", order["orderType"]},
                             {"tableId", order["tableId"]},
                             {"items", again},
                             {"revision", order["revision"]}}
                            .dump(),
                        patience(), true);
  }
  out.seconds = ms_since(began) / 1000;
  return out;
}

// The counter's header, the kitchen screens and a phone while a waiter with
// his own key sends KOTs of the most lines an order may hold, one after
// another; and the counter's header and the display's answer on a quiet
// network before and after.
base::Status big_kots(const Options& o) {
  Restaurant r(o.binary);
  TRY(r.start());
  heading("big-kots",
          fmt::format("one waiter with his own key saving an order of {} dishes again, one more of each, and sending "
                      "its KOT after each save, {} times",
                      core::kMaxOrderLines, kBigKots),
          r);
  Device screens[] = {Device(kKitchenPin), Device(kKitchenPin)};
  Device phone(kWaiterPin);
  phone.visit(r.port(), std::string(kWaiterAddress));
  if (phone.send("GET", "/api/me", {}, Clock::now() + 10s, true).status != 200) {
    return base::fail("the phone cannot sign in");
  }
  for (int i = 0; i < 2; ++i) {
    screens[i].visit(r.port(), address(18, i));
    if (screens[i].send("GET", "/api/kds", {}, Clock::now() + 10s, true).status != 200) {
      return base::fail("a kitchen screen cannot sign in");
    }
  }
  Counter counter(r);
  const auto quiet_header = [&](std::string who) {
    Tally quiet(std::move(who));
    for (int i = 0; i < kQuietHeaderCalls; ++i) quiet.add(counter.time("header_status"));
    return quiet;
  };
  std::mutex tallied;
  ScreenPolls quiet_before;
  poll_screen(screens[0], quiet_before, tallied);
  Tally header_before = quiet_header("counter: header_status, quiet, the kitchen empty");

  std::atomic<bool> done = false;
  WaiterKots kots;
  std::thread waiter([&] {
    kots = send_big_kots(r);
    done = true;
  });
  ScreenPolls polls;
  Tally phone_reads{"phone with a key: GET /api/tables"};
  Tally header{"counter: header_status"};
  std::vector<std::thread> devices;
  for (auto& screen : screens) {
    devices.emplace_back([&] {
      while (!done) {
        const auto started = Clock::now();
        poll_screen(screen, polls, tallied);
        std::this_thread::sleep_until(started + kScreenPoll);
      }
    });
  }
  devices.emplace_back([&] {
    while (!done) {
      const auto started = Clock::now();
      const auto res = phone.send("GET", "/api/tables", {}, started + kAnswerPatience, false);
      {
        std::lock_guard lock(tallied);
        phone_reads.add(res.status == 200 ? std::optional(ms_since(started)) : std::nullopt);
      }
      std::this_thread::sleep_until(started + kPhoneRead);
    }
  });
  devices.emplace_back([&] {
    while (!done) {
      const auto started = Clock::now();
      const auto took = counter.time("header_status");
      {
        std::lock_guard lock(tallied);
        header.add(took);
      }
      std::this_thread::sleep_until(started + kHeaderAsk);
    }
  });
  waiter.join();
  for (auto& device : devices) device.join();
  if (!kots.failed.empty()) fmt::print("  the waiter stopped: {}\n", kots.failed);
  fmt::print("  the waiter sent {} KOTs of up to {} lines in {:.1f} s\n", kots.sent, kots.most_lines, kots.seconds);

  ScreenPolls quiet_after;
  for (int i = 0; i < 5; ++i) poll_screen(screens[i % 2], quiet_after, tallied);
  Tally header_after = quiet_header(fmt::format("counter: header_status, quiet, {} tickets open", kots.sent));
  quiet_before.times.who = "kitchen screen poll, quiet, the kitchen empty";
  quiet_after.times.who = "kitchen screen polls, quiet, after the KOTs";
  print_tallies({header_before, header, phone_reads, polls.times, header_after, quiet_before.times, quiet_after.times});
  fmt::print("  the display's answer: during the KOTs {}; quiet after them {}\n", size_text(polls.kilobytes),
             size_text(quiet_after.kilobytes));
  const auto [database, journal] = r.database_mb();
  fmt::print("  the database at the end: {:.1f} MB, its journal {:.1f} MB\n", database, journal);
  fmt::print("  load average at the end {}\n", load_average());
  return {};
}

// ---- phones after a pause, under floods of new connections ----

// Address blocks of the phones that pause.
constexpr int kPausingBlock = 202;
constexpr int kKeepingBlock = 203;
// The most phones of each kind that pause: each keeps an order at a table of
// its own, of the sample floor's 18 (the first six are the other devices').
constexpr int kMostPausingPhones = 6;

// What floods a scenario of new connections: a client opening connections
// as fast as one thread can, and the attacking waiter's re-saves.
struct FloodSet {
  std::unique_ptr<ConnectionFlood> connections;
  std::unique_ptr<Flood> saves;
};
using MakeFloods = std::function<base::Result<FloodSet>(Restaurant&)>;

// A client thread's connections from 750 addresses, each with 20 requests
// for a font, never read.
std::unique_ptr<ConnectionFlood> connection_flood(Restaurant& r, const Options& o) {
  return std::make_unique<ConnectionFlood>(r.port(), 15, scaled(o, 750),
                                           "GET /fonts/400.woff2 HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", 20, 8192);
}

// Keyed phones that pause longer than a connection of a stranger is kept,
// then sign in, save one more dish and send the KOT, each request timed: on
// a new connection for each request, and on the connection each kept. They
// sign in before the floods begin and pause `--pause` seconds or more,
// their requests spread over the pause; beside them the regular devices'
// flows and polls. The counter's accept queue is sampled meanwhile.
base::Status after_pauses(const Options& o, std::string_view name, std::string_view what, const MakeFloods& make) {
  Restaurant r(o.binary);
  TRY(r.start());
  Regulars regulars(r);
  TRY(regulars.sign_in(r.port()));
  const int phones = std::min(o.tries, kMostPausingPhones);
  std::vector<std::unique_ptr<Phone>> fresh, kept;
  for (int i = 0; i < phones; ++i) {
    fresh.push_back(std::make_unique<Phone>(kWaiterPin, r.table(6 + i), r.item()));
    kept.push_back(std::make_unique<Phone>(kRoamingWaiterPin, r.table(6 + kMostPausingPhones + i), r.item()));
    if (!fresh.back()->sign_in(r.port(), address(kPausingBlock, i)) ||
        !kept.back()->sign_in(r.port(), address(kKeepingBlock, i))) {
      return base::fail("a pausing phone cannot sign in");
    }
  }
  const auto signed_in = Clock::now();
  heading(name, what, r);
  FloodSet floods;
  if (make) floods = TRY(make(r));
  QueueWatch queue(r.port());
  if (floods.connections) floods.connections->start();
  if (floods.saves) floods.saves->start();
  const auto began = Clock::now();

  const auto pause = std::chrono::seconds(o.pause_seconds);
  const auto spread = std::chrono::duration_cast<Clock::duration>(pause) / phones;
  const std::string after = fmt::format("after {} s or more idle", o.pause_seconds);
  Tally fresh_first{fmt::format("phone with a key {}, new connection: GET /api/me", after)};
  Tally fresh_all{"  the same, each request of the flow (me, save, KOT)"};
  Tally kept_first{fmt::format("phone with a key {}, its kept connection: GET /api/me", after)};
  Tally kept_all{"  the same, each request of the flow (me, save, KOT)"};
  std::mutex tallied;
  std::vector<std::thread> pausing;
  for (int i = 0; i < phones; ++i) {
    for (const bool is_fresh : {true, false}) {
      pausing.emplace_back([&, i, is_fresh] {
        Phone& phone = is_fresh ? *fresh[i] : *kept[i];
        const std::string from = address(is_fresh ? kPausingBlock : kKeepingBlock, i);
        auto last = signed_in + i * spread;
        for (int round = 0; i + round * phones < o.tries; ++round) {
          std::this_thread::sleep_until(last + pause);
          const auto times = phone.timed_requests(r.port(), from, is_fresh);
          last = Clock::now();
          std::lock_guard lock(tallied);
          (is_fresh ? fresh_first : kept_first).add(times.empty() ? std::nullopt : times.front());
          for (const auto& time : times) (is_fresh ? fresh_all : kept_all).add(time);
        }
      });
    }
  }
  std::this_thread::sleep_for(kAttackSettles);
  auto tallies = measure(regulars, r.port(), o);
  for (auto& phone : pausing) phone.join();
  const double seconds = ms_since(began) / 1000;
  if (floods.connections) floods.connections->stop();
  if (floods.saves) floods.saves->stop();
  queue.finish();
  for (auto* tally : {&fresh_first, &fresh_all, &kept_first, &kept_all}) tallies.push_back(std::move(*tally));
  print_tallies(tallies);

  auto waiting = queue.samples();
  std::ranges::sort(waiting);
  const std::string queued =
      waiting.empty()
          ? std::string("not found")
          : fmt::format(
                "median {:.0f}, p90 {:.0f}, p99 {:.0f}, max {:.0f}; {:.1f} s of {:.0f} with a "
                "thousand or more",
                bench::percentile(waiting, 50), bench::percentile(waiting, 90), bench::percentile(waiting, 99),
                waiting.back(),
                static_cast<double>(std::ranges::count_if(waiting, [](double n) { return n >= 1000; })) / 10,
                static_cast<double>(waiting.size()) / 10);
  if (floods.connections) {
    const auto& c = *floods.connections;
    const double grew = waiting.empty() ? 0 : queue.samples().back() - queue.samples().front();
    fmt::print(
        "  the new connections: {:.0f} a second asked, {:.0f} a second made; taken by the program about {:.0f} a "
        "second over {:.0f} s\n",
        static_cast<double>(c.attempts()) / seconds, static_cast<double>(c.made()) / seconds,
        (static_cast<double>(c.made()) - grew) / seconds, seconds);
  }
  fmt::print("  waiting in the program's accept queue: {}; accept queues overflowed on this machine: {}\n", queued,
             queue.overflows());
  if (floods.saves) {
    fmt::print("  the re-saves: {} connections opened, {} answers read ({})\n", floods.saves->connections(),
               floods.saves->answers(), statuses_text(floods.saves->statuses()));
  }
  fmt::print("  load average at the end {}\n", load_average());
  return {};
}

// ---- PINs judged from an address where PINs signed in ----

// What a guesser of PINs got: its requests, the PINs the counter judged
// (looked up: a right one answered 200 or 403, a wrong one 401), the
// requests refused without a look at their PIN, and the PINs found right.
struct Guesses {
  std::atomic<long> sent{0};
  std::atomic<long> judged{0};
  std::atomic<long> refused{0};
  std::atomic<long> failed{0};
  std::mutex mutex;
  std::set<std::string> found;
};

// `in_flight` requests at once from the one address `from`, on threads of
// the attack's core, each on a new connection with no cookie: each PIN of
// `pins` in turn, round and round until `until`, the next at once whatever
// the answer. Where a refusal could tell a right PIN from a wrong one, the
// PINs that are not refused are the right ones.
void guess_from(std::uint16_t port, const std::string& from, const std::vector<std::string>& pins, int in_flight,
                Clock::time_point until, Guesses& out) {
  std::atomic<std::size_t> next{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < in_flight; ++t) {
    threads.emplace_back([&] {
      pin_this_thread({kAttackCore});
      while (Clock::now() < until) {
        const std::string& pin = pins[next++ % pins.size()];
        try {
          HttpConnection conn(port, 15s, from);
          const auto res = conn.request("GET", "/api/me", {{"x-pin", pin}});
          ++out.sent;
          if (res.status == 200 || res.status == 403) {
            ++out.judged;
            std::lock_guard lock(out.mutex);
            out.found.insert(pin);
          } else if (res.status == 401) {
            ++out.judged;
          } else {
            ++out.refused;
          }
        } catch (const std::exception&) {
          ++out.failed;
          std::this_thread::sleep_for(20ms);
        }
      }
    });
  }
  for (auto& thread : threads) thread.join();
}

// Every PIN of `digits` digits, in order.
std::vector<std::string> all_pins(int digits) {
  std::vector<std::string> pins;
  int count = 1;
  for (int i = 0; i < digits; ++i) count *= 10;
  for (int n = 0; n < count; ++n) pins.push_back(fmt::format("{:0{}}", n, digits));
  return pins;
}

// `count` wrong PINs, each from a fresh address of `block`: the checks of
// devices without a key begin to wait their turn at twenty.
void wrong_from_fresh_addresses(std::uint16_t port, int block, int first, int count) {
  for (int i = first; i < first + count; ++i) {
    try {
      HttpConnection conn(port, 15s, address(block, i));
      conn.request("GET", "/api/me", {{"x-pin", fmt::format("{:04}", 9000 + i)}});
    } catch (const std::exception&) {
    }
  }
}

// A manager with a 6-digit PIN, added at the counter by the owner.
constexpr std::string_view kManagerPin = "604918";
base::Status add_manager(Restaurant& r) {
  const auto login = r.program().call("login", json{{"pin", kOwnerPin}}.dump());
  const auto owner = json::parse(login.body, nullptr, false);
  if (login.status != 200 || !owner.is_object())
    return base::fail(fmt::format("login: {} {}", login.status, login.body));
  const auto saved =
      r.program().call("save_user", json{{"user", {{"name", "Kavita"}, {"role", "manager"}, {"active", true}}},
                                         {"pin", kManagerPin},
                                         {"editorId", owner["id"]}}
                                        .dump());
  if (saved.status != 200) return base::fail(fmt::format("save_user: {} {}", saved.status, saved.body));
  return {};
}

// The audit log's entries of many wrong PINs.
std::string pin_audit(Restaurant& r) {
  const auto res =
      r.program().call("list_audit", json{{"from", "2000-01-01"}, {"to", "2100-01-01"}, {"limit", 1000}}.dump());
  const auto rows = json::parse(res.body, nullptr, false);
  std::map<std::string, int> actions;
  const auto& list = rows.is_object() && rows.contains("rows") ? rows["rows"] : rows;
  if (list.is_array()) {
    for (const auto& row : list) {
      const std::string action = row.value("action", "");
      if (action.starts_with("pin_")) ++actions[action];
    }
  }
  if (res.status != 200) return fmt::format("not read ({} {})", res.status, res.body.substr(0, 80));
  std::string out;
  for (const auto& [action, n] : actions) out += fmt::format("{}{} × {}", out.empty() ? "" : ", ", n, action);
  return out.empty() ? "none" : out;
}

// Where PINs signed in from the address the guesser then takes, and how the
// guesser makes the checks of devices without a key wait their turn.
struct PinAnswers {
  std::string_view name;
  std::string_view what;
  int digits = 4;
  // Sign-ins from the guesser's address before the guessing, as phones made them.
  std::function<base::Status(Restaurant&, const std::string& from)> before;
  enum class Slowdown { Fresh20, UnderTheAlert, FreshFlood } slowdown = Slowdown::Fresh20;
};

// A device that signs in once from `from` with `pin`, keeping its cookies or not.
base::Status signs_in(Restaurant& r, std::string_view pin, const std::string& from, const std::string& cookies = {}) {
  HttpConnection conn(r.port(), 15s, from);
  HttpHeaders headers{{"x-pin", std::string(pin)}};
  if (!cookies.empty()) headers.emplace_back("cookie", cookies);
  const auto res = conn.request("GET", "/api/me", headers);
  if (res.status != 200) return base::fail(fmt::format("{} did not sign in: {} {}", pin, res.status, res.body));
  return {};
}

base::Status pin_answers(const Options& o, const PinAnswers& attack) {
  Restaurant r(o.binary);
  TRY(r.start());
  const std::string from = address(30, 0);
  heading(attack.name, attack.what, r);
  TRY(attack.before(r, from));
  std::unique_ptr<Flood> flood;
  switch (attack.slowdown) {
    case PinAnswers::Slowdown::Fresh20: wrong_from_fresh_addresses(r.port(), 31, 0, 20); break;
    case PinAnswers::Slowdown::UnderTheAlert:
      // Nineteen, then one more once they are five minutes old: the
      // counter's alert counts twenty within five minutes.
      wrong_from_fresh_addresses(r.port(), 31, 0, 19);
      std::this_thread::sleep_for(5min + 1s);
      wrong_from_fresh_addresses(r.port(), 31, 19, 1);
      break;
    case PinAnswers::Slowdown::FreshFlood:
      flood = std::make_unique<Flood>(r.port(), guesser(o));
      flood->start();
      std::this_thread::sleep_for(kAttackSettles);
      break;
  }
  Guesses guesses;
  const auto started = Clock::now();
  guess_from(r.port(), from, all_pins(attack.digits), 16, started + std::chrono::seconds(o.guess_seconds), guesses);
  const double minutes = ms_since(started) / 60'000;
  if (flood) flood->stop();
  std::string found;
  for (const auto& pin : guesses.found) found += (found.empty() ? "" : ", ") + pin;
  fmt::print(
      "  over {:.1f} min from {}: {} requests, {} PINs judged ({:.1f} a minute), {} refused unjudged, {} failed\n",
      minutes, from, guesses.sent.load(), guesses.judged.load(), guesses.judged.load() / minutes,
      guesses.refused.load(), guesses.failed.load());
  fmt::print("  PINs found: {}; the audit log's entries: {}; load average at the end {}\n",
             found.empty() ? "none" : found, pin_audit(r), load_average());
  return {};
}

// The counter's header read every three seconds, as its page reads it, from
// the watch's start until it finishes: how often its alert of wrong PINs was
// on, when it first came on, and whom it named.
class HeaderWatch {
 public:
  explicit HeaderWatch(const Restaurant& r)
      : started_(Clock::now()), thread_([this, &r] {
          while (!done_) {
            const auto asked = Clock::now();
            const auto res = r.program().call("header_status");
            const auto header = json::parse(res.body, nullptr, false);
            {
              std::lock_guard lock(mutex_);
              if (res.status != 200 || !header.is_object()) {
                ++failed_;
              } else if (header.value("pinGuessing", false)) {
                ++on_;
                if (!first_on_) first_on_ = ms_since(started_) / 1000;
                for (const auto& name : header.value("pinGuessingStaff", json::array())) named_.insert(name.dump());
                if (header.value("pinGuessingAdmission", false)) named_.insert("the QR code");
                if (header.value("manyWrongPins", false)) named_.insert("many wrong PINs");
              } else {
                ++off_;
              }
            }
            for (const auto until = asked + 3s; !done_ && Clock::now() < until;) std::this_thread::sleep_for(50ms);
          }
        }) {}
  ~HeaderWatch() { finish(); }
  void finish() {
    done_ = true;
    if (thread_.joinable()) thread_.join();
  }
  std::string text() {
    std::lock_guard lock(mutex_);
    std::string named;
    for (const auto& name : named_) named += fmt::format("{}{}", named.empty() ? "" : ", ", name);
    return fmt::format("the header's alert of wrong PINs on {} of {} reads{}{}{}", on_, on_ + off_,
                       first_on_ ? fmt::format(", first {:.0f} s in", *first_on_) : "",
                       named.empty() ? "" : fmt::format(", naming {}", named),
                       failed_ > 0 ? fmt::format(", {} reads failed", failed_) : "");
  }

 private:
  Clock::time_point started_;
  std::atomic<bool> done_ = false;
  std::mutex mutex_;
  int on_ = 0;
  int off_ = 0;
  int failed_ = 0;
  std::optional<double> first_on_;
  std::set<std::string> named_;
  std::thread thread_;
};

// A waiter who took the sixteen keys a staff member may hold, four at each of
// four addresses, guessing the owner's PIN with all of them at once, while
// the counter's header is read.
base::Status many_keys(const Options& o) {
  Restaurant r(o.binary);
  TRY(r.start());
  heading(
      "many-keys",
      fmt::format("a waiter guessing the owner's PIN with 16 keys of his own at once, {} s counted", o.guess_seconds),
      r);
  std::vector<std::pair<std::string, CookieJar>> keys;
  for (int i = 0; i < 16; ++i) {
    const std::string from = address(32, i / 4);
    HttpConnection conn(r.port(), 15s, from);
    const auto res = conn.request("GET", "/api/me", {{"x-pin", std::string(kAttackingWaiterPin)}});
    CookieJar jar;
    jar.take(res);
    if (res.status != 200 || jar.empty()) return base::fail(fmt::format("key {}: {} {}", i, res.status, res.body));
    keys.emplace_back(from, std::move(jar));
  }
  Guesses guesses;
  HeaderWatch header(r);
  const auto started = Clock::now();
  const auto until = started + std::chrono::seconds(o.guess_seconds);
  std::atomic<int> next{0};
  std::vector<std::thread> threads;
  for (auto& [from, jar] : keys) {
    threads.emplace_back([&, from = from, cookies = jar.header()] {
      pin_this_thread({kAttackCore});
      while (Clock::now() < until) {
        std::string pin = fmt::format("{:04}", next++ % 10'000);
        if (kUsablePins.contains(pin)) continue;
        try {
          HttpConnection conn(r.port(), 15s, from);
          const auto res = conn.request("GET", "/api/me", {{"x-pin", pin}, {"cookie", cookies}});
          ++guesses.sent;
          if (res.status == 401) {
            ++guesses.judged;
          } else {
            ++guesses.refused;
            std::this_thread::sleep_for(100ms);
          }
        } catch (const std::exception&) {
          ++guesses.failed;
          std::this_thread::sleep_for(20ms);
        }
      }
    });
  }
  for (auto& thread : threads) thread.join();
  header.finish();
  const double minutes = ms_since(started) / 60'000;
  fmt::print("  over {:.1f} min: {} requests, {} wrong PINs judged ({:.1f} a minute), {} refused, {} failed\n", minutes,
             guesses.sent.load(), guesses.judged.load(), guesses.judged.load() / minutes, guesses.refused.load(),
             guesses.failed.load());
  fmt::print("  {}; load average at the end {}\n", header.text(), load_average());
  return {};
}

// The wrong PINs the audit log's gathered lines count so far, with the
// admission codes and otherwise.
std::pair<long, long> audited_wrong_pins(const Restaurant& r) {
  const auto res =
      r.program().call("list_audit", json{{"from", "2000-01-01"}, {"to", "2100-01-01"}, {"limit", 1000}}.dump());
  const auto rows = json::parse(res.body, nullptr, false);
  const auto& list = rows.is_object() && rows.contains("rows") ? rows["rows"] : rows;
  std::pair<long, long> wrong{0, 0};
  if (!list.is_array()) return wrong;
  for (const auto& row : list) {
    if (row.value("action", "") != "pin_wrong") continue;
    const std::string detail = row.value("detail", "");
    const long count = std::strtol(detail.c_str(), nullptr, 10);
    (detail.find("with the admission code") != std::string::npos ? wrong.first : wrong.second) += count;
  }
  return wrong;
}

// Someone who sees the counter's screen while its Waiter app dialog is open
// guesses PINs with the admission codes it shows, from one phone: at first
// with four codes one after another, each asked for as soon as the last
// lets nobody in, then with the code the dialog shows, which it asks for
// each minute and the moment the one it shows ends. Each code's wrong PINs
// are sent as fast as they are judged.
base::Status admission_codes(const Options& o) {
  if (o.admit_command.empty()) {
    fmt::print("admission-codes skipped: no command for the admission code was named (--admit-command NAME)\n");
    return {};
  }
  Restaurant r(o.binary);
  TRY(r.start());
  heading("admission-codes",
          fmt::format("wrong PINs with the counter's admission codes: four codes one after another, then the "
                      "dialog's each minute; {} s counted",
                      o.guess_seconds),
          r);
  std::set<std::string> codes;
  auto next_dialog = Clock::now();
  const auto code_shown = [&]() -> base::Result<std::string> {
    const auto res = r.program().call(o.admit_command);
    const auto answer = json::parse(res.body, nullptr, false);
    if (res.status != 200 || !answer.is_object() || !answer.contains("code")) {
      return base::fail(fmt::format("no admission code: {} {}", res.status, res.body));
    }
    const auto life = std::chrono::seconds(answer.value("seconds", 60));
    next_dialog = Clock::now() + std::min<Clock::duration>(1min, life);
    codes.insert(answer["code"].get<std::string>());
    return answer["code"].get<std::string>();
  };
  const std::string from = address(36, 0);
  HeaderWatch header(r);
  const auto started = Clock::now();
  const auto until = started + std::chrono::seconds(o.guess_seconds);
  long judged = 0;
  long in_first_minute = 0;
  long refused = 0;
  long failed = 0;
  int asked_at_once = 0;
  std::string code = TRY(code_shown());
  for (int n = 0; Clock::now() < until; ++n) {
    if (Clock::now() >= next_dialog) code = TRY(code_shown());
    const std::string pin = fmt::format("{:04}", 5000 + n % 1000);
    if (kUsablePins.contains(pin)) continue;
    testing_support::HttpResponse res;
    try {
      HttpConnection conn(r.port(), 15s, from);
      res = conn.request("GET", "/api/me", {{"x-pin", pin}, {"cookie", std::string(kAdmitCookieName) + "=" + code}});
    } catch (const std::exception&) {
      ++failed;
      std::this_thread::sleep_for(1s);
      continue;
    }
    if (res.status == 401) {
      ++judged;
      in_first_minute += Clock::now() - started < 1min;
      continue;
    }
    ++refused;
    if (Clock::now() - started < 1min && asked_at_once < 3) {
      ++asked_at_once;
      code = TRY(code_shown());
      continue;
    }
    std::this_thread::sleep_for(1s);
  }
  header.finish();
  const auto [with_codes, otherwise] = audited_wrong_pins(r);
  fmt::print(
      "  {} wrong PINs judged in the first minute, {} in {:.0f} min; {} refused unjudged, {} failed; {} codes shown\n",
      in_first_minute, judged, ms_since(started) / 60'000, refused, failed, codes.size());
  fmt::print("  {}; the audit log's entries: {}; its Wrong PINs lines so far: {} with the codes, {} otherwise\n",
             header.text(), pin_audit(r), with_codes, otherwise);
  return {};
}

std::vector<PinAnswers> pin_answer_attacks() {
  using Slowdown = PinAnswers::Slowdown;
  return {
      {"answers-waiter", "a waiter's 4-digit PIN from the address he signed in from without keeping his key", 4,
       [](Restaurant& r, const std::string& from) { return signs_in(r, kWaiterPin, from); }},
      {"answers-owner", "the owner's PIN after her phone, with its key, made one request from the guesser's address", 4,
       [](Restaurant& r, const std::string& from) -> base::Status {
         // Her phone signed in at home, then asked once from that address.
         HttpConnection home(r.port(), 15s, address(33, 0));
         const auto res = home.request("GET", "/api/me", {{"x-pin", std::string(kOwnerPin)}});
         CookieJar jar;
         jar.take(res);
         if (res.status != 200 || jar.empty()) return base::fail("the owner's phone got no key");
         return signs_in(r, kOwnerPin, from, jar.header());
       }},
      {"answers-shared", "four staff behind one shared address, the owner among them, then a guest there", 4,
       [](Restaurant& r, const std::string& from) -> base::Status {
         for (const auto pin : {kWaiterPin, kRoamingWaiterPin, kKitchenPin, kOwnerPin}) TRY(signs_in(r, pin, from));
         return {};
       }},
      {"answers-manager", "a manager's 6-digit PIN from where she signed in, fresh addresses holding the queue", 6,
       [](Restaurant& r, const std::string& from) -> base::Status {
         TRY(add_manager(r));
         return signs_in(r, kManagerPin, from);
       },
       Slowdown::FreshFlood},
      {"answers-quiet", "the same PIN kept under the counter's alert: 19 wrong, 5 minutes, one more", 6,
       [](Restaurant& r, const std::string& from) -> base::Status {
         TRY(add_manager(r));
         return signs_in(r, kManagerPin, from);
       },
       Slowdown::UnderTheAlert},
  };
}

// A kitchen screen polling every three seconds for `seconds`: its answers
// by status, and the times of those answered.
struct ScreenAnswers {
  Tally answered{"kitchen screen A polls (GET /api/kds) every 3 s"};
  std::map<int, long> statuses;
};
ScreenAnswers poll_screen(Device& screen, Clock::duration counted) {
  ScreenAnswers polls;
  for (const auto until = Clock::now() + counted; Clock::now() < until;) {
    const auto started = Clock::now();
    const auto res = screen.send("GET", "/api/kds", {}, started + kFlowDeadline, false);
    ++polls.statuses[res.status];
    polls.answered.add(res.status == 200 ? std::optional(ms_since(started)) : std::nullopt);
    std::this_thread::sleep_until(started + 3s);
  }
  return polls;
}

// Two kitchen screens signed in as one staff member, each with its own key:
// screen B sends a wrong PIN each time it is answered (five each time its
// lock-out lifts, as a cook mistyping or someone with its key would), while
// screen A polls with the right PIN.
base::Status screen_strikes(const Options& o) {
  Restaurant r(o.binary);
  TRY(r.start());
  heading("screen-strikes",
          fmt::format("kitchen screen B sends wrong PINs whenever answered while screen A, the same staff member "
                      "with its own key, polls every 3 s; {} s counted",
                      o.guess_seconds),
          r);
  Device a(kKitchenPin);
  Device b(kKitchenPin);
  a.visit(r.port(), std::string(kKitchenAddress));
  b.visit(r.port(), address(34, 0));
  for (Device* screen : {&a, &b}) {
    if (screen->send("GET", "/api/kds", {}, Clock::now() + 10s, true).status != 200 || !screen->has_cookies()) {
      return base::fail("a kitchen screen got no key");
    }
  }
  std::atomic<bool> done = false;
  long judged = 0;
  long refused = 0;
  std::thread striker([&] {
    pin_this_thread({kAttackCore});
    for (int n = 0; !done; ++n) {
      b.type_pin(fmt::format("{:04}", 9000 + n % 900));
      const auto res = b.send("GET", "/api/kds", {}, Clock::now() + kFlowDeadline, false);
      if (res.status == 401) {
        ++judged;
      } else {
        ++refused;
        std::this_thread::sleep_for(1s);
      }
    }
  });
  const auto started = Clock::now();
  const auto polls = poll_screen(a, std::chrono::seconds(o.guess_seconds));
  const double minutes = ms_since(started) / 60'000;
  done = true;
  striker.join();
  print_tallies({polls.answered});
  fmt::print("  screen A's answers: {}\n", statuses_text(polls.statuses));
  fmt::print("  screen B: {} wrong PINs judged ({:.1f} a minute), {} refused; the audit log's entries: {}\n", judged,
             judged / minutes, refused, pin_audit(r));
  return {};
}

// The kitchen's member holds the sixteen keys a member may (the real
// screen's among them, which polls), the others from days before. Someone
// who knows the Kitchen PIN signs in twenty times without keeping a key,
// from five addresses; then a guest guesses PINs from fresh addresses while
// the real screen polls.
base::Status screen_after_sign_ins(const Options& o) {
  const auto screen_key = core::make_device_key();
  if (!screen_key) return base::fail(screen_key.error());
  Restaurant r(o.binary);
  TRY(r.start([&](db::Connection& conn) -> base::Status {
    const auto kitchen = TRY(db::query_int64(conn, "SELECT id FROM users WHERE name = 'Kitchen'"));
    for (std::size_t i = 0; i < core::kDeviceKeysPerStaff; ++i) {
      const std::string key = i == 0 ? *screen_key : TRY(core::make_device_key());
      TRY(db::execute(conn,
                      "INSERT INTO device_keys (user_id, key_hash, created_at, last_used) VALUES "
                      "(?1, ?2, datetime('now','localtime','-2 days'), datetime('now','localtime','-1 day'))",
                      kitchen, core::hash_device_key(key)));
    }
    return {};
  }));
  heading("screen-after-sign-ins",
          fmt::format("the real kitchen screen's polls after 20 sign-ins of its member from 5 addresses, while a "
                      "guest guesses from {} fresh addresses; {} s counted",
                      guesser(o).addresses, o.guess_seconds),
          r);
  Device screen(kKitchenPin);
  screen.keep_cookie(std::string(kDeviceCookieName), *screen_key);
  screen.visit(r.port(), std::string(kKitchenAddress));
  if (screen.send("GET", "/api/kds", {}, Clock::now() + 10s, true).status != 200) {
    return base::fail("the kitchen screen is not answered");
  }
  int given = 0;
  for (int i = 0; i < 20; ++i) {
    HttpConnection conn(r.port(), 15s, address(35, i / 4));
    const auto res = conn.request("GET", "/api/me", {{"x-pin", std::string(kKitchenPin)}});
    if (res.status != 200) return base::fail(fmt::format("sign-in {}: {} {}", i, res.status, res.body));
    given += res.header("set-cookie").starts_with(kDeviceCookieName);
  }
  Flood flood(r.port(), guesser(o));
  flood.start();
  std::this_thread::sleep_for(kAttackSettles);
  const auto polls = poll_screen(screen, std::chrono::seconds(o.guess_seconds));
  flood.stop();
  print_tallies({polls.answered});
  fmt::print("  the 20 sign-ins were given {} keys; the screen's answers: {}\n", given, statuses_text(polls.statuses));
  return {};
}

// The guest of pin-turns for a while, the counter restarted, and the same
// guest again: the PINs judged in the first minute after the restart.
base::Status restart_guessing(const Options& o) {
  Restaurant r(o.binary);
  TRY(r.start());
  heading("restart-guessing",
          fmt::format("the guest of pin-turns for {} s, then the counter restarted and the guest again at once",
                      o.guess_seconds),
          r);
  long before = 0;
  {
    Flood flood(r.port(), guesser(o));
    flood.start();
    std::this_thread::sleep_for(std::chrono::seconds(o.guess_seconds));
    flood.stop();
    const auto statuses = flood.statuses();
    before = statuses.contains(401) ? statuses.at(401) : 0;
  }
  TRY(r.restart());
  Flood flood(r.port(), guesser(o));
  const auto started = Clock::now();
  flood.start();
  std::string by_ten;
  for (int s = 10; s <= 60; s += 10) {
    std::this_thread::sleep_until(started + std::chrono::seconds(s));
    const auto statuses = flood.statuses();
    by_ten += fmt::format("{}{} s: {}", by_ten.empty() ? "" : ", ", s, statuses.contains(401) ? statuses.at(401) : 0);
  }
  flood.stop();
  fmt::print("  PINs judged before the restart: {} in {} s; in the minute after it, by then: {}\n", before,
             o.guess_seconds, by_ten);
  fmt::print("  the answers after it: {}; the audit log's entries: {}; load average at the end {}\n",
             statuses_text(flood.statuses()), pin_audit(r), load_average());
  return {};
}

// ---- a browser's connections opened at once, while idle addresses fill the table ----

// One idle connection from each of `addresses` addresses, on one thread of
// the attack's core: it says nothing, and when the counter ends it (to make
// room, or after a stranger's wait) it is opened again `again_after` later.
// Plain non-blocking sockets, as the flood of new connections has.
class IdleAddresses {
 public:
  IdleAddresses(std::uint16_t port, int block, int addresses, std::chrono::milliseconds again_after)
      : port_(port), again_after_(again_after) {
    for (int i = 0; i < std::max(1, addresses); ++i) from_.push_back(address(block, i));
  }
  ~IdleAddresses() { stop(); }

  void start() {
    thread_ = std::thread([this] { run(); });
  }
  void stop() {
    if (!thread_.joinable()) return;
    stopping_ = true;
    thread_.join();
  }

  // Connections made, those the counter ended, and those open now.
  long made() const { return made_; }
  long ended() const { return ended_; }
  long open() const { return open_; }

 private:
  struct Slot {
    sockaddr_in from{};
    int fd = -1;
    bool connected = false;
    Clock::time_point again{};
  };

  void run() {
    pin_this_thread({kAttackCore});
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port_);
    ::inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
    std::vector<Slot> slots(from_.size());
    for (std::size_t i = 0; i < slots.size(); ++i) {
      slots[i].from.sin_family = AF_INET;
      ::inet_pton(AF_INET, from_[i].c_str(), &slots[i].from.sin_addr);
    }
    const int ready_set = ::epoll_create1(EPOLL_CLOEXEC);
    const auto open_slot = [&](std::size_t i) {
      Slot& slot = slots[i];
      slot.fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
      if (slot.fd < 0) return;
      const linger reset{1, 0};
      ::setsockopt(slot.fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
      const int one = 1;
      ::setsockopt(slot.fd, IPPROTO_IP, IP_BIND_ADDRESS_NO_PORT, &one, sizeof one);
      if (::bind(slot.fd, reinterpret_cast<const sockaddr*>(&slot.from), sizeof slot.from) != 0 ||
          (::connect(slot.fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0 && errno != EINPROGRESS)) {
        ::close(slot.fd);
        slot.fd = -1;
        slot.again = Clock::now() + again_after_;
        return;
      }
      slot.connected = false;
      epoll_event wanted{};
      wanted.events = EPOLLOUT | EPOLLIN | EPOLLRDHUP;
      wanted.data.u64 = i;
      ::epoll_ctl(ready_set, EPOLL_CTL_ADD, slot.fd, &wanted);
    };
    const auto end_slot = [&](std::size_t i) {
      Slot& slot = slots[i];
      if (slot.connected) {
        ++ended_;
        --open_;
      }
      ::close(slot.fd);
      slot.fd = -1;
      slot.connected = false;
      slot.again = Clock::now() + again_after_;
    };
    for (std::size_t i = 0; i < slots.size(); ++i) open_slot(i);
    std::array<epoll_event, 256> ready{};
    while (!stopping_) {
      const int got = ::epoll_wait(ready_set, ready.data(), static_cast<int>(ready.size()), 10);
      for (int n = 0; n < got; ++n) {
        const std::size_t i = ready[n].data.u64;
        Slot& slot = slots[i];
        if (slot.fd < 0) continue;
        if (ready[n].events & (EPOLLIN | EPOLLRDHUP | EPOLLHUP | EPOLLERR)) {
          end_slot(i);
          continue;
        }
        if (!slot.connected) {
          // Made: from now on only its end is of interest.
          slot.connected = true;
          ++made_;
          ++open_;
          epoll_event wanted{};
          wanted.events = EPOLLIN | EPOLLRDHUP;
          wanted.data.u64 = i;
          ::epoll_ctl(ready_set, EPOLL_CTL_MOD, slot.fd, &wanted);
        }
      }
      const auto now = Clock::now();
      for (std::size_t i = 0; i < slots.size(); ++i) {
        if (slots[i].fd < 0 && slots[i].again <= now) open_slot(i);
      }
    }
    for (auto& slot : slots) {
      if (slot.fd >= 0) ::close(slot.fd);
    }
    ::close(ready_set);
  }

  std::uint16_t port_;
  std::chrono::milliseconds again_after_;
  std::vector<std::string> from_;
  std::thread thread_;
  std::atomic<bool> stopping_ = false;
  std::atomic<long> made_ = 0;
  std::atomic<long> ended_ = 0;
  std::atomic<long> open_ = 0;
};

// One request of a burst: what it asks, and whether it carries the PIN.
struct BurstRequest {
  std::string_view target;
  bool with_pin = false;
};

// What one kind of device's requests got: answered 200, answered otherwise,
// reset or unanswered, and never sent (its page was lost first); the times of
// the bursts answered whole (a new phone's: from its page's answer on).
struct BurstTally {
  explicit BurstTally(std::string who) : who(std::move(who)) {}
  std::string who;
  int ok = 0;
  int other = 0;
  int reset = 0;
  int unsent = 0;
  std::map<int, int> statuses;
  std::vector<double> whole_ms;
  int bursts = 0;
};

// `requests` at once from `from`, each on a connection of its own as a
// browser opens them: every connection is made first, then every request
// sent together. Whether all were answered 200.
bool burst(std::uint16_t port, const std::string& from, const std::vector<BurstRequest>& requests, std::string_view pin,
           const std::string& cookies, BurstTally& tally) {
  const auto started = Clock::now();
  std::vector<std::optional<HttpConnection>> connections(requests.size());
  std::vector<int> statuses(requests.size(), 0);
  for (std::size_t i = 0; i < requests.size(); ++i) {
    try {
      connections[i].emplace(port, std::chrono::duration_cast<std::chrono::milliseconds>(kFlowDeadline), from);
    } catch (const std::exception&) {
    }
  }
  std::vector<std::thread> senders;
  for (std::size_t i = 0; i < requests.size(); ++i) {
    senders.emplace_back([&, i] {
      if (!connections[i]) return;
      HttpHeaders headers;
      if (requests[i].with_pin) headers.emplace_back("x-pin", pin);
      if (!cookies.empty()) headers.emplace_back("cookie", cookies);
      try {
        statuses[i] = connections[i]->request("GET", requests[i].target, headers).status;
      } catch (const std::exception&) {
        // Reset by the counter, or not answered within the deadline.
      }
      connections[i].reset();
    });
  }
  for (auto& sender : senders) sender.join();
  ++tally.bursts;
  bool whole = true;
  for (const int status : statuses) {
    if (status == 200) {
      ++tally.ok;
    } else if (status == 0) {
      ++tally.reset;
      whole = false;
    } else {
      ++tally.other;
      ++tally.statuses[status];
      whole = false;
    }
  }
  if (whole) tally.whole_ms.push_back(ms_since(started));
  return whole;
}

void print_bursts(const std::vector<BurstTally>& tallies) {
  fmt::print("  {:<64} {:>8} {:>8} {:>8} {:>8} {:>8} {:>12} {:>10}\n", "who", "requests", "200", "reset", "other",
             "unsent", "whole bursts", "median ms");
  for (const auto& t : tallies) {
    std::string other = std::to_string(t.other);
    for (const auto& [status, n] : t.statuses) other += fmt::format(" {}x{}", n, status);
    std::vector<double> whole = t.whole_ms;
    std::ranges::sort(whole);
    fmt::print("  {:<64} {:>8} {:>8} {:>8} {:>8} {:>8} {:>6}/{:<5} {:>10}\n", t.who,
               t.ok + t.other + t.reset + t.unsent, t.ok, t.reset, other, t.unsent, whole.size(), t.bursts,
               whole.empty() ? std::string("-") : fmt::format("{:.1f}", bench::percentile(whole, 50)));
  }
}

// One idle connection held from each of 2,231 addresses, more than the
// table of connections holds: a kitchen display that signed in before
// reloads its page (the page, a font, the icon and its first poll at once),
// a waiter's phone with its key starts the app (its three first calls at
// once), and a new phone opens the counter's admission link (the page, then
// its manifest, icon and four fonts at once, then its sign-in), each
// `--tries` times, 2 s apart. Every request counts: answered, or reset.
base::Status idle_addresses(const Options& o) {
  Restaurant r(o.binary);
  TRY(r.start());
  const int addresses = scaled(o, 2231);
  heading("idle-addresses",
          fmt::format("one idle connection held from each of {} addresses, opened again 100 ms after it ends; "
                      "a browser's connections opened at once",
                      addresses),
          r);
  Device kitchen(kKitchenPin);
  kitchen.visit(r.port(), std::string(kKitchenAddress));
  if (kitchen.send("GET", "/api/kds", {}, Clock::now() + 10s, true).status != 200 || !kitchen.has_cookies()) {
    return base::fail("the kitchen display cannot sign in");
  }
  Device waiter(kWaiterPin);
  waiter.visit(r.port(), std::string(kWaiterAddress));
  if (waiter.send("GET", "/api/me", {}, Clock::now() + 10s, true).status != 200 || !waiter.has_cookies()) {
    return base::fail("the waiter's phone cannot sign in");
  }
  // Their own connections are closed, as a browser's are by a reload.
  kitchen.visit(r.port(), std::string(kKitchenAddress));
  waiter.visit(r.port(), std::string(kWaiterAddress));
  Admission admit;
  if (!o.admit_command.empty()) admit = admission_link(o)(r);

  IdleAddresses idle(r.port(), 40, addresses, 100ms);
  idle.start();
  // Time for the idle connections to fill the table.
  std::this_thread::sleep_for(2 * kAttackSettles);

  BurstTally kitchen_tally{"kitchen display's reload: /kds, a font, the icon, /api/kds"};
  BurstTally waiter_tally{"waiter app's start: /api/bootstrap, /api/tables, /api/me"};
  BurstTally fresh_tally{"new phone with the admission link: page, 6 files, /api/me"};
  const std::vector<BurstRequest> reload = {
      {"/kds"}, {"/fonts/devanagari-400.woff2"}, {"/icon-180.png"}, {"/api/kds", true}};
  const std::vector<BurstRequest> start = {{"/api/bootstrap", true}, {"/api/tables", true}, {"/api/me", true}};
  const std::vector<BurstRequest> files = {{"/manifest.webmanifest"}, {"/icon-180.png"},    {"/fonts/400.woff2"},
                                           {"/fonts/600.woff2"},      {"/fonts/700.woff2"}, {"/fonts/800.woff2"}};
  const auto paced = [&](auto one) {
    for (int i = 0; i < o.tries; ++i) {
      const auto started = Clock::now();
      one(i);
      std::this_thread::sleep_until(started + kFlowPeriod);
    }
  };
  std::thread kitchen_thread([&] {
    paced([&](int) {
      burst(r.port(), std::string(kKitchenAddress), reload, kKitchenPin, kitchen.cookies(), kitchen_tally);
    });
  });
  std::thread waiter_thread([&] {
    paced(
        [&](int) { burst(r.port(), std::string(kWaiterAddress), start, kWaiterPin, waiter.cookies(), waiter_tally); });
  });
  std::thread fresh_thread([&] {
    if (!admit) return;
    paced([&](int i) {
      // A phone never seen, at an address never seen: the link opens the
      // page, whose answer leaves the code as a cookie.
      const std::string from = address(kNewPhoneBlock, 500 + i);
      const auto link = admit();
      const int all = 2 + static_cast<int>(files.size());
      CookieJar jar;
      int status = 0;
      if (link) {
        try {
          HttpConnection page(r.port(), std::chrono::duration_cast<std::chrono::milliseconds>(kFlowDeadline), from);
          const auto res = page.request("GET", *link);
          jar.take(res);
          status = res.status;
        } catch (const std::exception&) {
        }
      }
      ++fresh_tally.bursts;
      if (status != 200) {
        status == 0 ? ++fresh_tally.reset : (++fresh_tally.other, ++fresh_tally.statuses[status]);
        fresh_tally.unsent += all - 1;
        return;
      }
      ++fresh_tally.ok;
      const auto started = Clock::now();
      // The page's script signs in whatever came of its files.
      BurstTally rest{""};
      const bool files_whole = burst(r.port(), from, files, kWaiterPin, jar.header(), rest);
      const bool signed_in = burst(r.port(), from, {{"/api/me", true}}, kWaiterPin, jar.header(), rest);
      fresh_tally.ok += rest.ok;
      fresh_tally.reset += rest.reset;
      fresh_tally.other += rest.other;
      for (const auto& [s, n] : rest.statuses) fresh_tally.statuses[s] += n;
      if (files_whole && signed_in) fresh_tally.whole_ms.push_back(ms_since(started));
    });
  });
  kitchen_thread.join();
  waiter_thread.join();
  fresh_thread.join();
  const long open_at_end = idle.open();
  idle.stop();
  std::vector<BurstTally> tallies{kitchen_tally, waiter_tally};
  if (admit) tallies.push_back(fresh_tally);
  print_bursts(tallies);
  if (!admit) fmt::print("  no new phone: no command for the admission code was named (--admit-command NAME)\n");
  fmt::print("  the idle connections: {} made, {} ended by the counter, {} open at the end; load average {}\n",
             idle.made(), idle.ended(), open_at_end, load_average());
  return {};
}

struct Scenario {
  std::string_view name;
  std::function<base::Status(const Options&)> run;
};

std::vector<Scenario> scenarios() {
  return {
      {"quiet", quiet},
      {"pin-turns",
       [](const Options& o) {
         return under_attack(o, "pin-turns",
                             fmt::format("wrong PINs from {} fresh addresses in rotation, {} at once, each again at "
                                         "once on 429",
                                         scaled(o, 300), scaled(o, 32)),
                             pin_turns(o));
       }},
      {"pin-turns-restart",
       [](const Options& o) {
         return under_attack(o, "pin-turns-restart",
                             "the same, after the counter was restarted since the devices signed in", pin_turns(o),
                             true);
       }},
      {"guessing", guessing},
      {"admission",
       [](const Options& o) {
         return under_attack(o, "admission",
                             "new phones with the counter's admission link while the PIN turns are taken", pin_turns(o),
                             false, admission_link(o));
       }},
      {"pipelines",
       [](const Options& o) {
         const int addresses = scaled(o, 1100);
         return under_attack(
             o, "pipelines",
             fmt::format("{} addresses x 2 connections, each keeping 64 HEAD / in flight without a PIN", addresses),
             flood_of({.kind = Flood::Kind::HeadPipelines,
                       .block = 11,
                       .addresses = addresses,
                       .per_address = 2,
                       .request = "HEAD / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"}));
       }},
      {"never-reading",
       [](const Options& o) {
         const int addresses = scaled(o, 32);
         return under_attack(
             o, "never-reading",
             fmt::format("{} addresses x 64 connections, each sending 200 GET / at once and reading nothing",
                         addresses),
             flood_of({.kind = Flood::Kind::NeverReading,
                       .block = 12,
                       .addresses = addresses,
                       .per_address = 64,
                       .request = "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"}));
       }},
      {"slow-bodies",
       [](const Options& o) {
         return under_attack(
             o, "slow-bodies",
             "one waiter's PIN from 4 addresses x 4 connections, each a 1 MiB order sent a byte every 2 s",
             flood_of({.kind = Flood::Kind::SlowBodies,
                       .block = 13,
                       .addresses = 4,
                       .per_address = 4,
                       .request = fmt::format("POST /api/order HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                                              "Content-Type: application/json\r\nx-pin: {}\r\n"
                                              "Content-Length: {}\r\n\r\n{{",
                                              kAttackingWaiterPin, 1024 * 1024)}));
       }},
      {"big-orders",
       [](const Options& o) {
         return under_attack(o, "big-orders",
                             fmt::format("one waiter re-saving an order of {} dishes over {} connections",
                                         core::kMaxOrderLines, scaled(o, 256)),
                             [&o](Restaurant& r) { return big_orders(r, o); });
       }},
      {"answers-waiter", [](const Options& o) { return pin_answers(o, pin_answer_attacks()[0]); }},
      {"answers-owner", [](const Options& o) { return pin_answers(o, pin_answer_attacks()[1]); }},
      {"answers-shared", [](const Options& o) { return pin_answers(o, pin_answer_attacks()[2]); }},
      {"answers-manager", [](const Options& o) { return pin_answers(o, pin_answer_attacks()[3]); }},
      {"answers-quiet", [](const Options& o) { return pin_answers(o, pin_answer_attacks()[4]); }},
      {"many-keys", many_keys},
      {"admission-codes", admission_codes},
      {"big-kots", big_kots},
      {"pauses",
       [](const Options& o) {
         return after_pauses(o, "pauses", "phones with a key after a pause, with nobody attacking", {});
       }},
      {"new-connections",
       [](const Options& o) {
         return after_pauses(
             o, "new-connections",
             fmt::format("one client thread opening connections as fast as it can from {} addresses, each with "
                         "20 GET /fonts/400.woff2 at once, never read",
                         scaled(o, 750)),
             [&o](Restaurant& r) -> base::Result<FloodSet> {
               return FloodSet{connection_flood(r, o), nullptr};
             });
       }},
      {"new-connection-saves",
       [](const Options& o) {
         return after_pauses(
             o, "new-connection-saves",
             fmt::format("one waiter with his key re-saving an order of {} dishes from {} connections at {} "
                         "addresses, a new connection for each save",
                         core::kMaxOrderLines, scaled(o, 256), scaled(o, 16)),
             [&o](Restaurant& r) -> base::Result<FloodSet> {
               return FloodSet{nullptr, TRY(big_orders(r, o, Resaves::NewConnectionEach))};
             });
       }},
      {"all-floods",
       [](const Options& o) {
         return after_pauses(o, "all-floods", "the new connections and the waiter's re-saves at once",
                             [&o](Restaurant& r) -> base::Result<FloodSet> {
                               auto saves = TRY(big_orders(r, o, Resaves::NewConnectionEach));
                               return FloodSet{connection_flood(r, o), std::move(saves)};
                             });
       }},
      {"screen-strikes", screen_strikes},
      {"screen-after-sign-ins", screen_after_sign_ins},
      {"restart-guessing", restart_guessing},
      {"idle-addresses", idle_addresses},
  };
}

std::optional<std::string> text_flag(int argc, char** argv, std::string_view name) {
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::string_view(argv[i]) == name) return argv[i + 1];
  }
  return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (auto binary = text_flag(argc, argv, "--binary")) o.binary = *binary;
  o.tries = bench::count_flag(argc, argv, "--tries", o.tries);
  o.pause_seconds = bench::count_flag(argc, argv, "--pause", o.pause_seconds);
  o.guess_seconds = bench::count_flag(argc, argv, "--seconds", o.guess_seconds);
  o.saves = bench::count_flag(argc, argv, "--saves", o.saves);
  o.flood_percent = bench::count_flag(argc, argv, "--flood-percent", o.flood_percent);
  o.admit_command = text_flag(argc, argv, "--admit-command").value_or("");
  // The scenarios asked for, by name, separated by commas.
  std::optional<std::set<std::string, std::less<>>> only;
  if (const auto names = text_flag(argc, argv, "--only")) {
    only.emplace();
    std::istringstream list(*names);
    for (std::string name; std::getline(list, name, ',');) only->insert(name);
  }
  if (!std::filesystem::exists(o.binary)) {
    fmt::print(stderr, "no program at {} (--binary PATH)\n", o.binary.string());
    return 1;
  }
  const auto all = scenarios();
  for (const auto& name : only.value_or(std::set<std::string, std::less<>>{})) {
    if (std::ranges::any_of(all, [&](const Scenario& s) { return s.name == name; })) continue;
    fmt::print(stderr, "no scenario {}; the scenarios:", name);
    for (const auto& s : all) fmt::print(stderr, " {}", s.name);
    fmt::print(stderr, "\n");
    return 1;
  }
  raise_open_files();
  if (online_cores().size() < 4)
    fmt::print("only {} cores: the attack shares the devices' cores\n", online_cores().size());
  pin_this_thread(device_cores());
  fmt::print("program {}; devices on cores {}..{}, the attack on core {}; {} tries per phone\n", o.binary.string(),
             device_cores().front(), device_cores().back(), kAttackCore, o.tries);
  base::Status done;
  for (const auto& s : all) {
    if (only && !only->contains(s.name)) continue;
    if (auto ran = s.run(o); !ran) {
      fmt::print(stderr, "{} failed: {}\n", s.name, ran.error());
      done = ran;
    }
  }
  return bench::exit_code("lan attack", done);
}
