/*
 * Ties the report commands' names and arguments to their bodies. The two reports read through the
 * call's connection, while save_export takes no connection and only writes the content it is given
 * to the documents folder.
 */
#include "backoffice/report_commands.h"

#include <string>

#include <nlohmann/json.hpp>
#include <vector>

#include "backoffice/accounts_export.h"
#include "backoffice/exports.h"
#include "backoffice/sales_report.h"
#include "base/text.h"
#include "core/dispatcher.h"
#include "host/app.h"

namespace backoffice {

using base::Result;
using core::Call;
using core::command;
using core::RawJson;
using core::Runs;
using core::Takes;
using nlohmann::json;

std::vector<core::Command> report_commands() {
  return {
      {"sales_report", Runs::Runtime, Takes::Reader,
       command<std::string, std::string>({"from", "to"},
                                         [](Call& c, std::string from, std::string to) -> Result<RawJson> {
                                           // Every figure from one snapshot, whatever the till writes meanwhile.
                                           auto tx = TRY(db::Transaction::begin(c.db()));
                                           // If the report fails, TRY returns before the commit
                                           // and the transaction ends with tx going out of scope.
                                           // Each query must stay between begin and commit, or its
                                           // figures could come from a later state than the rest.
                                           auto report = TRY(sales_report(c.db(), from, to));
                                           TRY(tx.commit());
                                           return report;
                                         })},
      {"accounts_export", Runs::Runtime, Takes::Reader,
       command<std::string, std::string>(
           {"from", "to"},
           [](Call& c, std::string from, std::string to) { return accounts_export(c.db(), from, to); })},
      {"save_export", Runs::Main, Takes::Nothing,
       command<std::string, std::string>({"fileName", "content"},
                                         [](Call&, std::string file_name, std::string content) -> Result<json> {
                                           const auto path =
                                               TRY(save_export(host::documents_dir(), file_name, content));
                                           // The answer becomes a JSON string, which nlohmann can
                                           // only write out as valid UTF-8, so the native path is
                                           // converted first.
                                           return base::utf8_lossy(path.native());
                                         })},
  };
}

}  // namespace backoffice
