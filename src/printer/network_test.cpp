#include "printer/network.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "printer/fake_printer_test_support.h"

namespace printer {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using test_support::FakePrinter;

std::string as_string(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

const std::vector<PrintLine> kBill = {
    PrintLine{.text = "Hotel Sahyadri", .bold = true, .center = true, .large = true},
    PrintLine{.text = "Misal Pav x2      160.00"},
    PrintLine{.text = "", .qr = "upi://pay?pa=sahyadri@upi&am=160"},
};

TEST(PrintEscpos, ThePrinterReceivesExactlyTheEncodedJob) {
  FakePrinter printer;
  ASSERT_TRUE(print_escpos("127.0.0.1", printer.port(), kBill, true, true));
  // Opening the drawer alone: an empty job with only the pulse.
  ASSERT_TRUE(print_escpos("127.0.0.1", printer.port(), {}, false, true));
  const auto jobs = printer.jobs(2);
  ASSERT_EQ(jobs.size(), 2u);
  EXPECT_EQ(jobs[0], as_string(encode_escpos(kBill, true, true)));
  EXPECT_EQ(jobs[1], as_string(encode_escpos({}, false, true)));
}

// A printer that cannot be reached is named as the owner set it up, beside
// its address, with what to do; never in the system's words ("Connection
// refused (os error 111)"), which tell the cashier nothing.
TEST(PrintEscpos, AnUnreachablePrinterIsNamedInTheCashiersWords) {
  test_support::RefusingPort refusing;
  const std::string at = fmt::format("127.0.0.1:{}", refusing.port());
  const std::string check =
      "Nothing is lost: check that the printer is switched on and connected to the network, then print again.";
  const std::string check_address =
      "Nothing is lost: check the printer's address in Settings → Printers, then print again.";
  struct Case {
    std::string host;
    std::uint16_t port;
    std::string name;
    std::string want;
  } cases[] = {
      {"127.0.0.1", refusing.port(), "Kitchen", fmt::format("Kitchen printer ({}) is not reachable. {}", at, check)},
      {"127.0.0.1", refusing.port(), "", fmt::format("The printer at {} is not reachable. {}", at, check)},
      {"printer.invalid", 9100, "Bill",
       fmt::format("Bill printer: no device called \"printer.invalid\" was found on the network. {}", check_address)},
      // Not trimmed: with a blank it is no IP address and goes to the resolver.
      {" 127.0.0.1", 9100, "",
       fmt::format("The printer: no device called \" 127.0.0.1\" was found on the network. {}", check_address)},
  };
  for (const auto& c : cases) {
    auto result = print_escpos(c.host, c.port, kBill, true, false, c.name);
    ASSERT_FALSE(result) << c.host;
    EXPECT_EQ(result.error().text, c.want);
    EXPECT_EQ(result.error().kind, base::ErrorKind::Refused) << c.want;
    EXPECT_EQ(result.error().cause, base::Cause::None) << c.want;  // nothing of it reached a printer
  }
}

TEST(PrintEscpos, ASwitchedOffPrinterTimesOutAfterThreeSeconds) {
  test_support::SilentPort silent;
  const auto start = Clock::now();
  auto result = print_escpos("127.0.0.1", silent.port(), kBill, true, false, "Bill");
  const auto took = Clock::now() - start;
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().text,
            fmt::format("Bill printer (127.0.0.1:{}) did not answer. Nothing is lost: check that the printer is "
                        "switched on and connected to the network, then print again.",
                        silent.port()));
  EXPECT_GE(took, 2900ms);
  EXPECT_LT(took, 4500ms);
}

// A printer that answers with status bytes and reads the job late: closing the
// socket with those bytes unread would reset the connection and drop the end
// of the job still on its way.
TEST(PrintEscpos, StatusBytesFromThePrinterDoNotCostTheEndOfTheJob) {
  FakePrinter printer({.greeting = "\x12\x00\x00\x0F", .read_delay = 300ms});
  std::vector<PrintLine> long_job = kBill;
  Bytes rows(72 * 20000, 0xAA);
  long_job.push_back(PrintLine{.image = RasterImage{72, 20000, ""}});
  // Base64 of 0xAA bytes: "qqqq" per three.
  long_job.back().image->data = std::string(rows.size() / 3 * 4, 'q');
  ASSERT_TRUE(print_escpos("127.0.0.1", printer.port(), long_job, true, false));
  const auto jobs = printer.jobs(1);
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0].size(), encode_escpos(long_job, true, false).size());
  EXPECT_EQ(jobs[0], as_string(encode_escpos(long_job, true, false)));
}

