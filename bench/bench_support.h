#pragma once
// Timing and the result table every benchmark program shares.

#include <fmt/format.h>

#include "base/result.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace bench {

using Clock = std::chrono::steady_clock;

// "NAME N" on the command line, at least 1; `fallback` when it is not given.
inline int count_flag(int argc, char** argv, std::string_view name, int fallback) {
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::string_view(argv[i]) == name) return std::max(1, std::atoi(argv[i + 1]));
  }
  return fallback;
}

// The exit code of a bench run: 1 with its reason on standard error when it failed.
inline int exit_code(std::string_view bench, const base::Status& done) {
  if (done) return 0;
  fmt::print(stderr, "{} bench failed: {}\n", bench, done.error());
  return 1;
}

inline double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

struct Row {
  std::string name;
  std::vector<double> samples;  // milliseconds
};

// Nearest-rank percentile of sorted samples.
inline double percentile(const std::vector<double>& sorted, double p) {
  const auto rank = static_cast<std::size_t>(std::ceil(p / 100.0 * static_cast<double>(sorted.size())));
  return sorted[std::clamp<std::size_t>(rank, 1, sorted.size()) - 1];
}

inline double median(std::vector<double> samples) {
  std::sort(samples.begin(), samples.end());
  return percentile(samples, 50);
}

inline void print_table(const std::vector<Row>& rows) {
  fmt::print("{:<60} {:>5} {:>11} {:>11} {:>11}\n", "case", "n", "median ms", "p95 ms", "max ms");
  for (const auto& row : rows) {
    auto sorted = row.samples;
    std::sort(sorted.begin(), sorted.end());
    fmt::print("{:<60} {:>5} {:>11.3f} {:>11.3f} {:>11.3f}\n", row.name, sorted.size(), percentile(sorted, 50),
               percentile(sorted, 95), sorted.back());
  }
}

}  // namespace bench
