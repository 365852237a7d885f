#include "printer/network.h"

#include <fmt/format.h>
#include <fcntl.h>
#include <linux/tcp.h>  // the system's own tcp_info, which counts the bytes a printer acknowledged
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstring>
#include <expected>
#include <optional>
#include <string_view>
#include <thread>
#include <utility>

namespace printer {

namespace {

using Clock = std::chrono::steady_clock;

struct Address {
  sockaddr_storage storage{};
  socklen_t length = 0;
  int family = AF_UNSPEC;
};

// The cashier's sentences for a printer that cannot be used: which printer,
// that nothing is lost (the bill or ticket stays in the program), and what to
// check before printing again. The system's own words ("Connection refused
// (os error 111)") would tell a cashier nothing, and are left out.
constexpr std::string_view kCheckPower =
    "Nothing is lost: check that the printer is switched on and connected to the network, then print again.";
constexpr std::string_view kCheckPaper =
    "Nothing is lost: check that the printer is switched on, connected and has paper, then print again.";
constexpr std::string_view kCheckAddress =
    "Nothing is lost: check the printer's address in Settings → Printers, then print again.";
// A printer that acknowledged part of a job holds it, and prints it once it
// reads again: the cashier looks at what came out before printing it all again.
constexpr std::string_view kCheckWhatCameOut =
    "check what came out, and that the printer is switched on, connected and has paper, then print again.";

// "Kitchen printer (192.168.1.60:9100)", or "The printer at 192.168.1.60:9100" for one without a name.
std::string printer_title(std::string_view name, const std::string& host, std::uint16_t port) {
  if (name.empty()) return fmt::format("The printer at {}:{}", host, port);
  return fmt::format("{} printer ({}:{})", name, host, port);
}

std::string address_not_found(std::string_view name, const std::string& host) {
  const std::string who = name.empty() ? std::string("The printer") : fmt::format("{} printer", name);
  return fmt::format("{}: no device called \"{}\" was found on the network. {}", who, host, kCheckAddress);
}

// Why a connection was not made: nothing answered in time, or something refused it.
enum class ConnectFailure { Silent, Refused };

// The first address of host:port, or nullopt when there is none. An IP address
// is taken as it is; anything else (a name, or an address with blanks around
// it) goes to the resolver unchanged.
std::optional<Address> resolve(const std::string& host, std::uint16_t port) {
  const std::string service = std::to_string(port);
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV;
  addrinfo* found = nullptr;
  int code = getaddrinfo(host.c_str(), service.c_str(), &hints, &found);
  if (code == EAI_NONAME) {
    hints.ai_flags = AI_NUMERICSERV;
    code = getaddrinfo(host.c_str(), service.c_str(), &hints, &found);
  }
  if (code != 0 || !found) return std::nullopt;
  Address address;
  std::memcpy(&address.storage, found->ai_addr, found->ai_addrlen);
  address.length = found->ai_addrlen;
  address.family = found->ai_family;
  freeaddrinfo(found);
  return address;
}

// poll() for one event on one socket within `limit`, repeated when a signal
// interrupts it. Answers poll's count: 0 on time-out.
int poll_for(int fd, short events, Clock::time_point deadline) {
  for (;;) {
    const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now()).count();
    pollfd p{fd, events, 0};
    const int ready = ::poll(&p, 1, left > 0 ? static_cast<int>(left) : 0);
    if (ready < 0 && errno == EINTR) continue;
    return ready;
  }
}

// What the printer's system has acknowledged on a connection, counted from
// its start, and whether the connection has ended (closed by both ends, or
// reset), after which nothing more is acknowledged. The count stays as it
// was when the connection ended: a reset throws away what was still waiting
// to be sent, not what the printer had acknowledged. Nullopt when the system
// does not say.
struct Acknowledged {
  std::uint64_t bytes = 0;
  bool ended = false;
};

std::optional<Acknowledged> acknowledged(int fd) {
  // TCP_CLOSE of <netinet/tcp.h>, which cannot be included beside <linux/tcp.h>.
  constexpr std::uint8_t kClosed = 7;
  tcp_info info{};
  socklen_t length = sizeof info;
  if (::getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &length) != 0) return std::nullopt;
  if (length < offsetof(tcp_info, tcpi_bytes_acked) + sizeof info.tcpi_bytes_acked) return std::nullopt;
  return Acknowledged{info.tcpi_bytes_acked, info.tcpi_state == kClosed};
}

// Whether a reset came right behind the printer's close: a printer that
// half-closes and then closes with the job unread sends both.
bool reset_pending(int fd) {
  int error = 0;
  socklen_t length = sizeof error;
  return ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error != 0;
}