TEST(PrintEscpos, APrinterThatKeepsTheConnectionOpenIsLeftAfterOneSecond) {
  FakePrinter printer({.greeting = "\x12", .closes_after_job = false});
  const auto start = Clock::now();
  ASSERT_TRUE(print_escpos("127.0.0.1", printer.port(), kBill, true, false));
  const auto took = Clock::now() - start;
  EXPECT_GE(took, 900ms);
  EXPECT_LT(took, 1800ms);
  EXPECT_EQ(printer.jobs(1).at(0), as_string(encode_escpos(kBill, true, false)));
}

// What the cashier is told of a job the printer acknowledged part of.
std::string may_have_printed_part(std::uint16_t port) {
  return fmt::format(
      "Kitchen printer (127.0.0.1:{}) stopped taking the print part-way and may have printed part of it: check what "
      "came out, and that the printer is switched on, connected and has paper, then print again.",
      port);
}

// What the cashier is told of a job the printer took whole and then dropped with a reset.
std::string may_not_have_printed(std::uint16_t port) {
  return fmt::format(
      "Kitchen printer (127.0.0.1:{}) took the print, then dropped the connection without finishing it, and may not "
      "have printed it: check what came out, and that the printer is switched on, connected and has paper, then "
      "print again.",
      port);
}

// Whether the printer may hold part of a job it stopped taking is told by what
// it acknowledged: a reset throws away the rest, so a job it acknowledged none
// of never reaches its paper. The cause says it beside the sentence.
TEST(PrinterConnection, ACashierIsToldOfAPartPrintedOnlyWhenThePrinterAcknowledgedSomeOfTheJob) {
  const std::string title = "Kitchen printer (192.168.1.60:9100)";
  const std::string nothing_lost =
      "Kitchen printer (192.168.1.60:9100) stopped taking the print part-way. Nothing is lost: check that the "
      "printer is switched on, connected and has paper, then print again.";
  const std::string part =
      "Kitchen printer (192.168.1.60:9100) stopped taking the print part-way and may have printed part of it: check "
      "what came out, and that the printer is switched on, connected and has paper, then print again.";
  using base::Cause;
  struct Case {
    std::uint64_t sent;
    std::optional<std::uint64_t> acknowledged;
    std::string want;
    Cause cause;
  } cases[] = {
      {0, 0, nothing_lost, Cause::None},                   // dropped before the system took a byte
      {7418, 0, nothing_lost, Cause::None},                // sent, and none of it acknowledged
      {7418, 1, part, Cause::PrinterTookPart},             // the printer's first byte
      {7418, 4096, part, Cause::PrinterTookPart},          // what its buffer held
      {7418, 7418, part, Cause::PrinterTookPart},          // all that was sent, of a job not sent in full
      {7418, std::nullopt, part, Cause::PrinterTookPart},  // a system that does not say
      {0, std::nullopt, nothing_lost, Cause::None},        // nothing sent, whatever the system says
  };
  for (const auto& c : cases) {
    const base::Error error = stopped_part_way(title, c.sent, c.acknowledged);
    const std::string label =
        fmt::format("{} sent, {} acknowledged", c.sent, c.acknowledged ? std::to_string(*c.acknowledged) : "unknown");
    EXPECT_EQ(error.text, c.want) << label;
    EXPECT_EQ(error.cause, c.cause) << label;
    EXPECT_EQ(error.kind, base::ErrorKind::Refused) << label;
  }
}

