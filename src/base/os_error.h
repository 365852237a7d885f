#pragma once
// The operating system's text for an error code, the way the cashier is shown
// it: "Connection refused (os error 111)".

#include <string>

namespace core {

std::string os_error_text(int code);

}  // namespace core
