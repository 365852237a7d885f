#pragma once
// The KOT routes: a waiter's phone sends an order's new lines to the kitchen,
// and the kitchen display lists the open KOTs and moves them through their
// states. All three follow the counter's KOT switch.

#include <string>
#include <string_view>

#include "core/json_read.h"
#include "lan/context.h"
#include "lan/http.h"

namespace lan {

// The body of a KOT state change: {"status": "..."} or ["..."].
struct StatusBody {
  std::string status;
};

inline constexpr std::string_view kKitchenOffText = "Kitchen display is off (no KOT system).";

Response lan_send_kot(const LanContext& ctx, const RouteCall& call);
Response lan_get_kds(const LanContext& ctx, const RouteCall& call);
Response lan_set_kot_status(const LanContext& ctx, const RouteCall& call);

}  // namespace lan

namespace core::json_read {
template <>
struct Reader<lan::StatusBody> : RecordReader<lan::StatusBody> {
  static base::Result<lan::StatusBody> read_at(const base::json_read::Located& v);
};
}  // namespace core::json_read