// A bill of 288,000 bytes: far more than a printer's system holds unread, so
// one that drops the connection part-way has not acknowledged it all.
std::vector<PrintLine> long_bill() {
  std::vector<PrintLine> lines = kBill;
  lines.push_back(PrintLine{.image = RasterImage{72, 4000, ""}});
  lines.back().image->data = std::string(72 * 4000 / 3 * 4, 'q');
  return lines;
}

// A print is done only once the printer's system acknowledged every byte of
// the job and the printer closed its side, or kept the connection open past
// the drain limit. One that drops the connection with a reset while part of
// the job is still unacknowledged has taken part of it: the cashier is told,
// as for a send that stalls, that it may have printed the part its system
// acknowledged. One that acknowledged every byte and then reset the
// connection, whether it read the job or held it unread in its buffer, has,
// as a rule, thrown away what it had not read: it may not have printed it.
// Either way the slip waits in the alerts, and the cause says which.
TEST(PrintEscpos, APrintIsDoneOnlyOnceThePrinterTookTheWholeJobAndClosedItsSide) {
  const auto long_lines = long_bill();
  using base::Cause;
  enum class End { Printed, Reset, PartTaken };
  struct Case {
    std::string printer;
    std::vector<PrintLine> lines;
    FakePrinter::Options options;
    std::optional<std::size_t> read;  // what the printer read before it ended the connection; none: the whole job
    End end;
    std::chrono::milliseconds at_least, under;
  } cases[] = {
      {"closes after the job", long_lines, {}, std::nullopt, End::Printed, 0ms, 900ms},
      {"resets before reading", long_lines, {.resets_after = 0}, 0, End::PartTaken, 0ms, 900ms},
      {"resets after part of the job", long_lines, {.resets_after = 64 << 10}, 64 << 10, End::PartTaken, 0ms, 900ms},
      {"resets after reading the whole job",
       long_lines,
       {.resets_after = FakePrinter::kWholeJob},
       std::nullopt,
       End::Reset,
       0ms,
       900ms},
      // A slip its buffer holds whole, thrown away unread.
      {"takes a slip into its buffer, then resets with it unread",
       kBill,
       {.resets_after = 0},
       0,
       End::Reset,
       0ms,
       900ms},
      {"never closes", long_lines, {.closes_after_job = false}, std::nullopt, End::Printed, 900ms, 1800ms},
  };
  for (const auto& c : cases) {
    const std::string job = as_string(encode_escpos(c.lines, true, false));
    FakePrinter printer(c.options);
    const auto start = Clock::now();
    auto result = print_escpos("127.0.0.1", printer.port(), c.lines, true, false, "Kitchen");
    const auto took = Clock::now() - start;
    const std::string answer = result ? "printed" : result.error().text;
    const Cause cause = result ? Cause::None : result.error().cause;
    switch (c.end) {
      case End::Printed: EXPECT_EQ(answer, "printed") << c.printer; break;
      case End::Reset:
        EXPECT_EQ(answer, may_not_have_printed(printer.port())) << c.printer;
        EXPECT_EQ(cause, Cause::PrinterReset) << c.printer;
        break;
      case End::PartTaken:
        EXPECT_EQ(answer, may_have_printed_part(printer.port())) << c.printer;
        EXPECT_EQ(cause, Cause::PrinterTookPart) << c.printer;
        break;
    }
    EXPECT_GE(took, c.at_least) << c.printer;
    EXPECT_LT(took, c.under) << c.printer;
    const auto read = printer.jobs(1);
    ASSERT_EQ(read.size(), 1u) << c.printer;
    EXPECT_EQ(read[0].size(), c.read.value_or(job.size())) << c.printer;
    EXPECT_TRUE(job.starts_with(read[0])) << c.printer;
  }
}

