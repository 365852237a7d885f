#include "backoffice/search_commands.h"

#include <string>
#include <vector>

#include "backoffice/header_search.h"
#include "core/db.h"
#include "core/dispatcher.h"

namespace backoffice {

using base::Result;
using core::Call;
using core::command;
using core::RawJson;
using core::Runs;
using core::Takes;

std::vector<core::Command> search_commands(PinGuessing pin_guessing) {
  return {
      // The header asks every few seconds whatever the till is doing: read
      // beside it, off the window's thread, every count from one snapshot.
      {"header_status", Runs::Runtime, Takes::Reader,
       command<>({},
                 [pin_guessing = std::move(pin_guessing)](Call& c) -> Result<RawJson> {
                   auto tx = TRY(db::Transaction::begin(c.db()));
                   const auto status = TRY(header_status(c.db(), pin_guessing ? pin_guessing() : PinAlert{}));
                   TRY(tx.commit());
                   return RawJson{header_status_json(status)};
                 })},
      // Read beside the till, every group from one snapshot whatever the till
      // writes meanwhile.
      {"quick_search", Runs::Runtime, Takes::Reader,
       command<std::string>({"query"},
                            [](Call& c, std::string query) -> Result<RawJson> {
                              auto tx = TRY(db::Transaction::begin(c.db()));
                              auto hits = TRY(quick_search(c.db(), query));
                              TRY(tx.commit());
                              return RawJson{search_hits_json(hits)};
                            })},
  };
}

std::vector<core::Command> search_commands() { return search_commands(nullptr); }

}  // namespace backoffice
