/*
 * Registers the command names for day closes, purchases, the header and quick search with a
 * dispatcher, each with its argument keys and a body. A call's arguments reach the body as typed
 * parameters in the order of the keys, and the body hands them on with the state taken from the
 * call. The lambdas capture nothing, so they share no data except through that state. Results go
 * back as a json value, as RawJson text or as a bare status.
 */
#include "backoffice/day_purchase_search_commands.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "backoffice/day_close.h"
#include "backoffice/header_search.h"
#include "backoffice/purchases.h"
#include "core/dispatcher.h"

namespace backoffice {

using core::Call;
using core::command;
using core::RawJson;
using core::Result;
using nlohmann::json;
using OptInt = std::optional<std::int64_t>;
using Text = std::string;
using Paise = std::int64_t;

// Keys, template types and lambda parameters are three parallel lists: a change to one entry's
// arguments has to be made in all three, at the same position.
void register_day_purchase_and_search_commands(core::Dispatcher& d) {
  d.add({
      {"day_summary", core::Runs::Main, core::Takes::State,
       command<Text>({"date"}, [](Call& c, Text date) -> Result<RawJson> { return day_summary(*c.state, date); })},
      {"close_day", core::Runs::Main, core::Takes::State,
       command<Text, Paise, Paise, Paise, Paise, Text, OptInt>(
           {"date", "openingCash", "expectedCash", "countedCash", "totalSales", "note", "userId"},
           [](Call& c, Text date, Paise opening, Paise expected, Paise counted, Paise total_sales, Text note,
              OptInt user_id) -> core::Status {
             // The initialiser stops at the user, so the figures stay empty and the close is
             // stored without them. Bills after such a close are told by a later second of
             // settlement, not by the figures it kept.
             return insert_day_close(*c.state, DayCloseInput{std::move(date), opening, expected, counted, total_sales,
                                                             std::move(note), user_id});
           })},
      {"list_day_closes", core::Runs::Main, core::Takes::State,
       command<>({}, [](Call& c) -> Result<json> { return list_day_closes(*c.state); })},

      {"save_purchase", core::Runs::Main, core::Takes::State,
       command<OptInt, Text, Text, Paise, Text, std::vector<PurchaseLine>>(
           {"vendorId", "billNo", "date", "paid", "note", "lines"},
           [](Call& c, OptInt vendor_id, Text bill_no, Text date, Paise paid, Text note,
              std::vector<PurchaseLine> lines) -> Result<json> {
             // TRY leaves the lambda with the error when the insert fails, so only a stored
             // purchase's result is turned into json.
             return json(TRY(insert_purchase(*c.state, PurchaseInput{vendor_id, std::move(bill_no), std::move(date),
                                                                     paid, std::move(note), std::move(lines)})));
           })},
      {"list_purchases", core::Runs::Main, core::Takes::State,
       command<Text, Text>(
           {"from", "to"},
           [](Call& c, Text from, Text to) -> Result<json> { return list_purchases(*c.state, from, to); })},
      {"pay_purchase", core::Runs::Main, core::Takes::State,
       command<std::int64_t, Paise>({"purchaseId", "amount"},
                                    [](Call& c, std::int64_t purchase_id, Paise amount) -> core::Status {
                                      // Both arguments are 64-bit integers, so the compiler would
                                      // not notice them exchanged: the purchase comes first, then
                                      // the paise.
                                      return pay_purchase(*c.state, purchase_id, amount);
                                    })},
      {"vendor_dues", core::Runs::Main, core::Takes::State,
       command<>({}, [](Call& c) -> Result<json> { return vendor_dues(*c.state); })},

      {"header_status", core::Runs::Main, core::Takes::State,
       command<>({},
                 [](Call& c) -> Result<RawJson> { return RawJson{header_status_json(TRY(header_status(*c.state)))}; })},
      {"quick_search", core::Runs::Main, core::Takes::State,
       command<Text>({"query"},
                     [](Call& c, Text query) -> Result<RawJson> {
                       // A failed search returns its error before any text is built.
                       return RawJson{search_hits_json(TRY(quick_search(*c.state, query)))};
                     })},
  });
}

}  // namespace backoffice
