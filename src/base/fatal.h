#pragma once
// The process-wide reporter for failures that escape a command body or a
// thread. The crash-report hook installs it; until then a report goes nowhere.

#include <string_view>

namespace base {

// Must never throw.
using FatalReporter = void (*)(std::string_view message, std::string_view location);
void set_fatal_reporter(FatalReporter reporter);
void report_fatal(std::string_view message, std::string_view location);

}  // namespace base
