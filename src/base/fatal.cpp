/*
 * Holds one process-wide callback in an atomic, so one thread can install it while another
 * reports; null means none.
 */
#include "base/fatal.h"

#include <atomic>

namespace base {

namespace {
std::atomic<FatalReporter> fatal_reporter{nullptr};
}  // namespace

void set_fatal_reporter(FatalReporter reporter) { fatal_reporter.store(reporter); }

void report_fatal(std::string_view message, std::string_view location) {
  if (auto reporter = fatal_reporter.load()) reporter(message, location);
}

}  // namespace base
