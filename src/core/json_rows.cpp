#include "core/json_rows.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <vector>

#include "base/json_write.h"
#include "base/text.h"
#include "core/settings.h"

namespace core {

namespace {

// A JSON string as the one writer writes valid UTF-8: quotes, backslashes
// and control characters escaped (\u00XX in lower case), everything else as
// it is.
void append_string(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          out += "\\u00";
          out += kHex[c >> 4];
          out += kHex[c & 0xF];
        } else {
          out += ch;
        }
    }
  }
  out += '"';
}

void append_value(std::string& out, const db::Statement& row, int column) {
  sqlite3_stmt* stmt = row.raw();
  switch (row.column_type(column)) {
    case SQLITE_INTEGER: {
      char digits[24];
      const auto end = std::to_chars(digits, digits + sizeof digits, sqlite3_column_int64(stmt, column)).ptr;
      out.append(digits, end);
      return;
    }
    case SQLITE_FLOAT: {
      const double d = sqlite3_column_double(stmt, column);
      // Reals are rare in these answers: the one writer writes them.
      out += std::isfinite(d) ? base::write_json(nlohmann::json(d)) : "null";
      return;
    }
    case SQLITE_TEXT: {
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
      const std::string_view bytes(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt, column)));
      if (base::is_utf8(bytes)) {
        append_string(out, bytes);
      } else {
        append_string(out, base::utf8_lossy(bytes));
      }
      return;
    }
    default: out += "null";
  }
}

}  // namespace

base::Result<std::string> query_json_text(db::Connection& conn, std::string_view sql,
                                          std::span<const db::Value> params) {
  auto stmt = TRY(conn.prepare(sql));
  // The keys in the order a sorted object writes them, each with the column
  // that gives its value.
  std::map<std::string, int> by_key;
  for (int i = 0; i < stmt.column_count(); ++i) by_key[camel_case(stmt.column_name(i))] = i;
  std::vector<std::pair<std::string, int>> keys;
  for (const auto& [key, column] : by_key) {
    std::string written;
    append_string(written, key);
    keys.emplace_back(written + ":", column);
  }
  TRY(stmt.bind_values(params));
  std::string out = "[";
  bool first_row = true;
  while (TRY(stmt.step())) {
    out += first_row ? "{" : ",{";
    first_row = false;
    for (std::size_t k = 0; k < keys.size(); ++k) {
      if (k) out += ',';
      out += keys[k].first;
      append_value(out, stmt, keys[k].second);
    }
    out += '}';
  }
  out += ']';
  return out;
}

}  // namespace core
