#pragma once
// Rows of a query written straight to JSON text, one object per row keyed by
// the columns' names, without building an object per row first. For answers
// of many rows (an export of a year is 100,000 of them), where the objects
// cost more than the query, and for the table editor, whose rows are any
// table's. Every other answer is written through its record's table.

#include <span>
#include <string>
#include <string_view>

#include "base/result.h"
#include "core/db.h"

namespace core {

// A JSON array of one object per row, keyed by the camelCased column names in
// sorted order (the later column wins when two names meet). Integers and
// text as they are, reals by the one writer, NULL, blobs and non-finite
// reals as null, text that is not UTF-8 with U+FFFD.
base::Result<std::string> query_json_text(db::Connection& conn, std::string_view sql,
                                          std::span<const db::Value> params = {});

}  // namespace core
