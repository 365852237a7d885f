/*
 * Checks the choice of the cashier's text and the steps of sending a job, without a real printer.
 * One table feeds reported states straight to `printer_problem`. The other tests run
 * `spool_raw_job` against a fake spooler whose status and submission result are set beforehand,
 * then look at the returned text, the recorded jobs and the number of status queries.
 */
#include "printer/spooler.h"

#include <gtest/gtest.h>

#include "printer/fake_printer_test_support.h"

namespace printer {
namespace {

// The texts are spelled out again here, so a change of wording in the code fails the table below
// until both agree.
constexpr std::string_view kOffline = "is offline — check that it is switched on and the USB cable is connected";
constexpr std::string_view kPaper = "is out of paper or the paper is stuck";
constexpr std::string_view kCover = "has its cover open";
constexpr std::string_view kError = "has an error — switch it off and on again";

// Rows with two conditions pin the priority: "other-error" beside "cover-open" must give the cover
// text, and a stopped queue wins over empty paper. Suffixed and bare keywords both appear, since
// both must match.
TEST(PrinterProblem, FirstConditionInOrderDecides) {
  struct Case {
    bool stopped;
    std::vector<std::string> reasons;
    std::optional<std::string_view> want;
  } cases[] = {
      {false, {"none"}, std::nullopt},
      {false, {}, std::nullopt},
      {true, {"none"}, kOffline},
      {false, {"offline-report"}, kOffline},
      {false, {"media-empty-error", "offline-report"}, kOffline},
      {true, {"media-empty-error"}, kOffline},
      {false, {"media-empty-error"}, kPaper},
      {false, {"media-needed"}, kPaper},
      {false, {"cover-open-report", "media-jam-error"}, kPaper},
      {false, {"door-open-report"}, kCover},
      {false, {"other-error", "cover-open"}, kCover},
      {false, {"toner-empty-error"}, kError},
      {false, {"other-error"}, kError},
      // Warnings and reports of other conditions still print.
      {false, {"media-low-warning", "toner-low-report", "cups-missing-filter-warning"}, std::nullopt},
      {false, {"connecting-to-device", "paused"}, std::nullopt},
  };
  for (const auto& c : cases) {
    const PrinterStatus status{c.stopped, c.reasons};
    // Prints the row's input on a mismatch, as the loop gives no other hint of which row failed.
    EXPECT_EQ(printer_problem(status), c.want) << c.stopped << " " << ::testing::PrintToString(c.reasons);
  }
}

using test_support::FakeSpooler;

const std::vector<std::uint8_t> kJob = {0x1B, 0x40, 0x0A};

TEST(SpoolRawJob, StatusProblemsStopTheJobWithTheCashiersSentence) {
  FakeSpooler spooler;
  spooler.status = PrinterStatus{false, {"media-empty-error"}};
  auto result = spool_raw_job(spooler, "Counter TVS", kJob, true);
  // Ends the test on an unexpected success, before the error is read.
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().text, "Printer \"Counter TVS\" is out of paper or the paper is stuck.");
  // The refusal has to come before the submission: the right sentence with a job already queued
  // would still be wrong.
  EXPECT_TRUE(spooler.jobs.empty());
}

TEST(SpoolRawJob, WithoutTheCheckNoStatusIsAskedAndTheJobIsQueued) {
  FakeSpooler spooler;
  // A state that would stop the job if it were asked for, so a queued job shows that the check was
  // skipped.
  spooler.status = PrinterStatus{true, {"offline-report"}};
  ASSERT_TRUE(spool_raw_job(spooler, "Counter", kJob, false));
  EXPECT_EQ(spooler.status_queries, 0);
  // Must hold before `jobs[0]` is read below.
  ASSERT_EQ(spooler.jobs.size(), 1u);
  EXPECT_EQ(spooler.jobs[0].printer, "Counter");
  EXPECT_EQ(spooler.jobs[0].name, "Lumvaro");
  EXPECT_EQ(spooler.jobs[0].data, kJob);
}

TEST(SpoolRawJob, AFailingStatusQueryStillPrints) {
  FakeSpooler spooler;
  // The query itself fails here, unlike a status that reports a problem.
  spooler.status = base::fail("Bad file descriptor");
  ASSERT_TRUE(spool_raw_job(spooler, "Counter", kJob, true));
  // One query shows that the check was tried and its failure passed over, not that it was left
  // out.
  EXPECT_EQ(spooler.status_queries, 1);
  EXPECT_EQ(spooler.jobs.size(), 1u);
}

// The check is on, so the fake's initial status has to let each job through to the submission,
// where the error arises.
TEST(SpoolRawJob, SpoolerFailuresKeepTheirForms) {
  struct Case {
    SpoolError::Kind kind;
    const char* want;
  } cases[] = {
      {SpoolError::Kind::NotFound,
       "Printer \"Rasoi ₹\" not found (The printer or class does not exist.). Check Settings → Printer."},
      {SpoolError::Kind::Refused, "Printer \"Rasoi ₹\" refused the job: The printer or class does not exist."},
      {SpoolError::Kind::Failed, "Printing to \"Rasoi ₹\" failed: The printer or class does not exist."},
  };
  for (const auto& c : cases) {
    // A new fake for each row keeps jobs and results from carrying over.
    FakeSpooler spooler;
    // The detail is the same for each kind, so the differences between the expected texts come
    // from the kind alone.
    spooler.submit_result = std::unexpected(SpoolError{c.kind, "The printer or class does not exist."});
    auto result = spool_raw_job(spooler, "Rasoi ₹", kJob, true);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().text, c.want);
  }
}

}  // namespace
}  // namespace printer
