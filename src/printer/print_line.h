#pragma once
// One line of a print job as the page lays it out: text with its styles, or a
// QR code the printer draws, or a 1-bit bitmap the page has rendered (lines in
// other scripts, such as Marathi item names, arrive as images).

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "core/json_read.h"

namespace printer {

struct RasterImage {
  std::uint16_t width_bytes = 0;  // bytes per row, 8 dots each
  std::uint16_t height = 0;       // rows
  std::string data{};             // base64 of the rows, top to bottom
};

struct PrintLine {
  std::string text{};
  bool bold = false;
  bool center = false;
  bool large = false;
  std::optional<std::string> qr{};
  std::optional<RasterImage> image{};
};

// Reads the `lines` argument of the print commands.
base::Result<std::vector<PrintLine>> read_print_lines(const nlohmann::json& lines);

}  // namespace printer

namespace core::json_read {

template <>
struct Reader<printer::RasterImage> : RecordReader<printer::RasterImage> {
  static base::Result<printer::RasterImage> read_at(const base::json_read::Located& v);
};
template <>
struct Reader<printer::PrintLine> : RecordReader<printer::PrintLine> {
  static base::Result<printer::PrintLine> read_at(const base::json_read::Located& v);
};

}  // namespace core::json_read
