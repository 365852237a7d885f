#include "printer/printer_commands.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <fstream>
#include <future>
#include <iterator>

#include "core/dispatcher.h"
#include "printer/escpos.h"
#include "printer/fake_printer_test_support.h"
#include "temp_dir.h"

namespace printer {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using test_support::FakePrinter;
using test_support::FakeSpooler;

class PrinterCommands : public ::testing::Test {
 protected:
  // The commands capture the shared pointer, not a copy of the backend, so whatever a test later
  // sets on `spooler` is seen by the next command.
  void SetUp() override {
    app = host::make_app("com.lumvaro.test");
    d.add(printer_commands(spooler));
  }
  // Turns the dispatcher's callback into a plain return value: the reply fulfils a promise and the
  // test thread waits on its future. The wait has no time limit, so a command must reply, and
  // exactly once, as a second set_value would throw. Once it returns, the test can read what the
  // spooler recorded before the reply.
  host::Answer run(std::string name, host::Payload payload, host::Headers headers = {}) {
    // Shared, because the reply may run on another thread and needs the promise for as long as it
    // holds the lambda.
    auto promise = std::make_shared<std::promise<host::Answer>>();
    auto answer = promise->get_future();
    host::Invocation inv{std::move(name), std::move(payload), std::move(headers),
                         host::Reply([promise](host::Answer a) { promise->set_value(std::move(a)); })};
    EXPECT_TRUE(d.invoke(app, inv));
    return answer.get();
  }

  host::AppHandle app;
  std::shared_ptr<FakeSpooler> spooler = std::make_shared<FakeSpooler>();
  core::Dispatcher d;
};

const json kLines = json::parse(R"([
  {"text": "Hotel Sahyadri", "bold": true, "center": true},
  {"text": "Vada Pav x2   40.00"},
  {"text": "", "qr": "upi://pay?pa=sahyadri@upi"}
])");

std::string bytes_of(const Bytes& b) { return std::string(b.begin(), b.end()); }

// `checkStatus` is left out, so it defaults to true and the backend is entered twice, for the
// status and for the job. Both entries must come from the blocking pool, hence two thread names.
TEST_F(PrinterCommands, PrintRawSendsTheEncodedJobFromTheBlockingPool) {
  auto answer = run("print_raw", json{{"printer", "Counter"}, {"lines", kLines}, {"cut", true}, {"openDrawer", true}});
  EXPECT_EQ(answer.kind, host::Answer::Kind::Json);
  EXPECT_EQ(answer.text, "null");
  ASSERT_EQ(spooler->jobs.size(), 1u);
  EXPECT_EQ(spooler->jobs[0].name, "Lumvaro");
  EXPECT_EQ(spooler->jobs[0].data, encode_escpos(*read_print_lines(kLines), true, true));
  EXPECT_EQ(spooler->threads, (std::vector<std::string>{"blocking", "blocking"}));
}

// Covers the three ways to get the check (key absent, null, true) and the one way to skip it. An
// open cover then stops the job in the first three cases, while false sends it without a status
// query.
TEST_F(PrinterCommands, PrintRawChecksTheStatusUnlessToldNotTo) {
  spooler->status = PrinterStatus{false, {"cover-open-report"}};
  // No lines and no cut, but the drawer pulse: the job that gets through is the encoding of an
  // empty slip that only opens the drawer.
  const json base = {{"printer", "Counter"}, {"lines", json::array()}, {"cut", false}, {"openDrawer", true}};
  struct Case {
    json check;  // the checkStatus value; discarded = key absent
    bool checked;
  } cases[] = {{json(json::value_t::discarded), true}, {nullptr, true}, {true, true}, {false, false}};
  for (const auto& c : cases) {
    // The cases share one spooler, so its records are cleared or a job from an earlier case would
    // be counted again.
    spooler->status_queries = 0;
    spooler->jobs.clear();
    json args = base;
    // A discarded value is only a marker for leaving the key out and must not be put into the
    // arguments.
    if (!c.check.is_discarded()) args["checkStatus"] = c.check;
    auto answer = run("print_raw", args);
    if (c.checked) {
      EXPECT_EQ(answer.text, "Printer \"Counter\" has its cover open.") << args.dump();
      EXPECT_TRUE(spooler->jobs.empty());
    } else {
      EXPECT_EQ(answer.text, "null");
      EXPECT_EQ(spooler->status_queries, 0);
      ASSERT_EQ(spooler->jobs.size(), 1u);
      EXPECT_EQ(spooler->jobs[0].data, encode_escpos({}, false, true));
    }
  }
}

