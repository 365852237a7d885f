/*
 * Checks how the JSON of a print job becomes PrintLine values: one test reads a well-formed array
 * and looks at the fields, the other feeds in malformed ones and compares the error texts. Both go
 * through read_print_lines, so the array, line and image levels are covered together.
 */
#include "printer/print_line.h"

#include <gtest/gtest.h>

namespace printer {
namespace {

using nlohmann::json;

// An unknown key such as `extra` is ignored, and null for `qr` or `image` counts the same as
// leaving the key out.
TEST(ReadPrintLines, ReadsKeysDefaultsAndNulls) {
  auto lines = read_print_lines(json::parse(R"([
    {"text": "Paneer Tikka", "bold": true, "extra": 1},
    {"text": "", "center": true, "large": true, "qr": null, "image": null},
    {"text": "", "qr": "upi://x"},
    {"text": "", "image": {"width_bytes": 72, "height": 65535, "data": "AA=="}}
  ])"));
  ASSERT_TRUE(lines) << lines.error();
  ASSERT_EQ(lines->size(), 4u);
  const auto& l = *lines;
  EXPECT_EQ(l[0].text, "Paneer Tikka");
  EXPECT_TRUE(l[0].bold);
  EXPECT_FALSE(l[0].center || l[0].large || l[0].qr || l[0].image);
  EXPECT_TRUE(l[1].center && l[1].large && !l[1].qr && !l[1].image);
  EXPECT_EQ(l[2].qr, "upi://x");
  ASSERT_TRUE(l[3].image);
  EXPECT_EQ(l[3].image->width_bytes, 72);
  // 65535 is the largest height a std::uint16_t holds. `data` stays undecoded base64 text here, so
  // its four characters need not match the sizes.
  EXPECT_EQ(l[3].image->height, 65535);
  EXPECT_EQ(l[3].image->data, "AA==");
}

// The error texts are compared whole. A number written as 7e1 is parsed as floating point, so it
// is refused as `70.0` although its value is a whole number in range.
TEST(ReadPrintLines, RefusesWhatItCannotRead) {
  struct Case {
    const char* lines;
    const char* want;
  } cases[] = {
      {R"({"text": "a"})", "invalid type: map, expected a sequence"},
      {R"([{"bold": true}])", "missing field `text`"},
      {R"([{"text": 5}])", "invalid type: integer `5`, expected a string"},
      {R"(["a"])", "invalid type: string \"a\", expected struct PrintLine"},
      {R"([{"text": "", "image": 5}])", "invalid type: integer `5`, expected struct RasterImage"},
      {R"([{"text": "", "image": {"width_bytes": 72.0, "height": 1, "data": ""}}])",
       "invalid type: floating point `72.0`, expected u16"},
      {R"([{"text": "", "image": {"width_bytes": 7e1, "height": 1, "data": ""}}])",
       "invalid type: floating point `70.0`, expected u16"},
      {R"([{"text": "", "image": {"width_bytes": 1, "height": 65536, "data": ""}}])",
       "invalid value: integer `65536`, expected u16"},
      {R"([{"text": "", "image": {"width_bytes": -1, "height": 1, "data": ""}}])",
       "invalid value: integer `-1`, expected u16"},
      {R"([{"text": "", "image": {"width_bytes": 1, "height": 1}}])", "missing field `data`"},
      {R"([{"text": "", "qr": 5}])", "invalid type: integer `5`, expected a string"},
  };
  for (const auto& c : cases) {
    auto got = read_print_lines(json::parse(c.lines));
    ASSERT_FALSE(got) << c.lines;
    EXPECT_EQ(got.error().text, c.want) << c.lines;
  }
}

}  // namespace
}  // namespace printer
