#pragma once

namespace core {
class Dispatcher;
}  // namespace core

namespace backoffice {
// The purchases' commands beside their bodies: save_purchase, list_purchases,
// pay_purchase and vendor_dues.
void register_purchase_commands(core::Dispatcher& dispatcher);
}  // namespace backoffice
