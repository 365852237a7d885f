#include "backoffice/report_commands.h"

#include <string>

#include "backoffice/accounts_export.h"
#include "backoffice/exports.h"
#include "backoffice/sales_report.h"
#include "base/text.h"
#include "core/dispatcher.h"
#include "shell/app.h"

namespace backoffice {

using core::Call;
using core::command;
using core::RawJson;
using core::Result;
using nlohmann::json;

void register_report_and_export_commands(core::Dispatcher& d) {
  d.add({
      {"sales_report", core::Runs::Runtime, core::Takes::State,
       command<std::string, std::string>({"from", "to"},
                                         [](Call& c, std::string from, std::string to) -> Result<RawJson> {
                                           return sales_report(*c.state, from, to);
                                         })},
      {"accounts_export", core::Runs::Runtime, core::Takes::State,
       command<std::string, std::string>({"from", "to"},
                                         [](Call& c, std::string from, std::string to) -> Result<RawJson> {
                                           return accounts_export(*c.state, from, to);
                                         })},
      // Touches no database: it runs without the lock.
      {"save_export", core::Runs::Main, core::Takes::Nothing,
       command<std::string, std::string>({"fileName", "content"},
                                         [](Call&, std::string file_name, std::string content) -> Result<json> {
                                           const auto path =
                                               TRY(save_export(shell::documents_dir(), file_name, content));
                                           return core::utf8_lossy(path.native());
                                         })},
  });
}

}  // namespace backoffice
