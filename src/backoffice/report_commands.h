#pragma once

namespace core {
class Dispatcher;
}  // namespace core

namespace backoffice {
// Gives the sales report, the accountant's export and the export files their
// bodies: sales_report, accounts_export and save_export.
void register_report_and_export_commands(core::Dispatcher& dispatcher);
}  // namespace backoffice
