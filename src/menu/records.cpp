#include "menu/records.h"

namespace menu {

namespace {

using core::or_null;

}  // namespace

OrderedJson to_json(const Area& area) {
  OrderedJson out = OrderedJson::object();
  out["id"] = or_null(area.id);
  out["name"] = area.name;
  out["sort"] = area.sort;
  out["markupType"] = area.markup_type;
  out["markupValue"] = area.markup_value;
  return out;
}

OrderedJson to_json(const DiningTable& table) {
  OrderedJson out = OrderedJson::object();
  out["id"] = or_null(table.id);
  out["areaId"] = table.area_id;
  out["name"] = table.name;
  out["seats"] = table.seats;
  out["sort"] = table.sort;
  return out;
}

OrderedJson to_json(const TableStatus& status) {
  OrderedJson out = OrderedJson::object();
  out["id"] = status.id;
  out["areaId"] = status.area_id;
  out["name"] = status.name;
  out["seats"] = status.seats;
  out["orderId"] = or_null(status.order_id);
  out["status"] = or_null(status.status);
  out["total"] = or_null(status.total);
  out["startedAt"] = or_null(status.started_at);
  out["pendingKot"] = status.pending_kot;
  out["orderCount"] = status.order_count;
  out["reservation"] = or_null(status.reservation);
  out["waiterName"] = or_null(status.waiter_name);
  return out;
}

OrderedJson to_json(const Category& category) {
  OrderedJson out = OrderedJson::object();
  out["id"] = or_null(category.id);
  out["name"] = category.name;
  out["sort"] = category.sort;
  out["active"] = category.active;
  out["printerId"] = or_null(category.printer_id);
  return out;
}

OrderedJson to_json(const Variant& variant) {
  OrderedJson out = OrderedJson::object();
  out["id"] = or_null(variant.id);
  out["name"] = variant.name;
  out["price"] = variant.price;
  out["sort"] = variant.sort;
  out["available"] = variant.available;
  return out;
}

OrderedJson to_json(const Item& item) {
  OrderedJson out = OrderedJson::object();
  out["id"] = or_null(item.id);
  out["categoryId"] = item.category_id;
  out["name"] = item.name;
  out["shortCode"] = item.short_code;
  out["price"] = item.price;
  out["taxRate"] = item.tax_rate;
  out["isVeg"] = item.is_veg;
  out["available"] = item.available;
  out["sort"] = item.sort;
  out["hsn"] = item.hsn;
  OrderedJson variants = OrderedJson::array();
  for (const auto& variant : item.variants) variants.push_back(to_json(variant));
  out["variants"] = std::move(variants);
  out["addonGroupIds"] = item.addon_group_ids;
  out["isSpecial"] = item.is_special;
  return out;
}

OrderedJson to_json(const ImportResult& result) {
  OrderedJson out = OrderedJson::object();
  out["categoriesCreated"] = result.categories_created;
  out["itemsCreated"] = result.items_created;
  out["itemsUpdated"] = result.items_updated;
  out["itemsSkipped"] = result.items_skipped;
  out["itemsRemoved"] = result.items_removed;
  return out;
}

std::string dump(const OrderedJson& value) {
  // Reals keep a fraction ("5.0") and non-finite reals are written as null.
  return core::write_json(value);
}

}  // namespace menu

namespace core::json_read {

Result<menu::Area> Reader<menu::Area>::read(const json& v) {
  using menu::Area;
  return read_record<Area>("Area", v, field("id", &Area::id), field("name", &Area::name), field("sort", &Area::sort),
                           defaulted("markupType", &Area::markup_type), defaulted("markupValue", &Area::markup_value));
}

Result<menu::DiningTable> Reader<menu::DiningTable>::read(const json& v) {
  using menu::DiningTable;
  return read_record<DiningTable>("DiningTable", v, field("id", &DiningTable::id),
                                  field("areaId", &DiningTable::area_id), field("name", &DiningTable::name),
                                  field("seats", &DiningTable::seats), field("sort", &DiningTable::sort));
}

Result<menu::Category> Reader<menu::Category>::read(const json& v) {
  using menu::Category;
  return read_record<Category>("Category", v, field("id", &Category::id), field("name", &Category::name),
                               field("sort", &Category::sort), field("active", &Category::active),
                               field("printerId", &Category::printer_id));
}

Result<menu::Variant> Reader<menu::Variant>::read(const json& v) {
  using menu::Variant;
  return read_record<Variant>("Variant", v, field("id", &Variant::id), field("name", &Variant::name),
                              field("price", &Variant::price), defaulted("sort", &Variant::sort),
                              field("available", &Variant::available));
}

Result<menu::Item> Reader<menu::Item>::read(const json& v) {
  using menu::Item;
  // The two lists may be left out, but when present they must be lists: a
  // null in their place is refused rather than read as "none".
  if (v.is_object()) {
    for (const char* key : {"variants", "addonGroupIds"}) {
      auto it = v.find(key);
      if (it != v.end() && it->is_null()) return fail(invalid_type(*it, "a sequence"));
    }
  }
  return read_record<Item>(
      "Item", v, field("id", &Item::id), field("categoryId", &Item::category_id), field("name", &Item::name),
      field("shortCode", &Item::short_code), field("price", &Item::price), field("taxRate", &Item::tax_rate),
      field("isVeg", &Item::is_veg), field("available", &Item::available), field("sort", &Item::sort),
      defaulted("hsn", &Item::hsn), defaulted("variants", &Item::variants),
      defaulted("addonGroupIds", &Item::addon_group_ids), defaulted("isSpecial", &Item::is_special));
}

Result<menu::ImportRow> Reader<menu::ImportRow>::read(const json& v) {
  using menu::ImportRow;
  // A spreadsheet row may also come as a plain list of its cells.
  return read_record_as<ImportRow>(Form::ObjectOrPositional, "ImportRow", v, field("category", &ImportRow::category),
                                   field("item", &ImportRow::item), defaulted("size", &ImportRow::size),
                                   field("price", &ImportRow::price), field("isVeg", &ImportRow::is_veg),
                                   field("taxRate", &ImportRow::tax_rate),
                                   defaulted("shortCode", &ImportRow::short_code), defaulted("hsn", &ImportRow::hsn));
}

Result<menu::AreaPlan> Reader<menu::AreaPlan>::read(const json& v) {
  using menu::AreaPlan;
  return read_record_as<AreaPlan>(Form::ObjectOrPositional, "AreaPlan", v, field("name", &AreaPlan::name),
                                  field("prefix", &AreaPlan::prefix), field("count", &AreaPlan::count),
                                  field("seats", &AreaPlan::seats));
}

}  // namespace core::json_read
