#pragma once
// The one value a query answers, for tests that look at what was left in the
// database. A failed query fails the test that asked; it then answers -1 or
// the empty text.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

#include <fmt/format.h>

#include "core/db.h"

namespace testing_support {

inline std::int64_t query_number(db::Connection& conn, std::string_view sql) {
  auto value = db::query_int64(conn, sql);
  EXPECT_TRUE(value) << value.error() << "\n in: " << sql;
  return value.value_or(-1);
}

inline std::string query_text(db::Connection& conn, std::string_view sql) {
  auto value = db::query_text(conn, sql);
  EXPECT_TRUE(value) << value.error() << "\n in: " << sql;
  return value.value_or("");
}

// Every row of a query: columns joined by '|', rows by '\n'; NULL as "NULL",
// a blob as "blob". A failed query answers its error as the text.
template <class... A>
std::string query_rows(db::Connection& conn, std::string_view sql, const A&... args) {
  auto stmt = conn.prepare(sql);
  if (!stmt) return "ERROR: " + stmt.error().text;
  if (auto bound = stmt->bind_all(args...); !bound) return "ERROR: " + bound.error().text;
  std::string out;
  while (true) {
    auto more = stmt->step();
    if (!more) return "ERROR: " + more.error().text;
    if (!*more) break;
    if (!out.empty()) out += '\n';
    for (int c = 0; c < stmt->column_count(); ++c) {
      if (c > 0) out += '|';
      out += std::visit(
          [](const auto& v) -> std::string {
            using V = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<V, std::nullptr_t>) {
              return "NULL";
            } else if constexpr (std::is_same_v<V, std::string>) {
              return v;
            } else if constexpr (std::is_same_v<V, db::Blob>) {
              return "blob";
            } else {
              return fmt::format("{}", v);
            }
          },
          stmt->get_value(c));
    }
  }
  return out;
}

}  // namespace testing_support
