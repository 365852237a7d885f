/*
 * Keeps settings as key and text rows in one table, and holds no state between calls. setting_is
 * compares what get_setting read, and save_settings writes each pair through put_setting, so one
 * lookup and one upsert serve them all. now_local and camel_case never touch that table.
 */
#include "core/settings.h"

#include <cmath>

#include "base/text.h"

namespace core {

namespace {
constexpr const char* kGetSettingSql = "SELECT value FROM settings WHERE key = ?1";
// The conflict clause needs a primary key or unique index on key; without one SQLite refuses the
// statement.
constexpr const char* kPutSettingSql =
    "INSERT INTO settings (key, value) VALUES (?1, ?2) ON CONFLICT(key) DO UPDATE SET value = excluded.value";
constexpr const char* kAllSettingsSql = "SELECT key, value FROM settings ORDER BY key";
constexpr const char* kNowLocalSql = "SELECT datetime('now','localtime')";
}  // namespace

base::Result<std::string> get_setting(db::Connection& conn, std::string_view key) {
  // TRY returns a database failure first, so only a missing row becomes the empty text.
  return TRY(db::query_optional_text(conn, kGetSettingSql, key)).value_or(std::string());
}

base::Result<bool> setting_is(db::Connection& conn, std::string_view key, std::string_view value) {
  const std::string text = TRY(get_setting(conn, key));
  return text == value;
}

base::Status put_setting(db::Connection& conn, std::string_view key, std::string_view value) {
  return db::execute(conn, kPutSettingSql, key, value);
}

base::Result<std::string> now_local(db::Connection& conn) { return db::query_text(conn, kNowLocalSql); }

std::string camel_case(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  bool upper_next = false;
  for (std::size_t pos = 0; pos < name.size();) {
    // Walk whole UTF-8 sequences so a multi-byte character is upper-cased as one.
    const base::Utf8Char c = base::next_utf8(name, pos);
    const std::string_view ch = name.substr(pos, c.size);
    pos += c.size;
    if (ch == "_") {
      upper_next = true;
      continue;
    }
    // Bytes that do not decode are copied unchanged, yet still use up the pending upper-casing.
    if (upper_next && c.ok) {
      out += base::to_upper_full(c.value);
    } else {
      out.append(ch);
    }
    upper_next = false;
  }
  return out;
}

base::Result<nlohmann::json> get_settings(db::Connection& conn) {
  auto stmt = TRY(conn.prepare(kAllSettingsSql));
  // Made an object at once, so an empty table gives {} and not null.
  nlohmann::json out = nlohmann::json::object();
  while (TRY(stmt.step())) out[base::utf8_lossy(TRY(stmt.get_text(0)))] = base::utf8_lossy(TRY(stmt.get_text(1)));
  return out;
}

base::Status save_settings(db::Connection& conn, const json_read::TextMap& settings) {
  for (const auto& [key, value] : settings) TRY(put_setting(conn, key, value));
  return {};
}

}  // namespace core