// Arguments are read before a command's body runs, so a bad one is reported with its argument and
// command name and no device is touched.
TEST_F(PrinterCommands, UnreadableLinesFailBeforeAnythingIsSent) {
  auto answer = run(
      "print_raw",
      json{
          {"printer", "Counter"}, {"lines", json::parse(R"([{"bold": true}])")}, {"cut", true}, {"openDrawer", false}});
  EXPECT_EQ(answer.kind, host::Answer::Kind::Error);
  EXPECT_EQ(answer.text, "invalid args `lines` for command `print_raw`: missing field `text`");
  // No thread name at all means that not even the status query was made.
  EXPECT_TRUE(spooler->threads.empty());

  FakePrinter printer;
  auto escpos = run("print_escpos", json{{"host", "127.0.0.1"},
                                         {"port", printer.port()},
                                         {"lines", json::parse(R"([{"text": "", "image": {"width_bytes": 72.0,
                                                                  "height": 1, "data": ""}}])")},
                                         {"cut", true},
                                         {"openDrawer", false}});
  EXPECT_EQ(escpos.text,
            "invalid args `lines` for command `print_escpos`: invalid type: floating point `72.0`, "
            "expected u16");
  // The lines are valid this time, so the port is the only thing left to refuse: 65536 is one more
  // than a u16 holds.
  auto port =
      run("print_escpos",
          json{{"host", "127.0.0.1"}, {"port", 65536}, {"lines", kLines}, {"cut", true}, {"openDrawer", false}});
  EXPECT_EQ(port.text, "invalid args `port` for command `print_escpos`: invalid value: integer `65536`, expected u16");
  // Counts over both calls above: neither the bad image nor the bad port led to a connection.
  EXPECT_EQ(printer.accepted(), 0u);
}

// An empty list is a valid answer and comes out as `[]`, not as an error. Two calls give two
// thread names.
TEST_F(PrinterCommands, ListPrintersAnswersTheSpoolersNames) {
  EXPECT_EQ(run("list_printers", json::object()).text, "[]");
  spooler->printers = {"TVS RP3230", "Kitchen"};
  EXPECT_EQ(run("list_printers", json::object()).text, R"(["TVS RP3230","Kitchen"])");
  EXPECT_EQ(spooler->threads, (std::vector<std::string>{"blocking", "blocking"}));
}

// A listing that failed is not "no printers installed".
TEST_F(PrinterCommands, ListPrintersPassesOnAFailedJob) {
  // A printer is installed as well, so the answer must come from the fault and not from the list.
  spooler->printers = {"Kitchen"};
  spooler->list_fault = "the spooler went away";
  auto answer = run("list_printers", json::object());
  EXPECT_EQ(answer.kind, host::Answer::Kind::Error);
  EXPECT_EQ(answer.text, "The printer job stopped unexpectedly: the spooler went away");
}

TEST_F(PrinterCommands, PrintEscposDeliversTheJobToTheNetworkPrinter) {
  FakePrinter printer;
  auto answer = run(
      "print_escpos",
      json{{"host", "127.0.0.1"}, {"port", printer.port()}, {"lines", kLines}, {"cut", true}, {"openDrawer", false}});
  EXPECT_EQ(answer.text, "null");
  // The expected bytes come from the same encoder, so this checks the delivery and the passing on
  // of `cut` and `openDrawer`, not the encoding itself.
  EXPECT_EQ(printer.jobs(1).at(0), bytes_of(encode_escpos(*read_print_lines(kLines), true, false)));
}

