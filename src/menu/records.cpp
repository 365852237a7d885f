/*
 * Ties the members of the menu and floor structs to their JSON keys, one constant table per
 * struct, and builds both directions on these tables. Reading hands a located JSON value and the
 * matching table to `read_record`; writing hands the struct and the same table to `write_record`,
 * so a key is spelled in one place for both. The order of the entries is the order of the written
 * keys, and for records that may come as a list it is also the order of the cells. Items get one
 * extra check before their table is used.
 */
#include "menu/records.h"

#include "core/record.h"

namespace core::json_read {
namespace {

using menu::Area;
using menu::AreaPlan;
using menu::Category;
using menu::DiningTable;
using menu::ImportResult;
using menu::ImportRow;
using menu::Item;
using menu::TableStatus;
using menu::Variant;

// Only the name and the sort have to be sent: an area may come without an id, and both markup keys
// may be left out.
const Record<Area> kArea{"Area",
                         {
                             optional<&Area::id>("id"),
                             required<&Area::name>("name"),
                             required<&Area::sort>("sort"),
                             defaulted<&Area::markup_type>("markupType"),
                             defaulted<&Area::markup_value>("markupValue"),
                         }};

// The id is the one key that may be missing. The zeros in the struct do not stand in for the
// others, because they are marked as required.
const Record<DiningTable> kDiningTable{"DiningTable",
                                       {
                                           optional<&DiningTable::id>("id"),
                                           required<&DiningTable::area_id>("areaId"),
                                           required<&DiningTable::name>("name"),
                                           required<&DiningTable::seats>("seats"),
                                           required<&DiningTable::sort>("sort"),
                                       }};

// Only written: one tile of the floor view.
const Record<TableStatus> kTableStatus{"TableStatus",
                                       {
                                           required<&TableStatus::id>("id"),
                                           required<&TableStatus::area_id>("areaId"),
                                           required<&TableStatus::name>("name"),
                                           required<&TableStatus::seats>("seats"),
                                           optional<&TableStatus::order_id>("orderId"),
                                           optional<&TableStatus::status>("status"),
                                           optional<&TableStatus::total>("total"),
                                           optional<&TableStatus::started_at>("startedAt"),
                                           required<&TableStatus::pending_kot>("pendingKot"),
                                           required<&TableStatus::order_count>("orderCount"),
                                           optional<&TableStatus::reservation>("reservation"),
                                           optional<&TableStatus::waiter_name>("waiterName"),
                                       }};

// `active` must be sent even though the struct starts it as true; that initial value serves only a
// Category built in code.
const Record<Category> kCategory{"Category",
                                 {
                                     optional<&Category::id>("id"),
                                     required<&Category::name>("name"),
                                     required<&Category::sort>("sort"),
                                     required<&Category::active>("active"),
                                     optional<&Category::printer_id>("printerId"),
                                 }};

// `sort` may be left out and is then 0, but `available` may not, although the struct has an
// initial value for both.
const Record<Variant> kVariant{"Variant",
                               {
                                   optional<&Variant::id>("id"),
                                   required<&Variant::name>("name"),
                                   required<&Variant::price>("price"),
                                   defaulted<&Variant::sort>("sort"),
                                   required<&Variant::available>("available"),
                               }};

// The two lists may be left out, but when given they must be lists: a null
// in their place is refused rather than read as "none" (see read_at below).
const Record<Item> kItem{"Item",
                         {
                             optional<&Item::id>("id"),
                             required<&Item::category_id>("categoryId"),
                             required<&Item::name>("name"),
                             required<&Item::short_code>("shortCode"),
                             required<&Item::price>("price"),
                             required<&Item::tax_rate>("taxRate"),
                             required<&Item::is_veg>("isVeg"),
                             required<&Item::available>("available"),
                             required<&Item::sort>("sort"),
                             defaulted<&Item::hsn>("hsn"),
                             optional<&Item::variants>("variants"),
                             optional<&Item::addon_group_ids>("addonGroupIds"),
                             defaulted<&Item::is_special>("isSpecial"),
                         }};

// A spreadsheet row may also come as a plain list of its cells.
const Record<ImportRow> kImportRow{"ImportRow",
                                   {
                                       required<&ImportRow::category>("category"),
                                       required<&ImportRow::item>("item"),
                                       defaulted<&ImportRow::size>("size"),
                                       required<&ImportRow::price>("price"),
                                       required<&ImportRow::is_veg>("isVeg"),
                                       required<&ImportRow::tax_rate>("taxRate"),
                                       defaulted<&ImportRow::short_code>("shortCode"),
                                       defaulted<&ImportRow::hsn>("hsn"),
                                   },
                                   Positional::Counted};

// Only written: what a menu import did.
const Record<ImportResult> kImportResult{"ImportResult",
                                         {
                                             required<&ImportResult::categories_created>("categoriesCreated"),
                                             required<&ImportResult::items_created>("itemsCreated"),
                                             required<&ImportResult::items_updated>("itemsUpdated"),
                                             required<&ImportResult::items_skipped>("itemsSkipped"),
                                             required<&ImportResult::items_removed>("itemsRemoved"),
                                         }};

// A plan may also come as a plain list, with the cells in the order of these entries. For example,
// ["Terrace","T",8,4] asks for eight tables, T1 to T8, with four seats each. Swapping `count` and
// `seats` here would still read such a list, but with the two numbers exchanged.
const Record<AreaPlan> kAreaPlan{"AreaPlan",
                                 {
                                     required<&AreaPlan::name>("name"),
                                     required<&AreaPlan::prefix>("prefix"),
                                     required<&AreaPlan::count>("count"),
                                     required<&AreaPlan::seats>("seats"),
                                 },
                                 Positional::Counted};

}  // namespace

// Like the readers below, this returns the error as a value in the Result when the JSON does not
// fit the table, so a caller has to test it before using the record.
base::Result<Area> Reader<Area>::read_at(const base::json_read::Located& v) { return read_record(kArea, v); }
base::Result<DiningTable> Reader<DiningTable>::read_at(const base::json_read::Located& v) {
  return read_record(kDiningTable, v);
}
base::Result<Category> Reader<Category>::read_at(const base::json_read::Located& v) {
  return read_record(kCategory, v);
}
base::Result<Variant> Reader<Variant>::read_at(const base::json_read::Located& v) { return read_record(kVariant, v); }
// Serves both forms of a row. An object is matched by key, a list by position:
// ["Soups","Tomato","",9000,true,5] fills category, item, size, price, isVeg and taxRate, and the
// short code and HSN stay empty. Inserting a new entry in the middle of the table would shift the
// cells of each list that is sent.
base::Result<ImportRow> Reader<ImportRow>::read_at(const base::json_read::Located& v) {
  return read_record(kImportRow, v);
}
base::Result<AreaPlan> Reader<AreaPlan>::read_at(const base::json_read::Located& v) {
  return read_record(kAreaPlan, v);
}

// Items need this pass of their own because both lists are marked optional in the table, and that
// alone would let a null through as if the key were absent.
base::Result<Item> Reader<Item>::read_at(const base::json_read::Located& v) {
  // A null list is refused before any other key is looked at.
  for (const auto& member : v.members) {
    // The keys are compared exactly and only among the item's own members, so a key of the same
    // name deeper inside a variant is not examined here.
    const bool is_list = member.key == "variants" || member.key == "addonGroupIds";
    // Only null is caught here; a text or a number in place of a list is left to the table's own
    // reading. The error is built from the member's value, not from the whole item. An item with
    // "variants": null and no name is thus refused for the null, not for the missing name.
    if (is_list && member.value().scalar.is_null()) return fail(wrong_kind(member.value(), "a sequence"));
  }
  // A list that was left out arrives as an empty vector. The struct has no separate mark for it,
  // so code that receives the Item cannot tell it from a list sent empty.
  return read_record(kItem, v);
}

}  // namespace core::json_read

namespace menu {

using core::json_read::write_record;

// These overloads take one record and return its JSON, and `to_raw_json` in the header picks among
// them by the record's type. A new record type needs its own overload here before a list of it can
// be answered.
OrderedJson to_json(const Area& area) { return write_record(core::json_read::kArea, area); }
OrderedJson to_json(const DiningTable& table) { return write_record(core::json_read::kDiningTable, table); }
// There is no reader to match this one: a floor tile is only sent out, so its table can change
// without affecting what is accepted as input.
OrderedJson to_json(const TableStatus& status) { return write_record(core::json_read::kTableStatus, status); }
OrderedJson to_json(const Category& category) { return write_record(core::json_read::kCategory, category); }
OrderedJson to_json(const Variant& variant) { return write_record(core::json_read::kVariant, variant); }
// The null check on the two lists belongs to reading alone; writing goes straight through the
// table.
OrderedJson to_json(const Item& item) { return write_record(core::json_read::kItem, item); }
// The import tests compare this output as exact text, so renaming or moving an entry in its table
// changes the strings they expect.
OrderedJson to_json(const ImportResult& result) { return write_record(core::json_read::kImportResult, result); }

}  // namespace menu
