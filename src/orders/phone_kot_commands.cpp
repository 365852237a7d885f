#include "orders/phone_kot_commands.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "base/json_write.h"
#include "core/dispatcher.h"
#include "core/json_write.h"
#include "orders/phone_kots.h"
#include "orders/print_report_command.h"
#include "orders/unprinted.h"

namespace orders {

using base::Result;
using core::Call;
using core::command;
using core::RawJson;
using core::Runs;
using core::Takes;

std::vector<core::Command> phone_kot_commands() {
  return {
      // Answers the phone's KOT this window is to print now, as {kot: what the
      // kitchen still wants of it, lines: the places of those lines on the
      // KOT as sent, claim: what the window's report names, and
      // mayStopUnprinted (kot_paper.h) when it has any}, or null when none
      // waits that another window does not hold.
      {"claim_phone_kot", Runs::Main, Takes::Writer,
       command<>({},
                 [](Call& c) -> Result<RawJson> {
                   const PhoneKotClaim claim = TRY(claim_phone_kot(c.db()));
                   // Every counter window shows the failed prints the waiting ones went to.
                   if (claim.unprinted_changed) c.app.emit(kUnprintedChanged, nullptr);
                   if (!claim.kot) return RawJson{"null"};
                   core::OrderedJson out = core::OrderedJson::object();
                   out["kot"] = kot_json(claim.kot->kot);
                   out["lines"] = claim.kot->places;
                   out["claim"] = claim.claim;
                   add_may_stop_unprinted(out, claim.may_stop_unprinted);
                   return RawJson{base::write_json(out)};
                 })},
      // The report of a window that printed the phone's KOT claim_phone_kot
      // handed it.
      {"release_phone_kot", Runs::Main, Takes::Writer, print_report_command(release_phone_kot)},
  };
}

}  // namespace orders
