/*
 * Turns a printer's reported state into a phrase for the cashier and sends one raw job through a
 * backend. Reasons are compared without their severity suffix, and the first matching condition
 * gives the phrase. That phrase ends the sentence with which a job is turned away before
 * submission; a submission that fails gets its text from the kind of error.
 */
#include "printer/spooler.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>

namespace printer {

namespace {

// A reason keyword without its severity suffix: "media-empty-error" and
// "media-empty" mean the same condition.
std::string_view base_keyword(std::string_view reason) {
  // At most one suffix goes, and a reason that is nothing but a suffix stays whole. The result is
  // a view into the argument, so it must not outlive it.
  for (std::string_view suffix : {"-error", "-warning", "-report"}) {
    if (reason.size() > suffix.size() && reason.ends_with(suffix)) {
      return reason.substr(0, reason.size() - suffix.size());
    }
  }
  return reason;
}

// Compares whole base keywords: "media-empty-error" matches "media-empty", while
// "media-low-warning" becomes "media-low" and does not.
bool has_reason(const PrinterStatus& status, std::initializer_list<std::string_view> keywords) {
  return std::any_of(status.reasons.begin(), status.reasons.end(), [&](const std::string& reason) {
    const auto base = base_keyword(reason);
    return std::find(keywords.begin(), keywords.end(), base) != keywords.end();
  });
}

}  // namespace

// The order of the checks is the priority: with "media-empty-error" and "offline-report" together
// the answer is the offline text. The views returned point to literals, so they stay valid after
// `status` is gone.
std::optional<std::string_view> printer_problem(const PrinterStatus& status) {
  if (status.stopped || has_reason(status, {"offline"})) {
    return "is offline — check that it is switched on and the USB cable is connected";
  }
  if (has_reason(status, {"media-empty", "media-needed", "media-jam"})) return "is out of paper or the paper is stuck";
  if (has_reason(status, {"door-open", "cover-open"})) return "has its cover open";
  // Catches errors not named above, such as "toner-empty-error"; it must come last, or it would
  // hide the more specific texts.
  const bool any_error = std::any_of(status.reasons.begin(), status.reasons.end(), [](const std::string& reason) {
    return reason.size() > 6 && reason.ends_with("-error");
  });
  if (any_error) return "has an error — switch it off and on again";
  return std::nullopt;
}

base::Status spool_raw_job(PrinterBackend& backend, const std::string& printer, std::span<const std::uint8_t> data,
                           bool check_status) {
  if (check_status) {
    // A failed query skips the block and goes on to the submission.
    if (auto status = backend.printer_status(printer)) {
      if (auto problem = printer_problem(*status))
        return base::fail(fmt::format("Printer \"{}\" {}.", printer, *problem));
    }
  }
  auto submitted = backend.submit_raw(printer, std::string(kJobName), data);
  if (submitted) return {};
  const auto& error = submitted.error();
  switch (error.kind) {
    case SpoolError::Kind::NotFound:
      return base::fail(fmt::format("Printer \"{}\" not found ({}). Check Settings → Printer.", printer, error.detail));
    case SpoolError::Kind::Refused:
      return base::fail(fmt::format("Printer \"{}\" refused the job: {}", printer, error.detail));
    // Leaves the switch for the return below, which gives the general text.
    case SpoolError::Kind::Failed: break;
  }
  return base::fail(fmt::format("Printing to \"{}\" failed: {}", printer, error.detail));
}

}  // namespace printer
