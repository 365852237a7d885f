#pragma once

#include <vector>

namespace core {
struct Command;
}  // namespace core

namespace backoffice {
// The purchases' commands beside their bodies: save_purchase, list_purchases,
// pay_purchase and vendor_dues.
std::vector<core::Command> purchase_commands();
}  // namespace backoffice
