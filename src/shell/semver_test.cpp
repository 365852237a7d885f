/*
 * Checks the parser and the comparison together: pairs of version texts are parsed and then
 * ordered, and malformed texts must be refused by the parser.
 */
#include "shell/semver.h"

#include <gtest/gtest.h>

namespace shell {
namespace {

// The comparison promises only a sign, so results are reduced to -1, 0 or 1 before they are
// matched.
int sign(int x) { return (x > 0) - (x < 0); }

TEST(SemVer, ComparesAsVersionsNotAsText) {
  struct Case {
    const char* a;
    const char* b;
    int expected;
  };
  const Case cases[] = {
      {"1.3.10", "1.3.6", 1},
      {"1.3.6", "1.3.10", -1},
      {"1.3.6", "1.3.6", 0},
      {"1.4.0-beta", "1.3.6", 1},
      {"1.4.0-beta", "1.4.0", -1},
      {"1.2.9", "1.3.6", -1},
      {"2.0.0", "1.99.99", 1},
      {"1.4.0-beta.2", "1.4.0-beta.10", -1},
      {"1.4.0-alpha", "1.4.0-beta", -1},
      {"1.4.0-1", "1.4.0-alpha", -1},
      {"1.3.6+build.7", "1.3.6", 0},
      {"v1.3.7", "1.3.6", 1},
  };
  for (const auto& c : cases) {
    const auto a = parse_semver(c.a);
    const auto b = parse_semver(c.b);
    // Stops the test before an empty optional would be dereferenced below.
    ASSERT_TRUE(a && b) << c.a << " / " << c.b;
    EXPECT_EQ(sign(compare_semver(*a, *b)), c.expected) << c.a << " vs " << c.b;
  }
}

// The last text shows that leading spaces are not trimmed.
TEST(SemVer, RefusesTextsThatAreNotVersions) {
  for (const char* text : {"", "1.3", "1.3.6.1", "1.3.x", "01.3.6", "1.3.6-", "1.3.6-be$ta", "1..6", " 1.3.6"}) {
    EXPECT_FALSE(parse_semver(text)) << text;
  }
}

}  // namespace
}  // namespace shell
