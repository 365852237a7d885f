#include "core/json_read.h"

#include <gtest/gtest.h>

namespace core::json_read {
namespace {

TEST(LocatedText, KeepsPositionsTextOrderAndRepeatedKeys) {
  auto doc = parse_located("{\"b\":1,\n  \"a\":[true, \"x\\u00e9\\ud83d\\ude00\"],\n \"b\":-2.5e1}");
  ASSERT_TRUE(doc) << doc.error();
  ASSERT_EQ(doc->members.size(), 3u);
  EXPECT_EQ(doc->members[0].key, "b");
  EXPECT_EQ(doc->members[1].key, "a");
  EXPECT_EQ(doc->members[2].key, "b");  // the reader decides what a repeat means
  EXPECT_EQ(doc->members[2].value().scalar, -25.0);
  const auto& list = doc->members[1].value();
  EXPECT_EQ(list.start.line, 2u);
  EXPECT_EQ(list.start.column, 7u);
  EXPECT_EQ(list.elements[1].scalar, "xé😀");
  EXPECT_EQ(list.elements[1].end.column, 34u);
  EXPECT_EQ(doc->members[2].key_end.line, 3u);
  EXPECT_EQ(doc->members[2].key_end.column, 4u);
  EXPECT_EQ(doc->end.line, 3u);
  EXPECT_EQ(at(doc->end), " at line 3 column 12");
  EXPECT_EQ(at(TextPos{}), "");
}

TEST(LocatedText, NumbersKeepTheirKindAsTheParsedFormDoes) {
  const char* texts[] = {"7", "-7", "7.0", "9223372036854775807", "9223372036854775808", "-9223372036854775809",
                         "18446744073709551616", "1e2", "0"};
  for (const char* text : texts) {
    auto located = parse_located(text);
    ASSERT_TRUE(located) << text << ": " << located.error();
    const json parsed = json::parse(text);
    EXPECT_EQ(located->scalar.type(), parsed.type()) << text;
    EXPECT_EQ(describe(located->scalar), describe(parsed)) << text;
  }
}

TEST(LocatedText, SyntaxFaultsSayWhere) {
  const struct {
    const char* in;
    const char* want;
  } cases[] = {
      {"", "EOF while parsing a value at line 1 column 0"},
      {"  ", "EOF while parsing a value at line 1 column 2"},
      {"{\"a\":1", "EOF while parsing an object at line 1 column 6"},
      {"[1,2", "EOF while parsing a list at line 1 column 4"},
      {"\"abc", "EOF while parsing a string at line 1 column 4"},
      {"{\"a\" 1}", "expected `:` at line 1 column 6"},
      {"{\"a\":1 \"b\":2}", "expected `,` or `}` at line 1 column 8"},
      {"[1 2]", "expected `,` or `]` at line 1 column 4"},
      {"{1:2}", "key must be a string at line 1 column 2"},
      {"[1,]", "trailing comma at line 1 column 4"},
      {"[1]\n x", "trailing characters at line 2 column 2"},
      {"nul", "expected ident at line 1 column 1"},
      {"01", "invalid number at line 1 column 2"},
      {"-x", "invalid number at line 1 column 2"},
      {"1e999", "number out of range at line 1 column 1"},
      {"\"a\\x\"", "invalid escape at line 1 column 4"},
      {"\"\\ud83d\"", "lone leading surrogate in hex escape at line 1 column 7"},
      {"\"\\ude00\"", "lone trailing surrogate in hex escape at line 1 column 7"},
      {"\"a\tb\"", "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3"},
      {"\"\xff\"", "invalid unicode code point at line 1 column 1"},
      {"'a'", "expected value at line 1 column 1"},
  };
  for (const auto& c : cases) {
    auto got = parse_located(c.in);
    ASSERT_FALSE(got) << c.in;
    EXPECT_EQ(got.error(), c.want) << c.in;
  }
}

TEST(LocatedText, AParsedValueConvertsWithoutPositions) {
  const auto located = locate(json::parse(R"({"b":[1,{"c":null}],"a":"x"})"));
  ASSERT_EQ(located.members.size(), 2u);
  EXPECT_EQ(located.members[0].key, "a");  // a parsed object is already in key order
  EXPECT_EQ(located.members[1].value().elements[1].members[0].key, "c");
  EXPECT_EQ(at(located.members[1].value().end), "");
}

}  // namespace
}  // namespace core::json_read