// A printer that stops reading fails the print after the send time-out,
// whether the job stalls in the send or was all taken by the system and waits
// there for an acknowledgement that never comes.
TEST(PrinterConnection, APrinterThatStopsReadingFailsThePrintAfterTheSendTimeOut) {
  for (const std::size_t size : {std::size_t{64} << 20, std::size_t{12} << 10}) {
    FakePrinter printer({.reads = false});
    auto connection = PrinterConnection::open("127.0.0.1", printer.port(), "Kitchen", 3s, 300ms);
    ASSERT_TRUE(connection) << connection.error();
    const Bytes job(size, 0x0A);
    const auto start = Clock::now();
    auto printed = connection->send_all(job);
    if (printed) printed = connection->finish();
    const auto took = Clock::now() - start;
    ASSERT_FALSE(printed) << size;
    EXPECT_EQ(printed.error().text, may_have_printed_part(printer.port())) << size;
    EXPECT_EQ(printed.error().cause, base::Cause::PrinterTookPart) << size;
    EXPECT_GE(took, 300ms) << size;
    EXPECT_LT(took, 5s) << size;
  }
}

// A printer that stops reading for a while (its paper ran out, its cover was
// opened) and then reads again gets nothing more of a print the till answered
// as failed: only what its own system had taken by then, whether the send
// itself timed out (a job larger than both ends' buffers) or the wait for the
// printer's acknowledgement did (a job the till's system took whole). A
// connection closed in the ordinary way would go on sending the rest, and the
// printer would print the whole job after the cashier printed it again.
TEST(PrinterConnection, APrinterThatReadsAgainGetsNothingMoreOfAPrintThatFailed) {
  struct Case {
    std::size_t size;
    bool send_fails;  // else the wait for the acknowledgement fails
  } cases[] = {{std::size_t{4} << 20, true}, {7418, false}};
  for (const auto& c : cases) {
    FakePrinter printer({.pauses_after = 1024});
    const Bytes job(c.size, 0x0A);
    base::Status printed;
    {
      auto connection = PrinterConnection::open("127.0.0.1", printer.port(), "Kitchen", 3s, 300ms);
      ASSERT_TRUE(connection) << connection.error();
      printed = connection->send_all(job);
      EXPECT_EQ(!printed, c.send_fails) << c.size;
      if (printed) printed = connection->finish();
    }  // gone, as when `print_escpos` answers
    ASSERT_FALSE(printed) << c.size;
    EXPECT_EQ(printed.error().text, may_have_printed_part(printer.port())) << c.size;
    EXPECT_EQ(printed.error().cause, base::Cause::PrinterTookPart) << c.size;

    const std::size_t taken = printer.resume();
    const auto read = printer.jobs(1);
    ASSERT_EQ(read.size(), 1u) << c.size;
    EXPECT_GE(read[0].size(), 1024u) << c.size;
    EXPECT_LE(read[0].size(), taken) << c.size;
    EXPECT_LT(read[0].size(), job.size()) << c.size;
  }
}

TEST(ProbePrinter, TrueForAnyListenerFalseOtherwiseWithinItsTimeOut) {
  FakePrinter printer;
  EXPECT_TRUE(probe_printer("127.0.0.1", printer.port()));
  EXPECT_TRUE(probe_printer("localhost", printer.port()));
  test_support::RefusingPort refusing;
  EXPECT_FALSE(probe_printer("127.0.0.1", refusing.port()));
  EXPECT_FALSE(probe_printer("printer.invalid", 9100));

  test_support::SilentPort silent;
  const auto start = Clock::now();
  EXPECT_FALSE(probe_printer("127.0.0.1", silent.port()));
  const auto took = Clock::now() - start;
  EXPECT_GE(took, 1400ms);
  EXPECT_LT(took, 2500ms);
}

}  // namespace
}  // namespace printer
