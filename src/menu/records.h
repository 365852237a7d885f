#pragma once
// The menu and floor records as the page and the waiter app exchange them. Each
// record is described once, as a table of its keys beside its reader
// (records.cpp), and written with its keys in that order, so a waiter's phone
// and the cashier's page receive the same bytes.

#include <cstdint>
#include <nlohmann/json.hpp>

#include "core/json_write.h"
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "core/json_read.h"
#include "core/raw_json.h"

namespace menu {

using OrderedJson = core::OrderedJson;

struct Area {
  std::optional<std::int64_t> id;
  std::string name;
  std::int64_t sort = 0;
  std::string markup_type = "flat";
  double markup_value = 0;
};

struct DiningTable {
  std::optional<std::int64_t> id;
  std::int64_t area_id = 0;
  std::string name;
  std::int64_t seats = 0;
  std::int64_t sort = 0;
};

// One tile of the floor view.
struct TableStatus {
  std::int64_t id = 0;
  std::int64_t area_id = 0;
  std::string name;
  std::int64_t seats = 0;
  std::optional<std::int64_t> order_id;
  std::optional<std::string> status;
  std::optional<std::int64_t> total;
  std::optional<std::string> started_at;
  bool pending_kot = false;
  std::int64_t order_count = 0;
  std::optional<std::string> reservation;
  std::optional<std::string> waiter_name;
};

struct Category {
  std::optional<std::int64_t> id;
  std::string name;
  std::int64_t sort = 0;
  bool active = true;
  std::optional<std::int64_t> printer_id;
};

struct Variant {
  std::optional<std::int64_t> id;
  std::string name;
  std::int64_t price = 0;
  std::int64_t sort = 0;
  bool available = true;
};

struct Item {
  std::optional<std::int64_t> id;
  std::int64_t category_id = 0;
  std::string name;
  std::string short_code;
  std::int64_t price = 0;
  double tax_rate = 0;
  bool is_veg = false;
  bool available = false;
  std::int64_t sort = 0;
  std::string hsn;
  std::vector<Variant> variants;
  std::vector<std::int64_t> addon_group_ids;
  bool is_special = false;
};

// One row of a menu file, as the page prepared it.
struct ImportRow {
  std::string category;
  std::string item;
  std::string size;
  std::int64_t price = 0;
  bool is_veg = false;
  double tax_rate = 0;
  std::string short_code;
  std::string hsn;
};

struct ImportResult {
  std::int64_t categories_created = 0;
  std::int64_t items_created = 0;
  std::int64_t items_updated = 0;
  std::int64_t items_skipped = 0;
  std::int64_t items_removed = 0;
};

// One area of a new floor plan: `count` tables named prefix + 1, 2, ...
struct AreaPlan {
  std::string name;
  std::string prefix;
  std::int64_t count = 0;
  std::int64_t seats = 0;
};

OrderedJson to_json(const Area& area);
OrderedJson to_json(const DiningTable& table);
OrderedJson to_json(const TableStatus& status);
OrderedJson to_json(const Category& category);
OrderedJson to_json(const Variant& variant);
OrderedJson to_json(const Item& item);
OrderedJson to_json(const ImportResult& result);

// A list of records as the answer of a command.
template <class R>
core::RawJson to_raw_json(const std::vector<R>& records) {
  OrderedJson list = OrderedJson::array();
  for (const auto& record : records) list.push_back(to_json(record));
  return core::RawJson{base::write_json(list)};
}

}  // namespace menu

namespace core::json_read {

template <>
struct Reader<menu::Area> : RecordReader<menu::Area> {
  static base::Result<menu::Area> read_at(const base::json_read::Located& v);
};
template <>
struct Reader<menu::DiningTable> : RecordReader<menu::DiningTable> {
  static base::Result<menu::DiningTable> read_at(const base::json_read::Located& v);
};
template <>
struct Reader<menu::Category> : RecordReader<menu::Category> {
  static base::Result<menu::Category> read_at(const base::json_read::Located& v);
};
template <>
struct Reader<menu::Variant> : RecordReader<menu::Variant> {
  static base::Result<menu::Variant> read_at(const base::json_read::Located& v);
};
template <>
struct Reader<menu::Item> : RecordReader<menu::Item> {
  static base::Result<menu::Item> read_at(const base::json_read::Located& v);
};
template <>
struct Reader<menu::ImportRow> : RecordReader<menu::ImportRow> {
  static base::Result<menu::ImportRow> read_at(const base::json_read::Located& v);
};
template <>
struct Reader<menu::AreaPlan> : RecordReader<menu::AreaPlan> {
  static base::Result<menu::AreaPlan> read_at(const base::json_read::Located& v);
};

}  // namespace core::json_read