// The page names the printer as the owner set it up; without a name the
// sentence names its address alone. Either way the refusal keeps its kind.
TEST_F(PrinterCommands, PrintEscposNamesThePrinterItCouldNotReach) {
  test_support::RefusingPort refusing;
  const json job = {
      {"host", "127.0.0.1"}, {"port", refusing.port()}, {"lines", kLines}, {"cut", true}, {"openDrawer", false}};
  const std::string advice =
      "is not reachable. Nothing is lost: check that the printer is switched on and connected to the network, then "
      "print again.";
  json named = job;
  named["name"] = "Kitchen";
  struct Case {
    json args;
    std::string want;
  } cases[] = {
      {named, fmt::format("Kitchen printer (127.0.0.1:{}) {}", refusing.port(), advice)},
      {job, fmt::format("The printer at 127.0.0.1:{} {}", refusing.port(), advice)},
  };
  for (const auto& c : cases) {
    auto answer = run("print_escpos", c.args);
    EXPECT_EQ(answer.kind, host::Answer::Kind::Error);
    EXPECT_EQ(answer.text, c.want);
    EXPECT_EQ(answer.error_kind, base::ErrorKind::Refused);
    EXPECT_EQ(answer.error_cause, base::Cause::None);
  }
}

// A printer that took the slip into its buffer and reset the connection with
// it unread: the answer says beside its sentence that it may not have printed
// it, which the page marks on the slip it prints again.
TEST_F(PrinterCommands, PrintEscposAnswersAPrinterThatResetTheConnectionAfterTakingTheSlip) {
  // The outcome depends on the slip being small enough to be acknowledged whole before the reset.
  // With a job too large for the printer's buffer, the same option gives PrinterTookPart instead.
  FakePrinter printer({.resets_after = 0});
  auto answer = run(
      "print_escpos",
      json{{"host", "127.0.0.1"}, {"port", printer.port()}, {"lines", kLines}, {"cut", true}, {"openDrawer", false}});
  EXPECT_EQ(answer.kind, host::Answer::Kind::Error);
  EXPECT_EQ(answer.error_kind, base::ErrorKind::Refused);
  EXPECT_EQ(answer.error_cause, base::Cause::PrinterReset);
}

// Failure to connect is an answer here, not an error: a port that stays silent and a host name
// that does not resolve both give false.
TEST_F(PrinterCommands, PrinterPingAnswersTrueOrFalse) {
  FakePrinter printer;
  EXPECT_EQ(run("printer_ping", json{{"host", "127.0.0.1"}, {"port", printer.port()}}).text, "true");
  test_support::SilentPort silent;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(run("printer_ping", json{{"host", "127.0.0.1"}, {"port", silent.port()}}).text, "false");
  // Leaves room above the probe's own time-out, which must end the wait on the silent port.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 2500ms);
  EXPECT_EQ(run("printer_ping", json{{"host", "printer.invalid"}, {"port", 9100u}}).text, "false");
}

TEST_F(PrinterCommands, SaveBillImageWritesIntoDocuments) {
  testing_support::TempDir home;
  // Both variables point into the temporary directory, so the expected path does not depend on the
  // account that runs the test.
  testing_support::ScopedEnv home_env("HOME", home.path().c_str());
  testing_support::ScopedEnv config_env("XDG_CONFIG_HOME", (home / "config").c_str());

  // The image travels as the raw payload and its name in a header. The blank and the `#` each
  // become an underscore in the saved name.
  auto saved = run("save_bill_image", host::Bytes{'P', 'N', 'G'}, {{"x-file-name", "Bill 12#.png"}});
  const auto path = home / "Documents" / "Lumvaro Bills" / "Bill_12_.png";
  // The answer is JSON, so the path is compared in its quoted and escaped form.
  EXPECT_EQ(saved.text, json(path.string()).dump());
  std::ifstream in(path, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "PNG");

  // A JSON payload is refused even if it holds a list of bytes, since the image has to arrive as
  // raw bytes.
  auto refused = run("save_bill_image", json{{"bytes", json::array({1, 2})}}, {{"x-file-name", "x.png"}});
  EXPECT_EQ(refused.kind, host::Answer::Kind::Error);
  EXPECT_EQ(refused.text, "No bill image received.");
}

}  // namespace
}  // namespace printer
