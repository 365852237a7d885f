#include "lan/read_routes.h"

#include <nlohmann/json.hpp>

#include "core/record.h"
#include "core/settings.h"
#include "menu/areas.h"
#include "menu/categories.h"
#include "menu/floor_status.h"
#include "menu/items.h"
#include "base/json_write.h"

namespace lan {
namespace {
// One add-on group as the captain app's start-up reply lists it.
struct AddonGroupRow {
  std::string addons;  // the JSON text of its available add-ons
  std::int64_t id = 0;
  std::int64_t max_select = 0;
  std::int64_t min_select = 0;
  std::string name;
};
}  // namespace
}  // namespace lan

namespace core::json_read {
namespace {
using lan::AddonGroupRow;
// Only written; keys in name order, as the reply always wrote them.
const Record<AddonGroupRow> kAddonGroupRow{"AddonGroupRow",
                                           {
                                               required<&AddonGroupRow::addons>("addons"),
                                               required<&AddonGroupRow::id>("id"),
                                               required<&AddonGroupRow::max_select>("maxSelect"),
                                               required<&AddonGroupRow::min_select>("minSelect"),
                                               required<&AddonGroupRow::name>("name"),
                                           }};
}  // namespace
}  // namespace core::json_read

namespace lan {

namespace {

using nlohmann::json;

// Every add-on group, linked to an item or not, with its available add-ons as
// the JSON text of an array (the captain app parses it).
constexpr std::string_view kAddonGroupsSql =
    "SELECT g.id, g.name, g.min_select, g.max_select, "
    "(SELECT json_group_array(json_object('id', a.id, 'name', a.name, 'price', a.price)) "
    " FROM (SELECT id, name, price FROM addons WHERE group_id = g.id AND available = 1 ORDER BY id) a) AS addons "
    "FROM addon_groups g ORDER BY g.id";

template <class R>
json generic_list(const std::vector<R>& records) {
  json list = json::array();
  for (const auto& record : records) list.push_back(json(menu::to_json(record)));
  return list;
}

base::Result<json> addon_groups(db::Connection& conn) {
  auto stmt = TRY(conn.prepare(kAddonGroupsSql));
  json list = json::array();
  while (TRY(stmt.step())) {
    const AddonGroupRow group{TRY(stmt.get_text(4)), TRY(stmt.get_int64(0)), TRY(stmt.get_int64(3)),
                              TRY(stmt.get_int64(2)), TRY(stmt.get_text(1))};
    list.push_back(json(core::json_read::write_record(core::json_read::kAddonGroupRow, group)));
  }
  return list;
}

base::Result<std::string> bootstrap_text(db::Connection& conn) {
  json reply = json::object();
  reply["addonGroups"] = TRY(addon_groups(conn));
  reply["restaurant"] = TRY(core::get_setting(conn, "restaurant_name"));
  reply["language"] = TRY(core::get_setting(conn, "language"));
  reply["kotEnabled"] = !TRY(core::setting_is(conn, "kot_enabled", "0"));
  reply["captainEnabled"] = !TRY(core::setting_is(conn, "captain_enabled", "0"));
  reply["areas"] = generic_list(TRY(menu::load_areas(conn)));
  reply["categories"] = generic_list(TRY(menu::load_categories(conn)));
  reply["items"] = generic_list(TRY(menu::load_items(conn)));
  return base::write_json(reply);
}

}  // namespace

Response lan_get_me(const LanContext&, const RouteCall& call) { return json_response(core::user_json(*call.user)); }

// The phones' reads come beside the writer: a phone's look at the floor or
// the menu never waits for another's save, nor holds one up. Each reads one
// commit from its first statement to its last.

Response lan_get_bootstrap(const LanContext& ctx, const RouteCall&) {
  auto text = [&]() -> base::Result<std::string> {
    auto reading = ctx.state().read();
    auto tx = TRY(db::Transaction::begin(*reading));
    auto text = TRY(bootstrap_text(*reading));
    TRY(tx.commit());
    return text;
  }();
  if (!text) return error_response(text.error());
  return json_response(std::move(*text));
}

Response lan_get_tables(const LanContext& ctx, const RouteCall&) {
  auto tables = [&]() -> base::Result<std::vector<menu::TableStatus>> {
    auto reading = ctx.state().read();
    auto tx = TRY(db::Transaction::begin(*reading));
    auto tables = TRY(menu::load_table_status(*reading));
    TRY(tx.commit());
    return tables;
  }();
  if (!tables) return error_response(tables.error());
  return json_response(menu::to_raw_json(*tables).text);
}

}  // namespace lan
