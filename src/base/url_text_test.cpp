/*
 * Pins the decoding rules with tables of inputs, each run through all the functions it concerns,
 * so that a change meant for one decoder shows up if it alters another.
 */
#include "base/url_text.h"

#include <gtest/gtest.h>

namespace base {
namespace {

// "a+b" and "a%2Bb" belong together: a form turns only the literal plus into a space, while an
// escaped one stays a plus. "%%41" shows that a kept '%' does not swallow the escape after it.
TEST(UrlText, EachDecoderKeepsItsOwnRuleForPlusAndStrayPercent) {
  const std::optional<std::string> refused;
  struct Case {
    std::string in;
    std::optional<std::string> path, form;
    std::string keeping_stray;
  } cases[] = {
      {"save_order", "save_order", "save_order", "save_order"},
      {"save%5Forder", "save_order", "save_order", "save_order"},
      {"%e0%a4%ae", "\xE0\xA4\xAE", "\xE0\xA4\xAE", "\xE0\xA4\xAE"},
      {"a+b", "a+b", "a b", "a+b"},
      {"a%2Bb", "a+b", "a+b", "a+b"},
      {"100%", refused, refused, "100%"},
      {"%4", refused, refused, "%4"},
      {"%zz1", refused, refused, "%zz1"},
      {"%%41", refused, refused, "%A"},
      {"", "", "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(percent_decode(c.in), c.path) << c.in;
    EXPECT_EQ(form_decode(c.in), c.form) << c.in;
    EXPECT_EQ(percent_decode_keeping_stray(c.in), c.keeping_stray) << c.in;
  }
}

// The no-break space must survive: trimming by Unicode white space here would accept a header that
// HTTP itself does not.
TEST(UrlText, MediaTypeDropsParametersSpacingAndCase) {
  struct Case {
    std::string in, want;
  } cases[] = {
      {"application/json", "application/json"},
      {"Application/JSON; charset=utf-8", "application/json"},
      {" application/octet-stream \t;x=1", "application/octet-stream"},
      {"text/plain;", "text/plain"},
      {"", ""},
      // Only HTTP's own white space is dropped.
      {"\xC2\xA0"
       "application/json",
       "\xC2\xA0"
       "application/json"},
  };
  for (const auto& c : cases) EXPECT_EQ(media_type(c.in), c.want) << c.in;
}

}  // namespace
}  // namespace base
