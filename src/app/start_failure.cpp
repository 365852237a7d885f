/*
 * Turns a start's error into the owner's sentence and a crash flag, by cause first and then by
 * kind.
 */
#include "app/start_failure.h"

#include <fmt/format.h>

namespace app {

StartFailure start_failure(const base::Error& error) {
  switch (error.cause) {
    case base::Cause::DiskFull: return {std::string(kDiskFullSentence), false};
    case base::Cause::NewerRelease: return {error.text, false};
    case base::Cause::None:
    case base::Cause::PrinterReset:  // no printer is spoken to at start
    case base::Cause::PrinterTookPart: break;
  }
  // Reached only when no cause answered above, so a refusal caused by a full disk gets the disk
  // sentence.
  if (error.kind == base::ErrorKind::Refused) return {error.text, true};
  return {
      fmt::format("Lumvaro could not start ({}). Start it again, and if it still cannot start, call Lumvaro support.",
                  error.text),
      true};
}

}  // namespace app
