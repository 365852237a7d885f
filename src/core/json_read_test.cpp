/*
 * Checks the JSON readers at their edges: the positions kept by parse_located, the wording and
 * place of each syntax fault, the depth limit and the handling of repeated keys. Several tests
 * send one text through more than one reader, because parse_json, parse_strict and parse_located
 * must agree on what they accept while reporting failures in different detail. Most are tables of
 * cases run by one loop.
 */
#include "core/json_read.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace core::json_read {
namespace {

TEST(LocatedText, KeepsPositionsTextOrderAndRepeatedKeys) {
  auto doc = base::json_read::parse_located("{\"b\":1,\n  \"a\":[true, \"x\\u00e9\\ud83d\\ude00\"],\n \"b\":-2.5e1}");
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
  // The end is the closing quote, counted over the text as written: the string opens at column 14,
  // x is at 15, and the three six-character escapes fill 16 to 33.
  EXPECT_EQ(list.elements[1].end.column, 34u);
  EXPECT_EQ(doc->members[2].key_end.line, 3u);
  EXPECT_EQ(doc->members[2].key_end.column, 4u);
  EXPECT_EQ(doc->end.line, 3u);
  EXPECT_EQ(base::json_read::at(doc->end), " at line 3 column 12");
  // A default position prints as nothing, so a message about a value without positions carries no
  // place.
  EXPECT_EQ(base::json_read::at(base::json_read::TextPos{}), "");
}

TEST(LocatedText, NumbersKeepTheirKindAsTheParsedFormDoes) {
  // The texts sit around the bounds of the integer kinds. 9223372036854775808 still fits an
  // unsigned integer, while 18446744073709551616 and -9223372036854775809 fit neither kind and
  // become floating point. The readers choose by kind, so a difference here would change what they
  // accept.
  const char* texts[] = {
      "7",   "-7", "7.0", "9223372036854775807", "9223372036854775808", "-9223372036854775809", "18446744073709551616",
      "1e2", "0"};
  for (const char* text : texts) {
    auto located = base::json_read::parse_located(text);
    ASSERT_TRUE(located) << text << ": " << located.error();
    const json parsed = json::parse(text);
    EXPECT_EQ(located->scalar.type(), parsed.type()) << text;
    EXPECT_EQ(describe(located->scalar), describe(parsed)) << text;
  }
}

TEST(LocatedText, SyntaxFaultsSayWhere) {
  // Where text ends early, the column is the number of characters read on that line, so empty text
  // gives 0. A misplaced character is reported at its own column, but a number out of range and a
  // string with invalid UTF-8 are reported where they start.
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
    auto got = base::json_read::parse_located(c.in);
    ASSERT_FALSE(got) << c.in;
    EXPECT_EQ(got.error().text, c.want) << c.in;
  }
}

TEST(LocatedText, AParsedValueConvertsWithoutPositions) {
  const auto located = locate(json::parse(R"({"b":[1,{"c":null}],"a":"x"})"));
  ASSERT_EQ(located.members.size(), 2u);
  EXPECT_EQ(located.members[0].key, "a");  // a parsed object is already in key order
  // Index 1 is the member b, whose second element is an object, so this follows the conversion
  // through an array and into an object.
  EXPECT_EQ(located.members[1].value().elements[1].members[0].key, "c");
  EXPECT_EQ(base::json_read::at(located.members[1].value().end), "");
}

// `levels` containers, one inside the other, around a 1: arrays, objects, or
// the two in turn (an array outermost).
enum class Kind { Arrays, Objects, Mixed };
std::string nested(int levels, Kind kind) {
  std::string open, close;
  for (int i = 0; i < levels; ++i) {
    const bool array = kind == Kind::Arrays || (kind == Kind::Mixed && i % 2 == 0);
    open += array ? "[" : "{\"k\":";
    close += array ? "]" : "}";
  }
  // Each closing mark is one character, so reversing the string puts the innermost first. Two
  // mixed levels open with an array and then an object, collect ]} and end with }].
  std::reverse(close.begin(), close.end());
  return open + "1" + close;
}

