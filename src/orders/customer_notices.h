#pragma once
// The orders an upgrade could not tell the customer of (core/customer_mend.h),
// named to the owner until each is dismissed: a restart or a reload forgets
// none of them. Every function takes a connection whose caller holds the
// AppState mutex or a reader.

#include <cstdint>

#include "base/result.h"
#include "core/db.h"
#include "core/raw_json.h"

namespace orders {

// The most notices a list holds; the rest are counted.
inline constexpr std::int64_t kCustomerNoticeCap = 100;

// {"entries": [{id, orderId, billNo, reason, customers: [{id, name, phone}]}], "more": n,
// "mendWaits": why}, oldest first; the first customer of each is the one the
// order is filed under now, the others those it may be of. `mendWaits` is
// null, or why the mend itself waits for a later start
// (core::kCustomerMendWaitsSetting): its orders are named once it has run.
base::Result<core::RawJson> list_customer_notices(db::Connection& conn);

// The owner has dealt with it: the notice leaves. Answers whether there was one.
base::Result<bool> dismiss_customer_notice(db::Connection& conn, std::int64_t id);

}  // namespace orders
