#include "orders/unprinted_commands.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/dispatcher.h"
#include "orders/print_claims.h"
#include "orders/unprinted.h"

namespace orders {

using base::Result;
using core::Call;
using core::command;
using core::RawJson;
using core::Runs;
using core::Takes;

namespace {

// Every counter window shows the list: a change made from one is told to
// all of them, the one that made it included.
base::Status told(const Call& c, Result<bool> changed) {
  if (!changed) return std::unexpected(std::move(changed).error());
  if (*changed) c.app.emit(kUnprintedChanged, nullptr);
  return {};
}

std::vector<std::int64_t> places(const std::optional<std::vector<std::int64_t>>& lines) {
  return lines.value_or(std::vector<std::int64_t>{});
}

}  // namespace

std::vector<core::Command> unprinted_commands() {
  return {
      // Every window reads the list when it opens and whenever it changes: the
      // prints whose hold ran out go there first, and every window is told.
      {"list_unprinted", Runs::Main, Takes::Writer,
       command<>({},
                 [](Call& c) -> Result<RawJson> {
                   if (TRY(end_lapsed_claims(c.db()))) c.app.emit(kUnprintedChanged, nullptr);
                   return list_unprinted(c.db());
                 })},
      {"keep_unprinted", Runs::Main, Takes::Writer,
       command<std::string, std::optional<std::vector<std::int64_t>>>(
           {"key", "lines"},
           [](Call& c, std::string key, std::optional<std::vector<std::int64_t>> lines) -> base::Status {
             const UnprintedKey which = TRY(read_unprinted_key(key));
             return told(c, keep_unprinted(c.db(), which, places(lines)));
           })},
      // Answers the entry to print with the claim its press reports by, or
      // null when it is gone or a window holds it. Every window shows it
      // pressed, or shows what a hold that ran out meanwhile sent there.
      {"claim_unprinted", Runs::Main, Takes::Writer,
       command<std::string>({"key"},
                            [](Call& c, std::string key) -> Result<RawJson> {
                              const UnprintedKey which = TRY(read_unprinted_key(key));
                              auto claimed = TRY(claim_unprinted(c.db(), which));
                              if (claimed.changed) c.app.emit(kUnprintedChanged, nullptr);
                              if (!claimed.entry) return RawJson{"null"};
                              return std::move(*claimed.entry);
                            })},
      // `claim`: the one claim_unprinted answered this press. `unsure` and
      // `end`: a KOT's lines left that went to a printer that may hold part
      // of them, as for report_kot_print.
      {"release_unprinted", Runs::Main, Takes::Writer,
       command<std::string, std::int64_t, std::optional<std::vector<std::int64_t>>, std::string,
               std::optional<std::string>, std::optional<std::vector<std::int64_t>>, std::optional<std::string>>(
           {"key", "claim", "lines", "reason", "said", "unsure", "end"},
           [](Call& c, std::string key, std::int64_t claim, std::optional<std::vector<std::int64_t>> lines,
              std::string reason, std::optional<std::string> said, std::optional<std::vector<std::int64_t>> unsure,
              std::optional<std::string> end) -> base::Status {
             const UnprintedKey which = TRY(read_unprinted_key(key));
             const PrintDoubt doubt = TRY(read_print_doubt(unsure, end));
             return told(c, release_unprinted(c.db(), which, claim, places(lines), reason, said.value_or(""), doubt));
           })},
      // `printed`: the press that holds it under `claim` printed it, or a
      // bill printed another way (no claim); else the cashier dismissed it.
      {"drop_unprinted", Runs::Main, Takes::Writer,
       command<std::string, std::optional<bool>, std::optional<std::int64_t>>(
           {"key", "printed", "claim"},
           [](Call& c, std::string key, std::optional<bool> printed,
              std::optional<std::int64_t> claim) -> base::Status {
             const UnprintedKey which = TRY(read_unprinted_key(key));
             return told(c, drop_unprinted(c.db(), which, printed.value_or(false), claim));
           })},
      {"dismiss_unprinted_overflow", Runs::Main, Takes::Writer,
       command<>({}, [](Call& c) -> base::Status { return told(c, dismiss_unprinted_overflow(c.db())); })},
  };
}

}  // namespace orders
