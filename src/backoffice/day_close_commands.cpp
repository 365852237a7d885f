/*
 * Binds the three day close command names to the functions that answer them, each entry pairing
 * its argument keys, by position, with the typed parameters of a lambda that passes the call's
 * connection on.
 */
#include "backoffice/day_close_commands.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "backoffice/day_close.h"
#include "core/dispatcher.h"

namespace backoffice {

using base::Result;
using core::Call;
using core::command;
using core::RawJson;
using core::Runs;
using core::Takes;
using OptInt = std::optional<std::int64_t>;
using Text = std::string;
using Paise = std::int64_t;

std::vector<core::Command> day_close_commands() {
  return {
      {"day_summary", Runs::Main, Takes::Writer,
       command<Text>({"date"}, [](Call& c, Text date) { return day_summary(c.db(), date); })},
      {"close_day", Runs::Main, Takes::Writer,
       command<Text, Paise, Paise, Paise, Paise, Text, OptInt, std::optional<DayFigures>>(
           {"date", "openingCash", "expectedCash", "countedCash", "totalSales", "note", "userId", "figures"},
           [](Call& c, Text date, Paise opening, Paise expected, Paise counted, Paise total_sales, Text note,
              OptInt user_id, std::optional<DayFigures> figures) {
             // The fields are filled by position and four of them are plain 64-bit amounts, so a
             // swapped pair still compiles. Expected 100000 and counted 95000 store -5000;
             // exchanged, they would store 5000.
             return insert_day_close(c.db(), DayCloseInput{std::move(date), opening, expected, counted, total_sales,
                                                           std::move(note), user_id, std::move(figures)});
           })},
      {"list_day_closes", Runs::Main, Takes::Writer, command<>({}, [](Call& c) { return list_day_closes(c.db()); })},
  };
}

}  // namespace backoffice
