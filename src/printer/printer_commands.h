#pragma once
// The printing commands of the page: list_printers, print_raw, print_escpos,
// printer_ping and save_bill_image.

#include <memory>
#include <vector>

#include "printer/spooler.h"

namespace core {
struct Command;
}  // namespace core

namespace printer {

// The rows, printing through `spooler`: the system spooler (CUPS) in the
// program, another backend in tests.
std::vector<core::Command> printer_commands(std::shared_ptr<PrinterBackend> spooler);

}  // namespace printer
