#include "core/settings.h"

#include <cmath>

#include "base/text.h"

namespace core {

namespace {
constexpr const char* kGetSettingSql = "SELECT value FROM settings WHERE key = ?1";
constexpr const char* kPutSettingSql =
    "INSERT INTO settings (key, value) VALUES (?1, ?2) ON CONFLICT(key) DO UPDATE SET value = excluded.value";
constexpr const char* kAllSettingsSql = "SELECT key, value FROM settings ORDER BY key";
constexpr const char* kNowLocalSql = "SELECT datetime('now','localtime')";
}  // namespace

Result<std::string> get_setting(db::Connection& conn, std::string_view key) {
  return TRY(db::query_optional_text(conn, kGetSettingSql, key)).value_or(std::string());
}

Result<bool> setting_is(db::Connection& conn, std::string_view key, std::string_view value) {
  const std::string text = TRY(get_setting(conn, key));
  return text == value;
}

Status put_setting(db::Connection& conn, std::string_view key, std::string_view value) {
  return db::execute(conn, kPutSettingSql, key, value);
}

Result<std::string> now_local(db::Connection& conn) { return db::query_text(conn, kNowLocalSql); }

std::string camel_case(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  bool upper_next = false;
  for (std::size_t pos = 0; pos < name.size();) {
    // Walk whole UTF-8 sequences so a multi-byte character is upper-cased as one.
    const Utf8Char c = next_utf8(name, pos);
    const std::string_view ch = name.substr(pos, c.size);
    pos += c.size;
    if (ch == "_") {
      upper_next = true;
      continue;
    }
    if (upper_next && c.ok) {
      out += to_upper_full(c.value);
    } else {
      out.append(ch);
    }
    upper_next = false;
  }
  return out;
}

nlohmann::json row_to_json(const db::Statement& row, const std::vector<std::string>& keys) {
  nlohmann::json object = nlohmann::json::object();
  for (int i = 0; i < static_cast<int>(keys.size()); ++i) {
    nlohmann::json value;  // null for NULL, blobs and non-finite reals
    switch (row.column_type(i)) {
      case SQLITE_INTEGER: value = sqlite3_column_int64(row.raw(), i); break;
      case SQLITE_FLOAT: {
        const double d = sqlite3_column_double(row.raw(), i);
        if (std::isfinite(d)) value = d;
        break;
      }
      case SQLITE_TEXT: {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(row.raw(), i));
        value = utf8_lossy(std::string_view(text, static_cast<std::size_t>(sqlite3_column_bytes(row.raw(), i))));
        break;
      }
      default: break;
    }
    object[keys[static_cast<std::size_t>(i)]] = std::move(value);
  }
  return object;
}

Result<std::vector<nlohmann::json>> query_json(db::Connection& conn, std::string_view sql,
                                               std::span<const db::Value> params) {
  auto stmt = TRY(conn.prepare(sql));
  std::vector<std::string> keys;
  for (int i = 0; i < stmt.column_count(); ++i) keys.push_back(camel_case(stmt.column_name(i)));
  TRY(stmt.bind_values(params));
  std::vector<nlohmann::json> rows;
  while (TRY(stmt.step())) rows.push_back(row_to_json(stmt, keys));
  return rows;
}


Result<nlohmann::json> get_settings(db::Connection& conn) {
  auto stmt = TRY(conn.prepare(kAllSettingsSql));
  nlohmann::json out = nlohmann::json::object();
  while (TRY(stmt.step())) out[utf8_lossy(TRY(stmt.get_text(0)))] = utf8_lossy(TRY(stmt.get_text(1)));
  return out;
}

Status save_settings(db::Connection& conn, const json_read::TextMap& settings) {
  for (const auto& [key, value] : settings) TRY(put_setting(conn, key, value));
  return {};
}

}  // namespace core