// A connected blocking socket, or why there is none: nothing answered in
// time, or the attempt failed (refused, no route, no socket).
std::expected<int, ConnectFailure> connect_within(const Address& address, milliseconds timeout) {
  const int fd = ::socket(address.family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return std::unexpected(ConnectFailure::Refused);
  auto give_up = [fd](ConnectFailure why) {
    ::close(fd);
    return std::unexpected(why);
  };
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address.storage), address.length) != 0) {
    if (errno != EINPROGRESS) return give_up(ConnectFailure::Refused);
    const int ready = poll_for(fd, POLLOUT, Clock::now() + timeout);
    if (ready < 0) return give_up(ConnectFailure::Refused);
    if (ready == 0) return give_up(ConnectFailure::Silent);
    int error = 0;
    socklen_t length = sizeof error;
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0) {
      return give_up(error == ETIMEDOUT ? ConnectFailure::Silent : ConnectFailure::Refused);
    }
  }
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) return give_up(ConnectFailure::Refused);
  return fd;
}

}  // namespace

base::Error stopped_part_way(std::string_view title, std::uint64_t sent, std::optional<std::uint64_t> acknowledged) {
  // Unless the system says the printer acknowledged none of it, whatever was sent may be on paper.
  const bool part_may_be_printed = acknowledged ? *acknowledged > 0 : sent > 0;
  if (part_may_be_printed) {
    return {base::ErrorKind::Refused,
            fmt::format("{} stopped taking the print part-way and may have printed part of it: {}", title,
                        kCheckWhatCameOut),
            base::Cause::PrinterTookPart};
  }
  return {base::ErrorKind::Refused, fmt::format("{} stopped taking the print part-way. {}", title, kCheckPaper)};
}

base::Error dropped_after_taking(std::string_view title) {
  return {base::ErrorKind::Refused,
          fmt::format("{} took the print, then dropped the connection without finishing it, and may not have "
                      "printed it: {}",
                      title, kCheckWhatCameOut),
          base::Cause::PrinterReset};
}

