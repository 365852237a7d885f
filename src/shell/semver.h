#pragma once
// Version texts of the form MAJOR.MINOR.PATCH[-PRE][+BUILD], compared by the
// rules of semantic versioning: numbers as numbers (1.3.10 is newer than
// 1.3.6), a pre-release below its release, build metadata ignored.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace shell {

struct SemVer {
  unsigned long long major = 0;
  unsigned long long minor = 0;
  unsigned long long patch = 0;
  std::vector<std::string> pre;  // dot-separated pre-release identifiers
};

// nullopt when the text is not a version; a leading "v" is accepted.
std::optional<SemVer> parse_semver(std::string_view text);

// <0, 0 or >0 as `a` is older than, equal to or newer than `b`.
int compare_semver(const SemVer& a, const SemVer& b);

}  // namespace shell
