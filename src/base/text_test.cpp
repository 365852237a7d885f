#include "base/text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace base {
namespace {

TEST(Text, TrimRemovesUnicodeWhiteSpaceOnly) {
  struct Case {
    std::string in, want;
  } cases[] = {
      {"  1234\n", "1234"},
      {"\t1234\r\n", "1234"},
      {"\xC2\xA0"
       "12 34\xE2\x80\x83",
       "12 34"},                           // no-break space, em space
      {"\xE3\x80\x80x", "x"},              // ideographic space
      {"\xE2\x80\x8Bx", "\xE2\x80\x8Bx"},  // zero-width space is not white space
      {"   ", ""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(trim(c.in), c.want) << c.in;
}

TEST(Text, Utf8LossyReplacesEachMaximalBadSubpart) {
  struct Case {
    std::string in, want;
  } cases[] = {
      {"abc", "abc"},
      {"a\xFF"
       "b",
       "a\xEF\xBF\xBD"
       "b"},
      {"\xE0\xA4", "\xEF\xBF\xBD"},                              // truncated 3-byte sequence: one mark
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // surrogate: three marks
      {"\xE0\xA4\xAE\xE0", "\xE0\xA4\xAE\xEF\xBF\xBD"},
  };
  for (const auto& c : cases) EXPECT_EQ(utf8_lossy(c.in), c.want);
  EXPECT_TRUE(is_utf8("\xE0\xA4\xAE\xE0\xA4\xB0\xE0\xA4\xBE"));
  EXPECT_FALSE(is_utf8("\xC0\x80"));  // overlong
}

TEST(Text, CutCharsNeverSplitsACharacter) {
  std::string two_byte;
  for (int i = 0; i < 700; ++i) two_byte += "\xC3\xA9";
  const std::string cut = cut_chars(two_byte, 600);
  EXPECT_EQ(cut.size(), 1200u);
  EXPECT_TRUE(is_utf8(cut));
  EXPECT_EQ(cut_chars("ab", 600), "ab");
}

TEST(Text, ToLowerFullUsesFullContextSensitiveMappings) {
  struct Case {
    std::string in, want;
  } cases[] = {
      {"Paneer TIKKA", "paneer tikka"},
      {"CAF\xC3\x89", "caf\xC3\xA9"},                                            // É
      {"\xC3\x84PFEL", "\xC3\xA4pfel"},                                          // Ä
      {"\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3", "\xCE\xBF\xCE\xB4\xCE\xBF\xCF\x82"},  // ΟΔΟΣ: a closing sigma is ς
      {"\xCE\xA3\xCE\x9F", "\xCF\x83\xCE\xBF"},                                  // ΣΟ: an opening one is σ
      {"\xC4\xB0", "i\xCC\x87"},                                                 // İ: two code points, not a plain i
      {"\xF0\x90\x90\x80", "\xF0\x90\x90\xA8"},                                  // Deseret, outside the BMP
      {"\xE0\xA4\xAE\xE0\xA4\xB8\xE0\xA4\xBE\xE0\xA4\xB2\xE0\xA4\xBE",
       "\xE0\xA4\xAE\xE0\xA4\xB8\xE0\xA4\xBE\xE0\xA4\xB2\xE0\xA4\xBE"},  // Devanagari has no case
      {"a\xFF"
       "B",
       "a\xEF\xBF\xBD"
       "b"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(to_lower_full(c.in), c.want) << c.in;
}

TEST(Text, Utf8ReadAndWrittenBackGivesTheSameBytes) {
  struct Case {
    std::string in;
    char32_t value;
    std::size_t size;
    bool ok;
  } cases[] = {
      {"A", U'A', 1, true},
      {"\xC3\xA9", U'\u00E9', 2, true},
      {"\xE0\xA4\xAE", U'\u092E', 3, true},
      {"\xF0\x9F\x8D\x9B", U'\U0001F35B', 4, true},
      {"\xE0\xA4", 0, 2, false},      // cut short: the whole subpart at once
      {"\xED\xA0\x80", 0, 1, false},  // a surrogate's lead byte alone
      {"\xFF", 0, 1, false},
  };
  for (const auto& c : cases) {
    const Utf8Char got = next_utf8(c.in, 0);
    EXPECT_EQ(got.ok, c.ok) << c.in;
    EXPECT_EQ(got.size, c.size) << c.in;
    if (!c.ok) continue;
    EXPECT_EQ(got.value, c.value) << c.in;
    std::string written;
    append_utf8(written, got.value);
    EXPECT_EQ(written, c.in);
  }
}

TEST(Text, HexAndAsciiCaseHelpers) {
  struct Case {
    char digit;
    int value;
  } digits[] = {{'0', 0}, {'9', 9}, {'a', 10}, {'F', 15}, {'g', -1}, {'/', -1}, {':', -1}, {'@', -1}, {'G', -1}};
  for (const auto& c : digits) EXPECT_EQ(hex_value(c.digit), c.value) << c.digit;
  const unsigned char bytes[] = {0x00, 0x0F, 0xA5, 0xFF};
  EXPECT_EQ(to_hex(bytes), "000fa5ff");
  // Letters beyond ASCII are not touched, byte for byte.
  EXPECT_EQ(ascii_lower("Content-TYPE \xC3\x89"), "content-type \xC3\x89");
}

// The database judges what shows by a pattern of these ranges: they hold
// exactly the characters the program itself says do not show.
TEST(Text, UnshownRangesHoldExactlyWhatDoesNotShow) {
  const std::vector<CodeRange> ranges = unshown_ranges();
  ASSERT_FALSE(ranges.empty());
  std::size_t i = 0;
  for (char32_t c = 1; c <= 0x10FFFF; ++c) {
    while (i < ranges.size() && ranges[i].last < c) ++i;
    const bool unshown = i < ranges.size() && ranges[i].first <= c;
    ASSERT_EQ(unshown, !shows(c)) << "U+" << std::hex << static_cast<std::uint32_t>(c);
  }
  EXPECT_FALSE(has_shown_char("\t \u00A0\u200B\uFEFF"));
  EXPECT_TRUE(has_shown_char(" \u0905 "));
  EXPECT_TRUE(has_shown_char("\xFF"));
}

}  // namespace
}  // namespace base
