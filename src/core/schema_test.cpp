#include "core/schema.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "core/db.h"
#include "core/migrate.h"
#include "core/pin.h"

namespace core {
namespace {

// The schema a fresh file gets, recorded for the version it carries. An
// older release opens a file of its own version as its own, and its restore
// judges a backup by its version first: a file whose schema changed under
// an unchanged version reaches an older release as one it cannot read.
//
// After a change to the tables, columns, indexes or triggers the migration
// makes, the test below fails with the new fingerprint: raise kSchemaVersion
// (unless this release has already raised it since the last release) and
// write the new fingerprint here. This is the one place it is recorded.
struct RecordedSchema {
  int version = 0;
  std::string_view fingerprint;
};
constexpr RecordedSchema kRecordedSchema = {10, "a22f5b41475f35ec206ee3634dca0b5998033bb795053ec0a3f80ca02132e458"};

// A definition as SQLite keeps it, with its blanks made one: laying the
// text out anew changes no file.
std::string normalised(std::string_view sql) {
  std::string out;
  char quote = 0;
  bool blank = false;
  for (const char c : sql) {
    const bool is_blank = c == ' ' || c == '\n' || c == '\t' || c == '\r';
    if (!quote && is_blank) {
      blank = true;
      continue;
    }
    if (blank && !out.empty() && out.back() != '(' && c != ')' && c != ',') out += ' ';
    blank = false;
    out += c;
    if (quote && c == quote) {
      quote = 0;
    } else if (!quote && (c == '\'' || c == '"' || c == '`' || c == '[')) {
      quote = c == '[' ? ']' : c;
    }
  }
  return out;
}

// Every table with its columns, every index and every trigger the schema
// has, in a fixed order. A trigger's text (a column rule's runs to pages)
// is given by its digest.
std::string describe_schema(db::Connection& conn) {
  std::string out;
  auto objects = conn.prepare(
      "SELECT type, name, tbl_name, sql FROM sqlite_master WHERE type IN ('table', 'index', 'trigger', 'view') "
      "ORDER BY CASE type WHEN 'table' THEN 0 WHEN 'index' THEN 1 WHEN 'trigger' THEN 2 ELSE 3 END, name");
  EXPECT_TRUE(objects) << objects.error();
  if (!objects) return out;
  auto columns =
      conn.prepare("SELECT cid, name, type, \"notnull\", dflt_value, pk FROM pragma_table_info(?1) ORDER BY cid");
  EXPECT_TRUE(columns) << columns.error();
  if (!columns) return out;
  while (objects->step().value_or(false)) {
    const std::string type = objects->get_text(0).value_or("");
    const std::string name = objects->get_text(1).value_or("");
    const auto sql = objects->get_opt_text(3).value_or(std::nullopt);
    std::string text = sql ? normalised(*sql) : std::string("(made by SQLite)");
    if (type == "trigger") text = "text " + prefixed_sha256("", text).substr(0, 16);
    if (type == "table") {
      out += fmt::format("table {}: {}\n", name, text);
    } else {
      out += fmt::format("{} {} on {}: {}\n", type, name, objects->get_text(2).value_or(""), text);
    }
    if (type != "table") continue;
    columns->reset();
    EXPECT_TRUE(columns->bind(1, name));
    while (columns->step().value_or(false)) {
      const auto default_value = columns->get_opt_text(4).value_or(std::nullopt);
      out += fmt::format("  column {} {} {}{}{}{}\n", columns->get_int64(0).value_or(-1),
                         columns->get_text(1).value_or(""), columns->get_text(2).value_or(""),
                         columns->get_int64(3).value_or(0) ? " not null" : "",
                         default_value ? " default " + *default_value : std::string(),
                         columns->get_int64(5).value_or(0) ? " key" : "");
    }
  }
  return out;
}

TEST(SchemaVersion, TheSchemaOfAFreshFileIsTheOneRecordedForItsVersion) {
  auto conn = db::Connection::open(":memory:");
  ASSERT_TRUE(conn) << conn.error();
  ASSERT_TRUE(migrate_db(*conn));
  EXPECT_EQ(db::query_int64(*conn, "PRAGMA user_version").value_or(-1), kSchemaVersion);

  const std::string described = describe_schema(*conn);
  const std::string fingerprint = prefixed_sha256("lumvaro schema\n", described);
  EXPECT_EQ(kRecordedSchema.version, kSchemaVersion) << fmt::format(
      "kSchemaVersion is {}, but the schema's fingerprint is recorded for version {}. Record "
      "this version's fingerprint in kRecordedSchema (src/core/schema_test.cpp): {{{}, \"{}\"}}",
      kSchemaVersion, kRecordedSchema.version, kSchemaVersion, fingerprint);
  EXPECT_EQ(fingerprint, kRecordedSchema.fingerprint) << fmt::format(
      "The schema the migration makes has changed since its fingerprint was recorded for version {0}. A file of "
      "this schema must not carry the version of a release that cannot read it: raise kSchemaVersion in "
      "src/core/schema.h, with the step of the migration that sets PRAGMA user_version to it (unless this release "
      "has already raised it since the last release), then record the new fingerprint in kRecordedSchema "
      "(src/core/schema_test.cpp): {{{1}, \"{2}\"}}\nThe schema now:\n{3}",
      kRecordedSchema.version, kSchemaVersion, fingerprint, described);
}

}  // namespace
}  // namespace core
