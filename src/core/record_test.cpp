/*
 * Checks how one table of keys and members drives both reading JSON into a struct and writing it
 * back. Three tables, kLine, kPair and kSlip, take different stands on arrays, missing keys and
 * null. The read tests run a table over many inputs and compare a short summary or the exact error
 * text; read_parsed and read_text feed the same table from a parsed value and from raw text. The
 * last test goes the other way, from struct to JSON text, and reads one record back.
 */
#include "core/record.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace core::json_read {
namespace {

// Small records that show each rule of the reader.
struct Line {
  std::optional<std::int64_t> id;
  std::string name;
  std::int64_t price = 0;
  double tax_rate = 0;
  std::string note;
  std::vector<std::string> tags;
};

struct Pair {
  std::string name;
  std::int64_t qty = 0;
};

// Read value by value, with a key that must hold its place by position and
// one that may be left out but never given as null.
struct Slip {
  std::optional<std::int64_t> id;
  std::string text;
  // Stays 1 when the key is left out: `{"text":"a"}` reads as one copy and no pairs.
  std::int64_t copies = 1;
  std::vector<Pair> pairs;
};

OrderedJson to_json(const Pair& pair);

// A `defaulted` member may be missing or null, in an object or at the end of an array. So
// `[3,"Tea",1000,5]` reads with an empty note and no tags, while three values or seven are refused
// with the count they had.
const Record<Line> kLine{"Line",
                         {
                             optional<&Line::id>("id"),
                             required<&Line::name>("name"),
                             required<&Line::price>("price"),
                             required<&Line::tax_rate>("taxRate"),
                             defaulted<&Line::note>("note"),
                             defaulted<&Line::tags>("tags"),
                         },
                         Positional::Counted};

// With no positional argument the record is accepted as an object only, so `["Tea",2]` is refused
// as a sequence.
const Record<Pair> kPair{"Pair", {required<&Pair::name>("name"), required<&Pair::qty>("qty")}};

// Whether null passes an `optional` entry depends on the member's type: kLine's `id` is a
// std::optional and takes it, `copies` and `pairs` here are not and refuse it. The `placed` id may
// be missing from an object, but an array must hold something for it, as in `[null,"a"]`.
const Record<Slip> kSlip{"Slip",
                         {
                             placed<&Slip::id>("id"),
                             required<&Slip::text>("text"),
                             optional<&Slip::copies>("copies"),
                             optional<&Slip::pairs>("pairs"),
                         },
                         Positional::ValueByValue};

}  // namespace

// A specialization can't be declared inside the unnamed namespace, which is why that one is closed
// before this and opened again after.
template <>
struct Reader<Pair> : RecordReader<Pair> {
  // Elements of a Slip's `pairs` are held to kPair's rules, even when the Slip itself came as an
  // array: `[7,"a",3,[["x",2]]]` fails on the inner array.
  static base::Result<Pair> read_at(const base::json_read::Located& v) { return read_record(kPair, v); }
};

