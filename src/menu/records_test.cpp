/*
 * Feeds JSON texts to the record readers and compares the outcome with an exact expected text. In
 * the first test each row carries a reader instantiated for one record type, so successes and
 * refusals of different types run through one loop. What a row expects is either the record
 * written back, the word "ok", or the wording of the refusal. The second test starts from records
 * filled in code and pins the text they are written as, key by key.
 */
#include "menu/records.h"

#include <gtest/gtest.h>

namespace menu {
namespace {

using nlohmann::json;
namespace jr = core::json_read;

// What a reader made of a text: the record written back, or the refusal.
template <class R>
std::string read_back(const char* text) {
  // json::parse throws on text that is not JSON, so every case has to be well-formed; the refusals
  // tested concern missing keys, wrong types and wrong lengths.
  auto record = jr::read<R>(json::parse(text));
  if (!record) return record.error().text;
  // Writing the record back makes defaults visible: `{"name":"Hall","sort":2}` comes back with a
  // null id, "flat" and 0.0, none of which were in the input.
  return base::write_json(to_json(*record));
}

// Never calls `to_json`, so R needs only a reader. Success is just "ok": the values read are not
// compared.
template <class R>
std::string read_only(const char* text) {
  auto record = jr::read<R>(json::parse(text));
  return record ? "ok" : record.error().text;
}

// The record type stays inside the reader template, so readers of different records share one
// function pointer type and can sit in one table.
struct Case {
  std::string (*read)(const char*);
  const char* in;
  const char* want;
};

TEST(MenuRecords, EachRecordReadsAndWritesItsOwnKeys) {
  // Missing and null are told apart per key: a variant's `sort` may be either and becomes 0, while
  // an item's lists may only be missing. Whole numbers are accepted for the tax rate and written
  // back as 5.0. Area refuses an array, but ImportRow and AreaPlan take their values by position
  // too. ImportRow passes with 6 or 8 elements, so the last two may be left off, while 2 and 9 are
  // refused by length; AreaPlan passes with 4 and refuses 5.
  const Case cases[] = {
      {read_back<Area>, R"({"name":"Hall","sort":2})",
       R"({"id":null,"name":"Hall","sort":2,"markupType":"flat","markupValue":0.0})"},
      {read_back<Area>, R"({"id":3,"name":"AC","sort":1,"markupType":"percent","markupValue":null})",
       R"({"id":3,"name":"AC","sort":1,"markupType":"percent","markupValue":0.0})"},
      {read_back<Area>, R"({"name":"Hall"})", "missing field `sort`"},
      {read_back<Area>, R"({"name":"Hall","sort":1,"markupValue":"5"})", "invalid type: string \"5\", expected f64"},
      {read_back<Area>, R"(["Hall",1])", "invalid type: sequence, expected struct Area"},
      {read_back<DiningTable>, R"({"areaId":1,"name":"T1","seats":4,"sort":0,"id":9})",
       R"({"id":9,"areaId":1,"name":"T1","seats":4,"sort":0})"},
      {read_back<DiningTable>, R"({"areaId":1,"name":"T1","seats":4})", "missing field `sort`"},
      {read_back<Category>, R"({"name":"Soups","sort":1,"active":false,"printerId":2})",
       R"({"id":null,"name":"Soups","sort":1,"active":false,"printerId":2})"},
      {read_back<Category>, R"({"name":"Soups","sort":1,"active":1})", "invalid type: integer `1`, expected a boolean"},
      {read_back<Variant>, R"({"name":"Half","price":100,"available":true})",
       R"({"id":null,"name":"Half","price":100,"sort":0,"available":true})"},
      {read_back<Variant>, R"({"name":"Half","price":100,"sort":null,"available":true})",
       R"({"id":null,"name":"Half","price":100,"sort":0,"available":true})"},
      {read_back<Item>,
       R"({"categoryId":1,"name":"Tea","shortCode":"T","price":2000,"taxRate":5,"isVeg":true,"available":true,"sort":0})",
       R"({"id":null,"categoryId":1,"name":"Tea","shortCode":"T","price":2000,"taxRate":5.0,"isVeg":true,"available":true,"sort":0,"hsn":"","variants":[],"addonGroupIds":[],"isSpecial":false})"},
      {read_back<Item>,
       R"({"id":4,"categoryId":1,"name":"Tea","shortCode":"T","price":2000,"taxRate":5.5,"isVeg":false,"available":true,"sort":2,"hsn":"0902","variants":[{"name":"Cup","price":10,"available":true}],"addonGroupIds":[3,4],"isSpecial":true})",
       R"({"id":4,"categoryId":1,"name":"Tea","shortCode":"T","price":2000,"taxRate":5.5,"isVeg":false,"available":true,"sort":2,"hsn":"0902","variants":[{"id":null,"name":"Cup","price":10,"sort":0,"available":true}],"addonGroupIds":[3,4],"isSpecial":true})"},
      // The two lists may be left out but not given as null, and that is
      // checked before the other keys.
      {read_back<Item>, R"({"categoryId":1,"name":"Tea","variants":null})", "invalid type: null, expected a sequence"},
      {read_back<Item>, R"({"addonGroupIds":null,"categoryId":"1"})", "invalid type: null, expected a sequence"},
      {read_back<Item>, R"({"categoryId":"1","name":"Tea"})", "invalid type: string \"1\", expected i64"},
      {read_back<Item>,
       R"({"categoryId":1,"name":"Tea","shortCode":"T","price":1,"taxRate":5,"isVeg":true,"available":true,"sort":0,"variants":[{"name":"Cup"}]})",
       "missing field `price`"},
      {read_only<ImportRow>, R"({"category":"Tea","item":"Chai","price":10,"isVeg":true,"taxRate":5})", "ok"},
      {read_only<ImportRow>, R"(["Tea","Chai",null,10,true,5])", "ok"},
      {read_only<ImportRow>, R"(["Tea","Chai","Cup",10,true,5,"C","0902"])", "ok"},
      {read_only<ImportRow>, R"(["Tea","Chai"])", "invalid length 2, expected struct ImportRow with 8 elements"},
      {read_only<ImportRow>, R"(["Tea","Chai","",1,true,5,"","",9])",
       "invalid length 9, expected struct ImportRow with 8 elements"},
      {read_only<ImportRow>, R"(["Tea","Chai","",1.5,true,5])", "invalid type: floating point `1.5`, expected i64"},
      {read_only<AreaPlan>, R"({"name":"Hall","prefix":"T","count":4,"seats":2})", "ok"},
      {read_only<AreaPlan>, R"(["Hall","T",4,2])", "ok"},
      {read_only<AreaPlan>, R"(["Hall","T",4,2,1])", "invalid length 5, expected struct AreaPlan with 4 elements"},
      {read_only<AreaPlan>, R"({"name":"Hall","prefix":"T","count":4})", "missing field `seats`"},
  };
  // The rows have no names, so the input text is printed to tell which one failed.
  for (const auto& c : cases) EXPECT_EQ(c.read(c.in), c.want) << c.in;
}

// The byte 0xFF can never occur in UTF-8; the last check expects it to come out as EF BF BD, the
// replacement character U+FFFD, with the rest of the record intact.
TEST(MenuRecords, WrittenRecordsKeepTheirKeyOrderAndNulls) {
  // The fields not set here show their defaults in the text: seats and orderCount are 0, and
  // total, startedAt, reservation and waiterName are written as null rather than left out.
  TableStatus tile;
  tile.id = 2;
  tile.area_id = 1;
  tile.name = "T2";
  tile.order_id = 7;
  tile.status = "running";
  tile.pending_kot = true;
  EXPECT_EQ(base::write_json(to_json(tile)),
            R"({"id":2,"areaId":1,"name":"T2","seats":0,"orderId":7,"status":"running","total":null,)"
            R"("startedAt":null,"pendingKot":true,"orderCount":0,"reservation":null,"waiterName":null})");
  // Five different values, so two counters written under each other's keys would fail the
  // comparison.
  EXPECT_EQ(base::write_json(to_json(ImportResult{1, 2, 3, 4, 5})),
            R"({"categoriesCreated":1,"itemsCreated":2,"itemsUpdated":3,"itemsSkipped":4,"itemsRemoved":5})");
  // Text that is not UTF-8 is written, not refused.
  EXPECT_EQ(base::write_json(to_json(Area{std::nullopt, "\xff", 0, "flat", 0})),
            "{\"id\":null,\"name\":\"\xEF\xBF\xBD\",\"sort\":0,\"markupType\":\"flat\",\"markupValue\":0.0}");
}

}  // namespace
}  // namespace menu
