#pragma once
// Settings and the small query helpers every subsystem shares. All of them take
// a connection whose caller already holds the database mutex.

#include <nlohmann/json.hpp>

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "core/app_state.h"
#include "core/db.h"
#include "core/json_read.h"

namespace core {

// One setting's text; the empty text (which every reader takes as the
// setting's default) when the key is missing. A database failure is the error:
// read as a default, it would number a bill or refuse a PIN wrongly.
base::Result<std::string> get_setting(db::Connection& conn, std::string_view key);
// Whether the setting's text is exactly `value`, a missing key being "".
base::Result<bool> setting_is(db::Connection& conn, std::string_view key, std::string_view value);
// Upserts one setting.
base::Status put_setting(db::Connection& conn, std::string_view key, std::string_view value);
// The local date and time as the database writes it: "YYYY-MM-DD HH:MM:SS".
base::Result<std::string> now_local(db::Connection& conn);

// order_id -> orderId: underscores dropped, the next character upper-cased.
std::string camel_case(std::string_view name);

// The whole settings table to and from the page. The caller holds the
// database lock.
base::Result<nlohmann::json> get_settings(db::Connection& conn);
// Upserts pair by pair with no transaction: the first failure stops, earlier
// pairs stay written.
base::Status save_settings(db::Connection& conn, const json_read::TextMap& settings);

}  // namespace core
