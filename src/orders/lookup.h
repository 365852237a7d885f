#pragma once
// The records a command names by id, looked up: an id that names nothing is
// answered with the sentence naming what was not found ("Order 12 was not
// found."), never with the database wrapper's own words. The caller holds the
// database lock.

#include <cstdint>
#include <string>

#include "base/result.h"
#include "core/db.h"

namespace orders {

// The order's status.
base::Result<std::string> order_status(db::Connection& conn, std::int64_t order_id);
// Fails for an id that names no customer.
base::Status require_customer(db::Connection& conn, std::int64_t customer_id);

}  // namespace orders
