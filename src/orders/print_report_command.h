#pragma once
// A window's report of a kitchen slip it printed, as every command that takes
// one reads it: `kotId`; `claim`, the one the window was handed with the
// slip; `unprinted`, null when the printer took all it was given, else the
// places of the lines it did not take; of those, `unsure` went to a printer
// that may hold part of them, which `end` names by its cause
// (read_print_doubt). Callers that name neither stay valid. Only the files
// that declare command rows include this.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/dispatcher.h"
#include "orders/kot_paper.h"
#include "orders/unprinted.h"

namespace orders {

// The handler that hands such a report to `report` (db, KOT, claim, places
// not taken, doubt), which answers whether the failed prints' view changed.
template <class Report>
core::Handler print_report_command(Report report) {
  return core::command<std::int64_t, std::int64_t, std::optional<std::vector<std::int64_t>>,
                       std::optional<std::vector<std::int64_t>>, std::optional<std::string>>(
      {"kotId", "claim", "unprinted", "unsure", "end"},
      [report](core::Call& c, std::int64_t kot_id, std::int64_t claim,
               std::optional<std::vector<std::int64_t>> unprinted, std::optional<std::vector<std::int64_t>> unsure,
               std::optional<std::string> end) -> base::Status {
        const PrintDoubt doubt = TRY(read_print_doubt(unsure, end));
        const auto places = unprinted ? std::optional<std::span<const std::int64_t>>(*unprinted) : std::nullopt;
        if (TRY(report(c.db(), kot_id, claim, places, doubt))) c.app.emit(kUnprintedChanged, nullptr);
        return {};
      });
}

}  // namespace orders
