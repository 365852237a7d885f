/*
 * Binds two command names to the audit log's functions. Each entry pairs a name, where it runs and
 * what database access it takes with a wrapper that reads the named JSON arguments into typed
 * values before the lambda calls the body.
 */
#include "backoffice/audit_commands.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "backoffice/audit.h"
#include "core/dispatcher.h"

namespace backoffice {

using core::Call;
using core::command;
using core::Runs;
using core::Takes;
using OptInt = std::optional<std::int64_t>;
using OptText = std::optional<std::string>;

std::vector<core::Command> audit_commands() {
  return {
      {"log_audit", Runs::Main, Takes::Writer,
       command<std::string, OptInt, OptInt, OptText, OptInt, OptInt>(
           {"action", "orderId", "amount", "detail", "userId", "approvedBy"},
           [](Call& c, std::string action, OptInt order_id, OptInt amount, OptText detail, OptInt user_id,
              OptInt approved_by) -> base::Status {
             // AuditInput is filled by position, and four of its values are optional integers, so
             // swapping two of them would still compile and record the wrong order, amount or
             // person.
             return core::insert_audit_entry(c.db(), core::AuditInput{std::move(action), order_id, amount,
                                                                      std::move(detail), user_id, approved_by});
           })},
      {"list_audit", Runs::Runtime, Takes::Reader,
       command<std::string, std::string, OptInt>({"from", "to", "limit"},
                                                 [](Call& c, std::string from, std::string to, OptInt limit) {
                                                   return list_audit(c.db(), from, to, limit);
                                                 })},
  };
}

}  // namespace backoffice