base::Result<PrinterConnection> PrinterConnection::open(const std::string& host, std::uint16_t port,
                                                        std::string_view name, milliseconds connect_timeout,
                                                        milliseconds send_timeout) {
  const auto address = resolve(host, port);
  if (!address) return base::fail(address_not_found(name, host));
  std::string title = printer_title(name, host, port);
  auto fd = connect_within(*address, connect_timeout);
  if (!fd) {
    const std::string_view what = fd.error() == ConnectFailure::Silent ? "did not answer" : "is not reachable";
    return base::fail(fmt::format("{} {}. {}", title, what, kCheckPower));
  }
  PrinterConnection connection(*fd, std::move(title), send_timeout);
  // The system counts the connection's opening in what the printer acknowledged.
  connection.acknowledged_at_open_ = acknowledged(*fd).value_or(Acknowledged{}).bytes;
  const auto ms = send_timeout.count();
  timeval tv{static_cast<time_t>(ms / 1000), static_cast<suseconds_t>((ms % 1000) * 1000)};
  // Without the time-out a printer that stops reading would hang the till;
  // a system that refuses the option still gets the job sent.
  (void)::setsockopt(*fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
  return connection;
}

PrinterConnection::PrinterConnection(PrinterConnection&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      title_(std::move(other.title_)),
      send_timeout_(other.send_timeout_),
      sent_(other.sent_),
      acknowledged_at_open_(other.acknowledged_at_open_),
      failed_(std::move(other.failed_)) {}

PrinterConnection& PrinterConnection::operator=(PrinterConnection&& other) noexcept {
  if (this != &other) {
    reset();
    fd_ = std::exchange(other.fd_, -1);
    title_ = std::move(other.title_);
    send_timeout_ = other.send_timeout_;
    sent_ = other.sent_;
    acknowledged_at_open_ = other.acknowledged_at_open_;
    failed_ = std::move(other.failed_);
  }
  return *this;
}

PrinterConnection::~PrinterConnection() { reset(); }

// A printer that stops reading (its paper ran out, its cover was opened)
// leaves the end of the job in the system's buffer. Closed, the socket goes on
// sending it, for minutes, and the printer prints the whole job once it reads
// again: after the cashier was told the print failed and printed it again, so
// the kitchen makes it twice. So a connection whose job did not succeed ends
// with a reset (a linger of zero), which throws away what the system still
// holds and tells the printer the connection is gone. What the printer
// acknowledged is already its own; the cashier's sentence says so. Every
// failure ends here, and so does a connection given up before `finish`.
void PrinterConnection::reset() noexcept {
  if (fd_ < 0) return;
  const linger at_once{1, 0};
  (void)::setsockopt(fd_, SOL_SOCKET, SO_LINGER, &at_once, sizeof at_once);
  ::close(std::exchange(fd_, -1));
}

std::unexpected<base::Error> PrinterConnection::stopped() {
  std::optional<std::uint64_t> taken;  // of the job, leaving out the connection's opening
  if (const auto seen = acknowledged(fd_)) taken = seen->bytes - std::min(seen->bytes, acknowledged_at_open_);
  reset();
  failed_ = stopped_part_way(title_, sent_, taken);
  return base::fail(*failed_);
}

std::unexpected<base::Error> PrinterConnection::dropped_after_taking() {
  reset();
  failed_ = printer::dropped_after_taking(title_);
  return base::fail(*failed_);
}

base::Status PrinterConnection::send_all(std::span<const std::uint8_t> bytes) {
  if (failed_) return base::fail(*failed_);
  while (!bytes.empty()) {
    const std::size_t chunk = std::min<std::size_t>(bytes.size(), INT_MAX);
    const ssize_t sent = ::send(fd_, bytes.data(), chunk, MSG_NOSIGNAL);
    if (sent < 0) {
      if (errno == EINTR) continue;
      return stopped();
    }
    if (sent == 0) return stopped();
    sent_ += static_cast<std::uint64_t>(sent);
    bytes = bytes.subspan(static_cast<std::size_t>(sent));
  }
  return {};
}

// Closing a socket that still holds unread bytes (printers send status bytes
// of their own accord) resets the connection, and the printer may then drop
// the end of the job it has not read yet, while we would report success. So
// the job ends with a half-close, whatever the printer sends is read and
// dropped until it closes its side or the limit passes, and only then is the
// socket closed.
//
// A send ends when the system has taken the bytes, not the printer: the end
// of the job may still wait in the system's buffer. A printer that drops the
// connection (a reset) before its system acknowledged every byte has not
// taken the job, and the cashier must hear it. Waiting for the
// acknowledgement is still sending, so it gives up as a stalled send does:
// when the printer acknowledges nothing more for the send time-out.
//
// Nor has one that acknowledged every byte and then reset the connection:
// its system took the job into the printer's buffer, but a printer that read
// the job closes its side, and one that resets it has, as a rule, thrown
// away what it had not read (its firmware fell over, or it closed with the
// job unread). That print may not have printed, or only part of it; the
// cashier is told so, and the page keeps it for the cashier to print again
// or dismiss. So the end of the connection is read until the printer closes
// its side, resets it, or keeps it open past the drain limit (printed).
base::Status PrinterConnection::finish(milliseconds drain_limit) {
  if (failed_) return base::fail(*failed_);
  if (fd_ < 0) return {};
  ::shutdown(fd_, SHUT_WR);
  // Acknowledgements wake no poll: while some are missing, look again this often.
  constexpr milliseconds kAcknowledgementCheck{20};
  const auto drained_by = Clock::now() + drain_limit;
  auto progressed_at = Clock::now();
  auto seen = acknowledged(fd_);
  bool reading = true;  // until the printer closes its side or the connection fails
  bool was_reset = false;
  char discard[512];
  for (;;) {
    // A system that does not count acknowledgements leaves the judgement to the end of the connection.
    const bool taken = !seen || seen->bytes >= acknowledged_at_open_ + sent_;
    const bool ended = seen && seen->ended;
    const auto now = Clock::now();
    if (was_reset) return taken ? dropped_after_taking() : stopped();
    // An ended connection still being read is read to its end, which tells a close from a reset.
    if (taken && (!reading || now >= drained_by)) break;
    if (!taken && ((ended && !reading) || now - progressed_at >= send_timeout_)) return stopped();
    const auto until = taken ? drained_by : std::min(now + kAcknowledgementCheck, progressed_at + send_timeout_);
    if (!reading) {
      std::this_thread::sleep_until(until);
    } else if (poll_for(fd_, POLLIN, until) > 0) {
      const ssize_t got = ::recv(fd_, discard, sizeof discard, 0);
      if (got < 0 && errno != EINTR) {
        reading = false;
        was_reset = true;  // ECONNRESET, or the connection failed otherwise: no close of the printer's
      } else if (got == 0) {
        reading = false;
        was_reset = reset_pending(fd_);
      }
    }
    const auto now_seen = acknowledged(fd_);
    if (now_seen && seen && now_seen->bytes > seen->bytes) progressed_at = Clock::now();
    seen = now_seen;
  }
  ::close(std::exchange(fd_, -1));
  return {};
}

base::Status print_escpos(const std::string& host, std::uint16_t port, const std::vector<PrintLine>& lines, bool cut,
                          bool open_drawer, std::string_view name) {
  auto connection = TRY(PrinterConnection::open(host, port, name));
  const Bytes job = encode_escpos(lines, cut, open_drawer);
  TRY(connection.send_all(job));
  return connection.finish();
}

bool probe_printer(const std::string& host, std::uint16_t port, milliseconds timeout) {
  const auto address = resolve(host, port);
  if (!address) return false;
  auto fd = connect_within(*address, timeout);
  if (!fd) return false;
  ::close(*fd);
  return true;
}

}  // namespace printer
