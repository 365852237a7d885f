#pragma once
// The one value a query answers, for tests that look at what was left in the
// database. A failed query fails the test that asked; it then answers -1 or
// the empty text.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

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

}  // namespace testing_support