// Copying, writing and reading a value recurse once per level, so every
// reader of outside text stops at the same depth before building anything.
TEST(JsonDepth, EveryReaderStopsAtTheSameDepth) {
  struct Case {
    std::string name;
    std::string text;
    std::string located_error;  // empty: read
  };
  // The limit is 128 levels, and the fault stands at the opening of level 129. An object's opening
  // takes five characters, so 129 objects fail at 128 * 5 + 1 = 641. Mixed levels put 64 arrays
  // and 64 objects before it, 64 + 320 + 1 = 385. The shallow neighbour shows that depth falls
  // again when a container closes.
  const std::vector<Case> cases = {
      {"128 levels", nested(base::json_read::kMaxDepth, Kind::Mixed), ""},
      {"128 levels beside a shallow one", "[[1]," + nested(base::json_read::kMaxDepth - 1, Kind::Objects) + "]", ""},
      {"129 levels", nested(base::json_read::kMaxDepth + 1, Kind::Mixed),
       "recursion limit exceeded at line 1 column 385"},
      {"129 objects", nested(base::json_read::kMaxDepth + 1, Kind::Objects),
       "recursion limit exceeded at line 1 column 641"},
      {"20,000 arrays", nested(20'000, Kind::Arrays), "recursion limit exceeded at line 1 column 129"},
      {"20,000 arrays never closed", std::string(20'000, '['), "recursion limit exceeded at line 1 column 129"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const bool read = c.located_error.empty();
    const auto parsed = base::json_read::parse_json(c.text);
    const auto strict = parse_strict(c.text);
    const auto located = base::json_read::parse_located(c.text);
    // These must stop the test on a mismatch, since error() is read below only on the assumption
    // that the read failed.
    ASSERT_EQ(parsed.has_value(), read);
    ASSERT_EQ(strict.has_value(), read);
    ASSERT_EQ(located.has_value(), read);
    if (read) continue;
    EXPECT_EQ(parsed.error().fault, base::json_read::ParseFault::TooDeep);
    // Only parse_located adds a place to the reason; parse_json and parse_strict give the bare
    // words.
    EXPECT_EQ(parsed.error().reason, "recursion limit exceeded");
    EXPECT_EQ(strict.error().text, "recursion limit exceeded");
    EXPECT_EQ(located.error().text, c.located_error);
  }
}

TEST(JsonDepth, OtherFaultsKeepTheirOwnKind) {
  struct Case {
    std::string text;
    base::json_read::RepeatedKeys repeated;
    std::optional<base::json_read::ParseFault> fault;  // none: read
  };
  // A key counts as repeated only within one object, so b may appear at two levels. A whole UTF-8
  // byte order mark before the text is skipped, but its first two bytes alone make the text no
  // JSON.
  const std::vector<Case> cases = {
      {R"({"a":1,"a":2})", base::json_read::RepeatedKeys::LastWins, std::nullopt},
      {R"({"a":1,"a":2})", base::json_read::RepeatedKeys::Refused, base::json_read::ParseFault::RepeatedKey},
      {R"({"a":{"b":1},"b":{"b":2}})", base::json_read::RepeatedKeys::Refused, std::nullopt},
      {"{\"a\":", base::json_read::RepeatedKeys::LastWins, base::json_read::ParseFault::NotJson},
      {" ", base::json_read::RepeatedKeys::LastWins, base::json_read::ParseFault::NotJson},
      {"\xEF\xBB\xBF{\"a\":1}", base::json_read::RepeatedKeys::LastWins, std::nullopt},
      {"\xEF\xBB{\"a\":1}", base::json_read::RepeatedKeys::LastWins, base::json_read::ParseFault::NotJson},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto parsed = base::json_read::parse_json(c.text, c.repeated);
    ASSERT_EQ(parsed.has_value(), !c.fault.has_value());
    if (c.fault) {
      EXPECT_EQ(parsed.error().fault, *c.fault);
    }
  }
  // Without a second argument parse_json lets the last value win, while parse_strict always asks
  // for refusal.
  EXPECT_EQ(base::json_read::parse_json(R"({"a":1,"a":2})")->at("a"), 2);
  EXPECT_EQ(parse_strict(R"({"a":1,"a":2})").error().text, "duplicate field `a`");
}

TEST(StrictParse, RefusesARepeatedKey) {
  // The repeat sits in an object inside an array, so the check has to reach below the top level.
  auto dup = parse_strict(R"({"name":"Tea","items":[{"qty":1,"qty":2}]})");
  ASSERT_FALSE(dup);
  EXPECT_EQ(dup.error().text, "duplicate field `qty`");
  // The same key in sibling objects is fine.
  auto ok = parse_strict(R"([{"qty":1},{"qty":2}])");
  ASSERT_TRUE(ok);
  // Parsed the ordinary way, the last one wins.
  EXPECT_EQ(json::parse(R"({"qty":1,"qty":2})")["qty"], 2);
}

}  // namespace
}  // namespace core::json_read
