#pragma once
// Printing through the system's spooler: a receipt printer attached by USB is
// installed as a printer of the system and addressed by its name. The spooler
// itself sits behind `PrinterBackend` (CUPS here, a fake in tests); this file
// holds what does not depend on which spooler it is: the status check, the
// cashier's texts and the order of the steps.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace printer {

// What the spooler says about a printer's state.
struct PrinterStatus {
  bool stopped = false;              // the queue is stopped (not accepting work for the device)
  std::vector<std::string> reasons;  // state-reason keywords, e.g. "media-empty-error"
};

// Why a job did not reach the spooler, and the spooler's or system's text.
struct SpoolError {
  enum class Kind {
    NotFound,  // no printer of that name, or the spooler cannot be reached
    Refused,   // the spooler would not start the job
    Failed,    // the job started but its data did not get through
  };
  Kind kind;
  std::string detail;
};

class PrinterBackend {
 public:
  virtual ~PrinterBackend() = default;
  // Names of the installed printers in the spooler's order; empty on failure.
  virtual std::vector<std::string> list_printers() = 0;
  // The printer's state; an error when the spooler cannot tell.
  virtual base::Result<PrinterStatus> printer_status(const std::string& printer) = 0;
  // Sends `data` as one raw job (no driver renders it) named `job_name`.
  virtual std::expected<void, SpoolError> submit_raw(const std::string& printer, const std::string& job_name,
                                                     std::span<const std::uint8_t> data) = 0;
};

// The name every job carries in the spooler's queue.
inline constexpr std::string_view kJobName = "Lumvaro";

// The first problem that stops printing, as the end of the sentence
// 'Printer "{name}" {text}.', or nullopt when the printer can print.
std::optional<std::string_view> printer_problem(const PrinterStatus& status);

// `print_raw`'s spooler work: the optional status check, then the job. A
// status query that fails is no reason not to print.
base::Status spool_raw_job(PrinterBackend& backend, const std::string& printer, std::span<const std::uint8_t> data,
                           bool check_status);

}  // namespace printer
