#pragma once
// The printing commands of the page: list_printers, print_raw, print_escpos,
// printer_ping and save_bill_image.

#include <memory>


namespace core {
class Dispatcher;
}  // namespace core
#include "printer/spooler.h"

namespace printer {

// With the system spooler (CUPS).
void register_commands(core::Dispatcher& dispatcher);
// With another spooler backend (tests).
void register_commands(core::Dispatcher& dispatcher, std::shared_ptr<PrinterBackend> spooler);

}  // namespace printer
