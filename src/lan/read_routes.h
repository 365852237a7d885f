#pragma once
// What the phone pages read to start and to draw the floor: who the PIN is,
// the restaurant's menu and switches in one reply, and the live tables.

#include "lan/context.h"
#include "lan/http.h"

namespace lan {

Response lan_get_me(const LanContext& ctx, const RouteCall& call);
Response lan_get_bootstrap(const LanContext& ctx, const RouteCall& call);
Response lan_get_tables(const LanContext& ctx, const RouteCall& call);

}  // namespace lan
