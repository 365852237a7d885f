#pragma once

namespace core {
class Dispatcher;
}  // namespace core

namespace backoffice {
// The reports' commands beside their bodies: sales_report, accounts_export and
// save_export.
void register_report_commands(core::Dispatcher& dispatcher);
}  // namespace backoffice
