#pragma once
// The header bar's counts at a glance and the quick search behind its search
// box. Both only read: every function takes a reader, or the writer under
// its lock.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "core/db.h"

namespace backoffice {

struct HeaderStatus {
  std::int64_t kots_new = 0;
  std::int64_t kots_preparing = 0;
  std::int64_t kots_ready = 0;
  std::int64_t today_sales = 0;  // paise, chargeable bills of orders created today
  std::int64_t today_bills = 0;
  std::int64_t running_orders = 0;
  std::string last_backup;    // empty when there has been none
  bool pin_guessing = false;  // many wrong PINs are coming from the restaurant network now
};

struct SearchHit {
  std::string kind;  // table, bill, customer or item
  std::int64_t id = 0;
  std::string title;
  std::string subtitle;
};

// `pin_guessing`: whether the restaurant network's PIN lock-out holds now.
base::Result<HeaderStatus> header_status(db::Connection& conn, bool pin_guessing);
// Up to 5 open tables, 6 bills, 5 customers and 6 items matching the trimmed
// query, in that order; nothing runs for a blank query.
base::Result<std::vector<SearchHit>> quick_search(db::Connection& conn, std::string_view query);

// Compact JSON, keys in field order.
std::string header_status_json(const HeaderStatus& status);
std::string search_hits_json(const std::vector<SearchHit>& hits);

}  // namespace backoffice
