#pragma once
// Rows of a query written straight to JSON text: the same text as
// write_json(nlohmann::json(query_json(...))), byte for byte, without
// building an object per row first. For answers of many rows (an export of a
// year is 100,000 of them), where the objects cost more than the query.

#include <span>
#include <string>
#include <string_view>

#include "base/result.h"
#include "core/db.h"

namespace core {

// A JSON array of one object per row, keyed by the camelCased column names in
// sorted order (the later column wins when two names meet), as query_json
// gives them.
Result<std::string> query_json_text(db::Connection& conn, std::string_view sql, std::span<const db::Value> params = {});

}  // namespace core
