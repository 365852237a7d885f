#pragma once
// Receipt printers on the restaurant network take raw ESC/POS on a TCP port
// (9100 by default). Nothing the printer sends back is read as an answer: one
// whose system acknowledges every byte of the job and then closes its side
// (or keeps the connection open) has printed it. How a print that did not
// print ended is told beside the cashier's sentence (base::Cause): nothing
// of it reached the printer (none), the printer took it whole and then reset
// the connection (PrinterReset: it may not have printed it), or it took part
// of it before it stopped (PrinterTookPart: that part may be on paper).

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/result.h"
#include "printer/escpos.h"
#include "printer/print_line.h"

namespace printer {

using std::chrono::milliseconds;

inline constexpr milliseconds kConnectTimeout{3000};
inline constexpr milliseconds kSendTimeout{5000};
inline constexpr milliseconds kDrainLimit{1000};
inline constexpr milliseconds kProbeTimeout{1500};

// One open TCP connection to a printer. A job the printer did not take ends
// the connection with a reset, whatever failed and wherever (a send, the wait
// for the printer's acknowledgement, the printer's own reset, or a connection
// given up before `finish`): the printer gets nothing more of a print the
// cashier was told failed, as the comment in the source says.
class PrinterConnection {
 public:
  // Resolves `host` (an IP address as it stands, else through the system
  // resolver; only the first address is tried) and connects. A single stalled
  // send gives up after `send_timeout`. `name` is the printer's name as the
  // owner set it up ("Kitchen"), which the cashier's sentences use when it
  // fails; without one they name the address alone.
  static base::Result<PrinterConnection> open(const std::string& host, std::uint16_t port, std::string_view name = {},
                                              milliseconds connect_timeout = kConnectTimeout,
                                              milliseconds send_timeout = kSendTimeout);
  PrinterConnection(PrinterConnection&& other) noexcept;
  PrinterConnection& operator=(PrinterConnection&& other) noexcept;
  PrinterConnection(const PrinterConnection&) = delete;
  PrinterConnection& operator=(const PrinterConnection&) = delete;
  // A connection whose `finish` did not succeed is reset.
  ~PrinterConnection();

  // Sends every byte; the error is the text the cashier sees. A failure
  // resets the connection, and every later call answers the same failure.
  base::Status send_all(std::span<const std::uint8_t> bytes);
  // Ends the job and closes. Fails, as a stalled send does, when the printer
  // ends the connection or stops acknowledging before it acknowledged every
  // byte sent; and with base::Cause::PrinterReset when it acknowledged them
  // all and then reset the connection instead of closing its side: see the
  // comment in the source.
  base::Status finish(milliseconds drain_limit = kDrainLimit);

 private:
  PrinterConnection(int fd, std::string title, milliseconds send_timeout)
      : fd_(fd), title_(std::move(title)), send_timeout_(send_timeout) {}
  // The failure of a job the printer stopped taking, in the cashier's words;
  // resets the connection.
  std::unexpected<base::Error> stopped();
  // The failure of a job the printer took whole and then reset the connection.
  std::unexpected<base::Error> dropped_after_taking();
  void reset() noexcept;

  int fd_ = -1;
  std::string title_;  // how the cashier's sentences name this printer
  milliseconds send_timeout_;
  std::uint64_t sent_ = 0;                  // bytes the system took to send
  std::uint64_t acknowledged_at_open_ = 0;  // what the system counted acknowledged before the job
  std::optional<base::Error> failed_;       // set once the job failed and the connection was reset
};

// The failure of a printer (`title`, "Kitchen printer (192.168.1.60:9100)")
// that stopped taking a job of which the system sent `sent` bytes, and the
// printer acknowledged `acknowledged` (nullopt when the system does not say):
// the cashier's sentence, and base::Cause::PrinterTookPart when part of it may
// be on paper. What the printer acknowledged it holds, and may print; what it
// did not, it never gets.
base::Error stopped_part_way(std::string_view title, std::uint64_t sent, std::optional<std::uint64_t> acknowledged);

// The failure of a printer that acknowledged a whole job and then reset the
// connection: base::Cause::PrinterReset beside the cashier's sentence.
base::Error dropped_after_taking(std::string_view title);

// `print_escpos`: encodes the lines and sends them to host:port; `name` as for
// `PrinterConnection::open`.
base::Status print_escpos(const std::string& host, std::uint16_t port, const std::vector<PrintLine>& lines, bool cut,
                          bool open_drawer, std::string_view name = {});

// `printer_ping`'s probe: whether host:port accepts a TCP connection in time.
bool probe_printer(const std::string& host, std::uint16_t port, milliseconds timeout = kProbeTimeout);

}  // namespace printer
