#include "core/migrate.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/text.h"
#include "build_config.h"
#include "core/customer_mend.h"
#include "core/kot_holdings.h"
#include "core/older_release_prints.h"
#include "core/pin.h"
#include "core/schema.h"
#include "core/sql_text.h"
#include "core/stored_values.h"

namespace core {

namespace {

struct SettingDefault {
  std::string_view key;
  std::string_view value;
};

// ---------------------------------------------------------------------------
// First-run data: a new installation opens on a restaurant that can take an
// order at once; the set-up wizard then lets the owner rename and reshape it.

constexpr std::string_view kFirstRunRestaurantName = "Lumvaro Restaurant";

constexpr std::array<SettingDefault, 12> kFirstRunSettings = {{
    {"restaurant_name", kFirstRunRestaurantName},
    {"address", "Shop 1, Main Road, Pune"},
    {"phone", "9876543210"},
    {"gstin", ""},
    {"fssai", ""},
    {"bill_prefix", "LM"},
    {"bill_footer", "Thank you! Visit again."},
    {"service_charge_percent", "0"},
    {"printer_host", ""},
    {"printer_port", "9100"},
    {"paper_width", "48"},
    {"print_kot", "1"},
}};

struct SampleArea {
  std::string_view name;
  std::string_view table_prefix;  // tables are named prefix + 1, 2, ...
  int table_count;
};

constexpr std::array<SampleArea, 3> kSampleFloor = {{
    {"AC Hall", "T", 8},
    {"Non AC", "N", 6},
    {"Garden", "G", 4},
}};

struct SampleItem {
  std::string_view name;
  std::string_view short_code;
  std::int64_t rupees;
  bool veg;
};

constexpr SampleItem kStarters[] = {
    {"Paneer Tikka", "PT", 260, true},      {"Veg Crispy", "VC", 210, true},        {"Chicken Tikka", "CT", 320, false},
    {"Chicken Lollipop", "CL", 300, false}, {"Hara Bhara Kabab", "HBK", 220, true},
};
constexpr SampleItem kMainCourse[] = {
    {"Paneer Butter Masala", "PBM", 280, true}, {"Dal Tadka", "DT", 180, true},
    {"Veg Kolhapuri", "VK", 240, true},         {"Butter Chicken", "BC", 340, false},
    {"Chicken Kolhapuri", "CK", 320, false},    {"Mutton Rogan Josh", "MRJ", 420, false},
};
constexpr SampleItem kBreads[] = {
    {"Tandoori Roti", "TR", 30, true},
    {"Butter Roti", "BR", 40, true},
    {"Butter Naan", "BN", 60, true},
    {"Garlic Naan", "GN", 80, true},
};
constexpr SampleItem kRiceAndBiryani[] = {
    {"Jeera Rice", "JR", 160, true},
    {"Veg Biryani", "VB", 240, true},
    {"Chicken Biryani", "CB", 300, false},
    {"Mutton Biryani", "MB", 380, false},
};
constexpr SampleItem kBeverages[] = {
    {"Masala Chaas", "MC", 50, true},
    {"Sweet Lassi", "SL", 80, true},
    {"Fresh Lime Soda", "FLS", 70, true},
    {"Mineral Water", "MW", 20, true},
};
constexpr SampleItem kDesserts[] = {
    {"Gulab Jamun", "GJ", 80, true},
    {"Ice Cream", "IC", 90, true},
};

struct SampleCategory {
  std::string_view name;
  std::span<const SampleItem> items;
};

constexpr std::array<SampleCategory, 6> kSampleMenu = {{
    {"Starters", kStarters},
    {"Main Course", kMainCourse},
    {"Breads", kBreads},
    {"Rice & Biryani", kRiceAndBiryani},
    {"Beverages", kBeverages},
    {"Desserts", kDesserts},
}};

constexpr const char* kCountSettingsSql = "SELECT COUNT(*) FROM settings";
constexpr const char* kInsertSettingSql = "INSERT INTO settings (key, value) VALUES (?1, ?2)";
constexpr const char* kInsertAreaSql = "INSERT INTO areas (name, sort) VALUES (?1, ?2)";
constexpr const char* kInsertDiningTableSql =
    "INSERT INTO dining_tables (area_id, name, seats, sort) VALUES (?1, ?2, 4, ?3)";
constexpr const char* kInsertCategorySql = "INSERT INTO categories (name, sort) VALUES (?1, ?2)";
constexpr const char* kInsertItemSql =
    "INSERT INTO items (category_id, name, short_code, price, tax_rate, is_veg, sort) "
    "VALUES (?1, ?2, ?3, ?4, 5, ?5, ?6)";

// All of it or nothing: a half-seeded restaurant would never be completed,
// because any row in settings marks the installation as no longer new.
base::Status seed_first_run(db::Connection& conn) {
  if (TRY(db::query_int64(conn, kCountSettingsSql)) >= 1) return {};

  auto tx = TRY(db::Transaction::begin(conn));
  for (const auto& setting : kFirstRunSettings) {
    TRY(db::execute(conn, kInsertSettingSql, setting.key, setting.value));
  }
  for (std::size_t a = 0; a < kSampleFloor.size(); ++a) {
    const auto& area = kSampleFloor[a];
    TRY(db::execute(conn, kInsertAreaSql, area.name, static_cast<std::int64_t>(a)));
    const std::int64_t area_id = conn.last_insert_rowid();
    for (int t = 0; t < area.table_count; ++t) {
      TRY(db::execute(conn, kInsertDiningTableSql, area_id, fmt::format("{}{}", area.table_prefix, t + 1),
                      static_cast<std::int64_t>(t)));
    }
  }
  for (std::size_t c = 0; c < kSampleMenu.size(); ++c) {
    const auto& category = kSampleMenu[c];
    TRY(db::execute(conn, kInsertCategorySql, category.name, static_cast<std::int64_t>(c)));
    const std::int64_t category_id = conn.last_insert_rowid();
    for (std::size_t i = 0; i < category.items.size(); ++i) {
      const auto& item = category.items[i];
      TRY(db::execute(conn, kInsertItemSql, category_id, item.name, item.short_code, item.rupees * 100,
                      static_cast<std::int64_t>(item.veg ? 1 : 0), static_cast<std::int64_t>(i)));
    }
  }
  return tx.commit();
}

// ---------------------------------------------------------------------------
// Version 2: item variants.

struct SampleVariant {
  std::string_view name;
  std::int64_t rupees;
};

constexpr SampleVariant kMineralWaterVariants[] = {{"Half Ltr", 20}, {"1 Ltr", 30}, {"2 Ltr", 50}};
constexpr SampleVariant kVegManchurianVariants[] = {{"Half", 140}, {"Full", 240}};
constexpr SampleVariant kJeeraRiceVariants[] = {{"Half", 100}, {"Full", 160}};

struct SampleVariantSet {
  std::string_view item_name;
  std::span<const SampleVariant> variants;
};

constexpr std::array<SampleVariantSet, 3> kSampleVariants = {{
    {"Mineral Water", kMineralWaterVariants},
    {"Veg Manchurian", kVegManchurianVariants},
    {"Jeera Rice", kJeeraRiceVariants},
}};

constexpr const char* kUserVersionSql = "PRAGMA user_version";
constexpr const char* kHasColumnSql = "SELECT COUNT(*) > 0 FROM pragma_table_info(?1) WHERE name = ?2";
constexpr const char* kAddVariantColumnsSql =
    "ALTER TABLE order_items ADD COLUMN variant_id INTEGER;"
    "ALTER TABLE order_items ADD COLUMN variant_name TEXT NOT NULL DEFAULT '';";
constexpr const char* kStartersCategoryIdSql = "SELECT id FROM categories WHERE name = 'Starters' ORDER BY id LIMIT 1";
constexpr const char* kSampleItemExistsSql = "SELECT COUNT(*) > 0 FROM items WHERE name = 'Veg Manchurian'";
constexpr const char* kInsertSampleItemSql =
    "INSERT INTO items (category_id, name, short_code, price, tax_rate, is_veg, sort) "
    "VALUES (?1, 'Veg Manchurian', 'VM', 24000, 5, 1, 10)";
constexpr const char* kItemIdByNameSql = "SELECT id FROM items WHERE name = ?1 ORDER BY id LIMIT 1";
constexpr const char* kVariantCountSql = "SELECT COUNT(*) FROM item_variants WHERE item_id = ?1";
constexpr const char* kInsertVariantSql =
    "INSERT INTO item_variants (item_id, name, price, sort) VALUES (?1, ?2, ?3, ?4)";
constexpr const char* kSetVersion2Sql = "PRAGMA user_version = 2;";

// Whether `table` has `column`; false for a table the file does not have.
base::Result<bool> has_column(db::Connection& conn, std::string_view table, std::string_view column) {
  return db::query_bool(conn, kHasColumnSql, table, column);
}

base::Status upgrade_to_version_2(db::Connection& conn) {
  if (TRY(db::query_int64(conn, kUserVersionSql)) > 1) return {};

  TRY(conn.exec(kSchemaVersion2));
  // A database caught between the two ALTERs of an earlier, failed upgrade
  // already has the column: adding it again would fail on every open.
  if (!TRY(has_column(conn, "order_items", "variant_id"))) TRY(conn.exec(kAddVariantColumnsSql));

  // The lookups below only decide whether sample rows are added: when they
  // fail, the sample row is simply left out.
  const auto starters_id = db::query_int64(conn, kStartersCategoryIdSql);
  const bool sample_item_exists = TRY(db::query_bool(conn, kSampleItemExistsSql));
  if (starters_id && !sample_item_exists) TRY(db::execute(conn, kInsertSampleItemSql, *starters_id));

  for (const auto& set : kSampleVariants) {
    const auto item_id = db::query_int64(conn, kItemIdByNameSql, set.item_name);
    if (!item_id) continue;
    // The owner's own variants win over the sample ones.
    if (TRY(db::query_int64(conn, kVariantCountSql, *item_id)) > 0) continue;
    for (std::size_t v = 0; v < set.variants.size(); ++v) {
      TRY(db::execute(conn, kInsertVariantSql, *item_id, set.variants[v].name, set.variants[v].rupees * 100,
                      static_cast<std::int64_t>(v)));
    }
  }
  return conn.exec(kSetVersion2Sql);
}

// ---------------------------------------------------------------------------
// Version 3: staff, add-ons, customers, stock and the back office.

struct AddedColumn {
  std::string_view table;
  std::string_view column;
  std::string_view declaration;
};

// The order here is the order of the columns in every upgraded table; new
// columns only ever go at the end of this list.
constexpr std::array<AddedColumn, 26> kVersion3Columns = {{
    {"orders", "user_id", "INTEGER"},
    {"orders", "waiter_id", "INTEGER"},
    {"orders", "customer_id", "INTEGER"},
    {"orders", "is_nc", "INTEGER NOT NULL DEFAULT 0"},
    {"orders", "nc_reason", "TEXT NOT NULL DEFAULT ''"},
    {"orders", "is_credit", "INTEGER NOT NULL DEFAULT 0"},
    {"orders", "credit_paid", "INTEGER NOT NULL DEFAULT 0"},
    {"orders", "packing_charge", "INTEGER NOT NULL DEFAULT 0"},
    {"orders", "delivery_charge", "INTEGER NOT NULL DEFAULT 0"},
    {"orders", "tip", "INTEGER NOT NULL DEFAULT 0"},
    {"orders", "coupon_code", "TEXT NOT NULL DEFAULT ''"},
    {"orders", "print_count", "INTEGER NOT NULL DEFAULT 0"},
    {"orders", "split_from", "INTEGER"},
    {"orders", "stock_deducted", "INTEGER NOT NULL DEFAULT 0"},
    {"order_items", "addons", "TEXT NOT NULL DEFAULT '[]'"},
    {"order_items", "addon_total", "INTEGER NOT NULL DEFAULT 0"},
    {"items", "hsn", "TEXT NOT NULL DEFAULT ''"},
    {"orders", "loyalty_earned", "INTEGER NOT NULL DEFAULT 0"},
    {"users", "permissions", "TEXT NOT NULL DEFAULT ''"},
    {"items", "special_on", "TEXT NOT NULL DEFAULT ''"},
    {"areas", "markup_type", "TEXT NOT NULL DEFAULT 'flat'"},
    {"areas", "markup_value", "REAL NOT NULL DEFAULT 0"},
    {"categories", "printer_id", "INTEGER"},
    {"kots", "status", "TEXT NOT NULL DEFAULT 'new'"},
    {"kots", "ready_at", "TEXT"},
    {"kot_items", "printer_id", "INTEGER"},
}};

// Filled in on every open, so a setting added in a later release reaches old
// installations; a key that already has a value keeps it.
constexpr std::array<SettingDefault, 23> kDefaultSettings = {{
    {"packing_charge", "0"},
    {"delivery_charge", "0"},
    {"upi_id", ""},
    {"upi_name", ""},
    {"print_upi_qr", "1"},
    {"auto_backup", "1"},
    {"backup_dir", ""},
    {"backup_keep", "30"},
    {"lan_enabled", "1"},
    {"lan_port", "8787"},
    {"require_approval", "1"},
    {"expense_categories", "Gas,Groceries,Salary,Rent,Electricity,Maintenance,Other"},
    {"language", "en"},
    {"kot_enabled", "1"},
    {"captain_enabled", "1"},
    {"gst_enabled", "1"},
    {"loyalty_enabled", "0"},
    {"loyalty_earn_per_100", "5"},
    {"loyalty_point_value", "1"},
    {"loyalty_min_redeem", "100"},
    {"review_url", ""},
    {"print_review_qr", "0"},
    {"cash_move_reasons", "Change added,Owner withdrawal,Vendor paid,Staff advance,Other"},
}};

struct SampleAddon {
  std::string_view name;
  std::int64_t paise;
};

constexpr std::array<SampleAddon, 3> kSampleAddons = {{
    {"Extra Butter", 2000},
    {"Extra Cheese", 3000},
    {"Extra Gravy", 4000},
}};

constexpr const char* kUserCountSql = "SELECT COUNT(*) FROM users";
constexpr const char* kInsertOwnerSql = "INSERT INTO users (name, pin_hash, role) VALUES ('Owner', ?1, 'owner')";
constexpr const char* kInsertDefaultSettingSql = "INSERT OR IGNORE INTO settings (key, value) VALUES (?1, ?2)";
constexpr const char* kAddonGroupCountSql = "SELECT COUNT(*) FROM addon_groups";
constexpr const char* kInsertExtrasGroupSql =
    "INSERT INTO addon_groups (name, min_select, max_select) VALUES ('Extras', 0, 0)";
constexpr const char* kInsertAddonSql = "INSERT INTO addons (group_id, name, price, sort) VALUES (?1, ?2, ?3, ?4)";
constexpr const char* kLinkExtrasSql =
    "INSERT OR IGNORE INTO item_addon_groups (item_id, group_id) "
    "SELECT id, ?1 FROM items "
    "WHERE name IN ('Paneer Butter Masala', 'Butter Chicken', 'Paneer Tikka', 'Dal Tadka') ORDER BY id";
constexpr const char* kSetupDoneExistsSql = "SELECT COUNT(*) > 0 FROM settings WHERE key = 'setup_done'";
// An installation that already took orders or was renamed is past its set-up.
// A missing name counts as the first-run one: a database with neither orders nor
// a name must still open, and it is a new installation.
constexpr const char* kIsExistingInstallSql =
    "SELECT (SELECT COUNT(*) FROM orders) > 0 "
    "OR COALESCE((SELECT value FROM settings WHERE key = 'restaurant_name'), 'Lumvaro Restaurant') "
    "<> 'Lumvaro Restaurant'";
constexpr const char* kInsertSetupDoneSql = "INSERT INTO settings (key, value) VALUES ('setup_done', ?1)";
constexpr const char* kSetVersion3Sql = "PRAGMA user_version = 3;";

base::Status upgrade_to_version_3(db::Connection& conn) {
  TRY(conn.exec(kSchemaVersion3));
  for (const auto& added : kVersion3Columns) {
    TRY(add_column_if_missing(conn, added.table, added.column, added.declaration));
  }

  if (TRY(db::query_int64(conn, kUserCountSql)) == 0) {
    // The default PIN is a setting of the build, so the code never carries a PIN.
    TRY(db::execute(conn, kInsertOwnerSql, hash_pin(build_config::kDefaultOwnerPin)));
  }

  for (const auto& setting : kDefaultSettings) {
    TRY(db::execute(conn, kInsertDefaultSettingSql, setting.key, setting.value));
  }

  if (TRY(db::query_int64(conn, kAddonGroupCountSql)) == 0) {
    TRY(conn.exec(kInsertExtrasGroupSql));
    const std::int64_t group_id = conn.last_insert_rowid();
    for (std::size_t i = 0; i < kSampleAddons.size(); ++i) {
      TRY(db::execute(conn, kInsertAddonSql, group_id, kSampleAddons[i].name, kSampleAddons[i].paise,
                      static_cast<std::int64_t>(i)));
    }
    TRY(db::execute(conn, kLinkExtrasSql, group_id));
  }

  if (!TRY(db::query_bool(conn, kSetupDoneExistsSql))) {
    const bool existing_install = TRY(db::query_bool(conn, kIsExistingInstallSql));
    TRY(db::execute(conn, kInsertSetupDoneSql, existing_install ? "1" : "0"));
  }

  // A later version stays: its own step keeps it.
  if (TRY(db::query_int64(conn, kUserVersionSql)) >= 3) return {};
  return conn.exec(kSetVersion3Sql);
}

// ---------------------------------------------------------------------------
// Version 4: an order's revision, raised by every change to what the order
// holds, so that a save from a copy loaded before someone else's change is
// refused instead of overwriting it.

constexpr std::array<AddedColumn, 1> kVersion4Columns = {{
    {"orders", "revision", "INTEGER NOT NULL DEFAULT 0"},
}};

constexpr const char* kSetVersion4Sql = "PRAGMA user_version = 4;";

base::Status upgrade_to_version_4(db::Connection& conn) {
  for (const auto& added : kVersion4Columns) {
    TRY(add_column_if_missing(conn, added.table, added.column, added.declaration));
  }
  if (TRY(db::query_int64(conn, kUserVersionSql)) >= 4) return {};
  return conn.exec(kSetVersion4Sql);
}

// ---------------------------------------------------------------------------
// Version 5: indexes for the customer book, the dues and the audit list, so
// that they stay quick after a year of bills. Building them changes no data.

constexpr const char* kSetVersion5Sql = "PRAGMA user_version = 5;";

base::Status upgrade_to_version_5(db::Connection& conn) {
  TRY(conn.exec(kSchemaVersion5));
  if (TRY(db::query_int64(conn, kUserVersionSql)) >= 5) return {};
  return conn.exec(kSetVersion5Sql);
}

// ---------------------------------------------------------------------------
// Version 6: the database holds what each column may hold, for every writer.
// The rows an earlier version stored outside a rule are brought inside it
// first; then triggers made from the rules refuse any write outside them.
// SQLite cannot add a CHECK constraint to a table without rebuilding it,
// which on a year of bills would hold the start for long; triggers go on in
// one step. A later change of a rule changes its trigger's text, and the
// next open brings the rows inside again and makes the triggers anew.

constexpr const char* kOurTriggersSql =
    "SELECT name, sql FROM sqlite_master WHERE type = 'trigger' AND substr(name, 1, ?1) = ?2 ORDER BY name";
constexpr const char* kSetVersion6Sql = "PRAGMA user_version = 6;";

// The rule triggers the database has, by name.
base::Result<std::vector<std::pair<std::string, std::string>>> stored_rule_triggers(db::Connection& conn) {
  auto stmt = TRY(conn.prepare(kOurTriggersSql));
  TRY(stmt.bind_all(static_cast<std::int64_t>(kRuleTriggerPrefix.size()), kRuleTriggerPrefix));
  std::vector<std::pair<std::string, std::string>> triggers;
  while (TRY(stmt.step())) triggers.emplace_back(TRY(stmt.get_text(0)), TRY(stmt.get_text(1)));
  return triggers;
}

}  // namespace

base::Result<bool> rule_triggers_current(db::Connection& conn) {
  std::vector<std::pair<std::string, std::string>> wanted;
  for (const RuleTrigger& trigger : rule_triggers()) wanted.emplace_back(trigger.name, trigger.sql);
  std::sort(wanted.begin(), wanted.end());
  return TRY(stored_rule_triggers(conn)) == wanted;
}

namespace {

// Whether this open holds the rows to the rules anew: a database of a
// release before them, or one whose triggers another release made.
base::Result<bool> rules_step_due(db::Connection& conn) {
  const std::int64_t version = TRY(db::query_int64(conn, kUserVersionSql));
  // A newer version's rules are its own to keep.
  if (version > kSchemaVersion) return false;
  return version < 6 || !TRY(rule_triggers_current(conn));
}

// Makes the rule triggers anew, first bringing the rows inside them where
// `rewrite` says some are not. Answers how many values it changed.
base::Result<std::int64_t> upgrade_to_version_6(db::Connection& conn, bool rewrite, std::string_view kept_in) {
  const std::int64_t version = TRY(db::query_int64(conn, kUserVersionSql));
  // All of it or nothing: rows brought inside without their triggers would
  // be done again, but triggers over rows outside them would refuse the
  // next save of such a row.
  auto tx = TRY(db::Transaction::begin(conn));
  for (const auto& [name, sql] : TRY(stored_rule_triggers(conn))) {
    TRY(conn.exec(fmt::format("DROP TRIGGER {};", sql_name(name))));
  }
  const std::int64_t changed = rewrite ? TRY(bring_inside(conn, kept_in)) : 0;
  for (const RuleTrigger& trigger : rule_triggers()) TRY(conn.exec(trigger.sql));
  if (version < 6) TRY(conn.exec(kSetVersion6Sql));
  TRY(tx.commit());
  return changed;
}

// ---------------------------------------------------------------------------
// Columns added since version 6, each on the first open that finds it
// missing. A column with a default rewrites no row, and the rule triggers
// made next hold it as any other: its rule changes their text.

// New columns only ever go at the end of this list.
constexpr std::array<AddedColumn, 3> kLaterColumns = {{
    // The figures a day close was counted against, so that its slip prints again as it was.
    {"day_closes", "figures", "TEXT NOT NULL DEFAULT ''"},
    // The ticket a cancel writes to take its order's dishes back, which the
    // kitchen is to see and clear, not cook.
    {"kots", "cancels_order", "INTEGER NOT NULL DEFAULT 0"},
    // A bill printed with its coupon, whose dishes have not changed since:
    // it settles at the total the guest holds (orders/coupon_minimum.h).
    {"orders", "coupon_on_paper", "INTEGER NOT NULL DEFAULT 0"},
}};

base::Status add_later_columns(db::Connection& conn) {
  for (const auto& added : kLaterColumns) {
    TRY(add_column_if_missing(conn, added.table, added.column, added.declaration));
  }
  return {};
}

constexpr const char* kDuplicateBillNoCountSql =
    "SELECT COUNT(*) FROM (SELECT bill_no FROM orders WHERE bill_no IS NOT NULL GROUP BY bill_no "
    "HAVING COUNT(*) > 1)";

// ---------------------------------------------------------------------------
// Version 8: the customers the upgrade of the releases before the rules' fix
// mixed up (core/customer_mend.h), mended once on a file a release with the
// rules opened. It takes the place of version 7's mend, which gave an order
// its customer's phone from the file alone: on a file of version 7 it finds
// done what that did rightly, and does the rest.

// ---------------------------------------------------------------------------
// Version 9: the take-backs' record (kot_takebacks) and the loyalty moves'
// index by order, both made on every open that finds them missing. A release
// of version 8 would take such a file for its own, and its restore would
// refuse the file's backups as no backup of Lumvaro's at all; of version 9,
// it refuses them as a newer version's. The version rises only over a file
// whose earlier steps are done: one still waiting for the customers' mend
// keeps the version that says so.

constexpr const char* kSetVersion9Sql = "PRAGMA user_version = 9;";

base::Status upgrade_to_version_9(db::Connection& conn) {
  if (TRY(db::query_int64(conn, kUserVersionSql)) != 8) return {};
  return conn.exec(kSetVersion9Sql);
}

// ---------------------------------------------------------------------------
// Version 10: the claims of the prints on their way (print_claims, with the
// index of the KOT lines on their way), made on every open that finds them
// missing. The holds the releases before kept beside each route are read no
// more; the start hands every print an earlier run left on its way to the
// cashier (orders/print_claims.h), so nothing of them is moved here and no
// row is rewritten. And how far the paper record reaches (kot_paper_kept),
// made with the tickets the releases before it printed on the first open
// that finds it missing (core/older_release_prints.h), before the rule
// triggers that hold its columns.

constexpr const char* kSetVersion10Sql = "PRAGMA user_version = 10;";

base::Status upgrade_to_version_10(db::Connection& conn) {
  if (TRY(db::query_int64(conn, kUserVersionSql)) != 9) return {};
  return conn.exec(kSetVersion10Sql);
}

}  // namespace

base::Status add_column_if_missing(db::Connection& conn, std::string_view table, std::string_view column,
                                   std::string_view declaration) {
  if (TRY(has_column(conn, table, column))) return {};
  return conn.exec(fmt::format("ALTER TABLE {} ADD COLUMN {} {};", table, column, declaration));
}

constexpr const char* kTableExistsSql =
    "SELECT EXISTS (SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?1)";

base::Result<bool> table_exists(db::Connection& conn, std::string_view table) {
  return db::query_bool(conn, kTableExistsSql, table);
}

base::Status ensure_bill_no_unique(db::Connection& conn) {
  // Duplicates from an older release must not stop the program from starting:
  // it runs without the index until someone renumbers the bills.
  if (TRY(db::query_int64(conn, kDuplicateBillNoCountSql)) != 0) return {};
  return conn.exec(kBillNoUniqueIndex);
}

namespace {

// ---------------------------------------------------------------------------
// Who holds each sent dish (orders/holdings.h). The table is made on the
// first open that finds it missing, and every start then reconciles the
// holdings of the tickets the kitchen may still need with what their order
// lines have sent (core/kot_holdings.h): on that first open it gives those
// tickets their holdings, matched by what each ticket says; after a release
// from before the holdings ran on the file, it holds what that release sent
// and ends what it took back, recording which tickets those take-backs came
// off. It adds, lessens and ends holdings, adds records of take-backs and
// rewrites no other row, so it keeps no copy of the file first.

base::Status add_kot_holdings(db::Connection& conn) {
  // All of it or nothing: a table made without its holdings would show the
  // kitchen nothing of the tickets it must still cook.
  auto tx = TRY(db::Transaction::begin(conn));
  TRY(conn.exec(kSchemaKotHoldings));
  TRY(reconcile_kot_holdings(conn));
  return tx.commit();
}

// ---------------------------------------------------------------------------
// What reached the kitchen's paper (orders/kot_paper.h). The releases before
// it printed every KOT line as sent the moment it was made, unless the
// printer failed or it waited for a counter window: on the first open that
// finds the table missing, every ticket's lines that wait for neither are
// taken to be on paper as sent, however old, so that the Orders screen
// prints again what any of them put on paper, as it does for the tickets
// this release printed. It adds rows to a new table and rewrites none, so it
// keeps no copy of the file first.

constexpr auto kKotPaperFromBeforeSql =
    sql_join("INSERT INTO kot_paper (kot_item_id, qty) SELECT ki.id, ki.qty FROM kot_items ki WHERE NOT ",
             kKotLineWaitsSql, " ORDER BY ki.id");

base::Status add_kot_paper(db::Connection& conn) {
  if (TRY(table_exists(conn, "kot_paper"))) return {};
  auto tx = TRY(db::Transaction::begin(conn));
  TRY(conn.exec(kSchemaKotPaper));
  TRY(conn.exec(kKotPaperFromBeforeSql));
  return tx.commit();
}

}  // namespace

base::Result<bool> made_by_newer_release(db::Connection& conn) {
  return TRY(db::query_int64(conn, kUserVersionSql)) > kSchemaVersion;
}

std::string newer_database_sentence(const std::filesystem::path& file) {
  return fmt::format(
      "The database file {} was made by a newer version of Lumvaro, so this version cannot start. The file has been "
      "left as it is. Install the newer version of Lumvaro again, then start it.",
      base::utf8_lossy(file.native()));
}

std::unexpected<base::Error> newer_database_refusal(const std::filesystem::path& file) {
  return base::fail(base::ErrorKind::Refused, base::Cause::NewerRelease, newer_database_sentence(file));
}

base::Result<Upgraded> migrate_db(db::Connection& conn, const KeepCopy& keep_copy, const FindKeptCopy& find_copy) {
  if (TRY(made_by_newer_release(conn))) {
    const char* file = sqlite3_db_filename(conn.raw(), "main");
    return newer_database_refusal(file ? file : "");
  }
  Upgraded upgraded;
  // Asked before any step writes, so that the copy holds the file exactly
  // as the release before left it. Only the rows outside the rules and the
  // customers an earlier upgrade mixed up are rewritten; the steps before
  // only add what is missing.
  const bool rules_due = TRY(rules_step_due(conn));
  const std::optional<std::string> outside =
      rules_due ? TRY(values_to_bring_inside(conn)) : std::optional<std::string>();
  const bool rewrite = outside.has_value();
  const CustomerMend mend = TRY(plan_customer_mend(conn, find_copy));
  // With a copy missing, the copy kept now is the file the mend decides on,
  // for its part with that copy later, even where nothing is written now.
  const bool mending = mend.writes() || !mend.copies_missing.empty();
  if ((rewrite || mending) && keep_copy) {
    std::string digest = rewrite ? *outside : std::string();
    if (mending) digest += (rewrite ? "+" : "") + customer_mend_digest(mend);
    auto copy = keep_copy(conn, digest);
    if (copy) {
      upgraded.copy = std::move(*copy);
    } else {
      upgraded.held_back = HeldBack{rewrite, mending, std::move(copy).error()};
    }
  }

  TRY(conn.exec(kSchemaBase));
  TRY(seed_first_run(conn));
  TRY(upgrade_to_version_2(conn));
  TRY(upgrade_to_version_3(conn));
  TRY(upgrade_to_version_4(conn));
  TRY(upgrade_to_version_5(conn));
  TRY(ensure_bill_no_unique(conn));
  TRY(conn.exec(kLookupIndexes));
  TRY(conn.exec(kFigureIndexes));
  TRY(conn.exec(kSchemaTelemetryQueue));
  TRY(conn.exec(kSchemaDeviceKeys));
  TRY(conn.exec(kSchemaUnprinted));
  TRY(conn.exec(kSchemaPhoneKotPrints));
  TRY(conn.exec(kSchemaCustomerNotices));
  TRY(conn.exec(kSchemaPinCounts));
  TRY(add_later_columns(conn));
  // Before the reconcile, which records there what the take-backs written
  // without it took off.
  TRY(conn.exec(kSchemaKotTakebacks));
  TRY(add_column_if_missing(conn, "kot_takebacks", "slip", "INTEGER NOT NULL DEFAULT 0"));
  TRY(add_kot_holdings(conn));
  TRY(add_kot_paper(conn));
  TRY(conn.exec(kSchemaPrintClaims));
  TRY(add_kot_paper_kept(conn));
  // Without its copy no row is rewritten: the rows and the triggers stay as
  // the release before left them, and the next open tries again.
  if (rules_due && !upgraded.held_back) {
    upgraded.changed = TRY(upgrade_to_version_6(conn, rewrite, upgraded.copy.filename().native()));
  }
  if (mend.due && !upgraded.held_back) {
    upgraded.changed += TRY(apply_customer_mend(conn, mend, upgraded.copy.filename().native()));
  }
  // The owner sees the customers' mend waiting until an open has done it.
  const HeldBack* waits = upgraded.held_back && upgraded.held_back->customers ? &*upgraded.held_back : nullptr;
  TRY(note_customer_mend_waits(conn, waits ? &waits->why : nullptr));
  TRY(upgrade_to_version_9(conn));
  TRY(upgrade_to_version_10(conn));
  // Every start, once the paper record reaches as far as this release ran.
  TRY(take_older_release_tickets(conn));
  TRY(mark_older_release_bills(conn));
  return upgraded;
}

base::Status migrate_db(db::Connection& conn) {
  TRY(migrate_db(conn, KeepCopy()));
  return {};
}

}  // namespace core
