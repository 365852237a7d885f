#include "orders/unprinted_commands.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/dispatcher.h"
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
      {"list_unprinted", Runs::Main, Takes::Writer, command<>({}, [](Call& c) { return list_unprinted(c.db()); })},
      {"keep_unprinted", Runs::Main, Takes::Writer,
       command<std::string, std::optional<std::vector<std::int64_t>>>(
           {"key", "lines"},
           [](Call& c, std::string key, std::optional<std::vector<std::int64_t>> lines) -> base::Status {
             const UnprintedKey which = TRY(read_unprinted_key(key));
             return told(c, keep_unprinted(c.db(), which, places(lines)));
           })},
      // Answers the entry to print, or null when it is gone or another press holds it.
      {"claim_unprinted", Runs::Main, Takes::Writer,
       command<std::string>({"key"},
                            [](Call& c, std::string key) -> Result<RawJson> {
                              const UnprintedKey which = TRY(read_unprinted_key(key));
                              auto claimed = TRY(claim_unprinted(c.db(), which));
                              if (!claimed) return RawJson{"null"};
                              c.app.emit(kUnprintedChanged, nullptr);
                              return std::move(*claimed);
                            })},
      {"release_unprinted", Runs::Main, Takes::Writer,
       command<std::string, std::optional<std::vector<std::int64_t>>, std::string, std::optional<std::string>>(
           {"key", "lines", "reason", "said"},
           [](Call& c, std::string key, std::optional<std::vector<std::int64_t>> lines, std::string reason,
              std::optional<std::string> said) -> base::Status {
             const UnprintedKey which = TRY(read_unprinted_key(key));
             return told(c, release_unprinted(c.db(), which, places(lines), reason, said.value_or("")));
           })},
      // `printed`: the press printed it; else the cashier dismissed it.
      {"drop_unprinted", Runs::Main, Takes::Writer,
       command<std::string, std::optional<bool>>({"key", "printed"},
                                                 [](Call& c, std::string key, std::optional<bool> printed) -> base::Status {
                                                   const UnprintedKey which = TRY(read_unprinted_key(key));
                                                   return told(c, drop_unprinted(c.db(), which, printed.value_or(false)));
                                                 })},
      {"dismiss_unprinted_overflow", Runs::Main, Takes::Writer,
       command<>({}, [](Call& c) -> base::Status { return told(c, dismiss_unprinted_overflow(c.db())); })},
  };
}

}  // namespace orders
