/*
 * Binds the purchase command names to the functions that do the work. Each entry lists its JSON
 * argument names, and the lambda takes the values in that same order before passing them on with
 * the call's connection. Names, template types and lambda parameters must therefore change
 * together: swapping "from" and "to" in one place would still compile.
 */
#include "backoffice/purchase_commands.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "backoffice/purchases.h"
#include "core/dispatcher.h"

namespace backoffice {

using base::Result;
using core::Call;
using core::command;
using core::RawJson;
using core::Runs;
using core::Takes;
using nlohmann::json;
using OptInt = std::optional<std::int64_t>;
using Text = std::string;
using Paise = std::int64_t;

std::vector<core::Command> purchase_commands() {
  return {
      {"save_purchase", Runs::Main, Takes::Writer,
       command<OptInt, Text, Text, Paise, Text, std::vector<PurchaseLine>>(
           {"vendorId", "billNo", "date", "paid", "note", "lines"},
           [](Call& c, OptInt vendor_id, Text bill_no, Text date, Paise paid, Text note,
              std::vector<PurchaseLine> lines) -> Result<json> {
             // The reply is the new bill's id as a JSON number. PurchaseInput is filled by
             // position, and vendor_id may be none for a bill without a vendor.
             return json(TRY(insert_purchase(c.db(), PurchaseInput{vendor_id, std::move(bill_no), std::move(date), paid,
                                                                   std::move(note), std::move(lines)})));
           })},
      {"list_purchases", Runs::Main, Takes::Writer,
       command<Text, Text>({"from", "to"},
                           [](Call& c, Text from, Text to) { return list_purchases(c.db(), from, to); })},
      {"pay_purchase", Runs::Main, Takes::Writer,
       command<std::int64_t, Paise>(
           {"purchaseId", "amount"},
           [](Call& c, std::int64_t purchase_id, Paise amount) { return pay_purchase(c.db(), purchase_id, amount); })},
      {"vendor_dues", Runs::Main, Takes::Writer, command<>({}, [](Call& c) { return vendor_dues(c.db()); })},
  };
}

}  // namespace backoffice
