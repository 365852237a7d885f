#pragma once
// The system spooler on Linux: CUPS, through libcups.

#include <string>

#include "printer/spooler.h"

namespace printer {

class CupsBackend final : public PrinterBackend {
 public:
  // `server` as CUPS_SERVER writes it ("/run/cups/cups.sock", "host:631");
  // empty for the user's configured server.
  explicit CupsBackend(std::string server = {});

  std::vector<std::string> list_printers() override;
  base::Result<PrinterStatus> printer_status(const std::string& printer) override;
  std::expected<void, SpoolError> submit_raw(const std::string& printer, const std::string& job_name,
                                             std::span<const std::uint8_t> data) override;

 private:
  std::string server_;
};

}  // namespace printer
