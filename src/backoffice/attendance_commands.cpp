/*
 * Binds the page's two attendance commands to the functions that do the work, passing each the
 * call's database and its decoded arguments.
 */
#include "backoffice/attendance_commands.h"

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "backoffice/attendance.h"
#include "core/dispatcher.h"

namespace backoffice {

using base::Result;
using core::Call;
using core::command;
using core::Runs;
using core::Takes;
using nlohmann::json;

std::vector<core::Command> attendance_commands() {
  // Key names pair with the lambda's parameters by position; from and to are both strings, so
  // swapping them would still compile.
  return {
      {"check_in_out", Runs::Main, Takes::Writer,
       command<std::int64_t>(
           {"userId"},
           [](Call& c, std::int64_t user_id) -> Result<json> { return json(TRY(check_in_out(c.db(), user_id))); })},
      {"list_attendance", Runs::Main, Takes::Writer,
       command<std::string, std::string>(
           {"from", "to"},
           [](Call& c, std::string from, std::string to) { return list_attendance(c.db(), from, to); })},
  };
}

}  // namespace backoffice