namespace {

OrderedJson to_json(const Pair& pair) { return write_record(kPair, pair); }

// Parsing first loses the text's positions, key order and repeated keys: the last of two equal
// keys wins, and errors carry no line or column.
template <class R>
base::Result<R> read_parsed(const Record<R>& record, const char* text) {
  return read_record(record, locate(json::parse(text)));
}
// Works from the text as written, so a repeated key is an error and messages end with a line and
// column.
template <class R>
base::Result<R> read_text(const Record<R>& record, const char* text) {
  return read_record(record, TRY(base::json_read::parse_located(text)));
}

TEST(RecordReader, ReadsByKeyOrByPosition) {
  struct Case {
    const char* in;
    const char* want;  // "ok:<name>/<note>/<tags>" or the error
  } cases[] = {
      {R"({"name":"Tea","price":1000,"taxRate":5,"extra":true})", "ok:Tea//0"},
      {R"({"id":null,"name":"Tea","price":1000,"taxRate":5.5,"note":null,"tags":["a"]})", "ok:Tea//1"},
      {R"({"name":"Tea","price":1000,"taxRate":5,"note":"less sugar"})", "ok:Tea/less sugar/0"},
      {R"(["Tea"])", "invalid type: string \"Tea\", expected i64"},  // positional: id comes first
      {R"([3,"Tea",1000,5])", "ok:Tea//0"},
      {R"([3,"Tea",1000])", "invalid length 3, expected struct Line with 6 elements"},
      {R"([3,"Tea",1000,5,"",[],9])", "invalid length 7, expected struct Line with 6 elements"},
      {R"({"price":1000})", "missing field `name`"},
      {R"({"name":"Tea","price":10.5})", "invalid type: floating point `10.5`, expected i64"},
      {R"({"name":"Tea","price":1000,"taxRate":"5"})", "invalid type: string \"5\", expected f64"},
      {R"({"name":"Tea","price":1000,"taxRate":5,"tags":"a"})", "invalid type: string \"a\", expected a sequence"},
      {R"("Tea")", "invalid type: string \"Tea\", expected struct Line"},
  };
  for (const auto& c : cases) {
    auto line = read_parsed(kLine, c.in);
    const std::string got =
        line ? "ok:" + line->name + "/" + line->note + "/" + std::to_string(line->tags.size()) : line.error().text;
    EXPECT_EQ(got, c.want) << c.in;
  }
}

TEST(RecordReader, RecordsAreObjectsUnlessTheyAcceptPositions) {
  EXPECT_EQ(read_parsed(kPair, R"(["Tea",2])").error().text, "invalid type: sequence, expected struct Pair");
  EXPECT_EQ(read_parsed(kPair, "null").error().text, "invalid type: null, expected struct Pair");
  EXPECT_EQ(read_parsed(kPair, R"({"name":"Tea","qty":2})")->qty, 2);
}

// The same record read from a request body's text and from a parsed value:
// one set of rules, with positions and the no-repeat rule only for the text.
TEST(RecordReader, TextAndParsedFormsShareEveryRule) {
  struct Case {
    const char* in;
    const char* parsed;  // "ok:<id>/<text>/<copies>/<pairs>" or the error
    // The column is the last character of a wrong scalar (25 for the null in
    // `{"text":"a","copies":null}`), the opening bracket of a wrong container, and the closing one
    // when a field or value is missing.
    const char* text;
  } cases[] = {
      {R"({"text":"a"})", "ok:-/a/1/0", "ok:-/a/1/0"},
      {R"({"id":4,"text":"a","copies":2,"pairs":[{"name":"x","qty":1}]})", "ok:4/a/2/1", "ok:4/a/2/1"},
      {R"({"text":"a","copies":null})", "invalid type: null, expected i64",
       "invalid type: null, expected i64 at line 1 column 25"},
      {R"({"text":"a","pairs":null})", "invalid type: null, expected a sequence",
       "invalid type: null, expected a sequence at line 1 column 24"},
      {R"({"text":"a","pairs":[{"name":"x"}]})", "missing field `qty`", "missing field `qty` at line 1 column 33"},
      {R"({"text":"a","pairs":{}})", "invalid type: map, expected a sequence",
       "invalid type: map, expected a sequence at line 1 column 21"},
      {R"({"copies":2})", "missing field `text`", "missing field `text` at line 1 column 12"},
      {R"({"text":"a","text":"b"})", "ok:-/b/1/0", "duplicate field `text` at line 1 column 18"},
      // Keys in byte order once parsed, in text order as written.
      {R"({"text":5,"copies":"2"})", "invalid type: string \"2\", expected i64",
       "invalid type: integer `5`, expected a string at line 1 column 9"},
      {"1", "invalid type: integer `1`, expected struct Slip",
       "invalid type: integer `1`, expected struct Slip at line 1 column 1"},
      // By position `id` holds its place; a short array is refused at the
      // first missing value, a long one asks for fewer.
      {R"([null,"a"])", "ok:-/a/1/0", "ok:-/a/1/0"},
      {R"([7,"a",3,[{"name":"x","qty":2}]])", "ok:7/a/3/1", "ok:7/a/3/1"},
      {R"([7,"a",3,[["x",2]]])", "invalid type: sequence, expected struct Pair",
       "invalid type: sequence, expected struct Pair at line 1 column 11"},
      {"[]", "invalid length 0, expected struct Slip with 4 elements",
       "invalid length 0, expected struct Slip with 4 elements at line 1 column 2"},
      {R"([null,"a",1,[],0])", "invalid length 5, expected fewer elements in array",
       "invalid length 5, expected fewer elements in array at line 1 column 17"},
  };
  // Turns success and failure alike into one string; an empty id shows as `-`, whether it was null
  // or left out.
  auto show = [](const base::Result<Slip>& slip) -> std::string {
    if (!slip) return slip.error().text;
    return "ok:" + (slip->id ? std::to_string(*slip->id) : std::string("-")) + "/" + slip->text + "/" +
           std::to_string(slip->copies) + "/" + std::to_string(slip->pairs.size());
  };
  for (const auto& c : cases) {
    EXPECT_EQ(show(read_parsed(kSlip, c.in)), c.parsed) << c.in;
    EXPECT_EQ(show(read_text(kSlip, c.in)), c.text) << c.in;
  }
}

TEST(RecordReader, ARecordIsWrittenWithItsKeysInTableOrder) {
  // The byte 0xFF is not valid UTF-8, so it is written as the replacement character, EF BF BD. The
  // empty id is written as null rather than dropped.
  Slip slip{std::nullopt, "a\xff", 2, {{"x", 1}}};
  EXPECT_EQ(base::write_json(write_record(kSlip, slip)),
            "{\"id\":null,\"text\":\"a\xEF\xBF\xBD\",\"copies\":2,\"pairs\":[{\"name\":\"x\",\"qty\":1}]}");
  Line line{5, "Tea", 1000, 5, "", {"hot"}};
  EXPECT_EQ(base::write_json(write_record(kLine, line)),
            R"({"id":5,"name":"Tea","price":1000,"taxRate":5.0,"note":"","tags":["hot"]})");
  // What is written reads back the same.
  auto back = read_parsed(kLine, base::write_json(write_record(kLine, line)).c_str());
  // Stops the test here on a failed read, since the lines below look inside the result.
  ASSERT_TRUE(back) << back.error();
  EXPECT_EQ(back->tags, line.tags);
  EXPECT_EQ(back->tax_rate, 5.0);
}

}  // namespace
}  // namespace core::json_read
