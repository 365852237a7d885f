/*
 * Turns the JSON `lines` of a print command into PrintLine values, or into an error.
 * read_print_lines asks the core reader for a vector, which brings in the Reader specialisations
 * below for its elements, and these go by the field tables kPrintLine and kRasterImage.
 */
#include "printer/print_line.h"

#include "core/record.h"

namespace printer {

base::Result<std::vector<PrintLine>> read_print_lines(const nlohmann::json& lines) {
  return core::json_read::read<std::vector<PrintLine>>(lines);
}

}  // namespace printer

namespace core::json_read {

namespace {
// The wire form of a raster image: its two sizes are read as integers from 0
// to 65535, so 72.0 or 65536 are refused like a port would be.
struct RasterImageFields {
  Port width_bytes;
  Port height;
  std::string data;
};

const Record<RasterImageFields> kRasterImage{"RasterImage",
                                             {
                                                 required<&RasterImageFields::width_bytes>("width_bytes"),
                                                 required<&RasterImageFields::height>("height"),
                                                 required<&RasterImageFields::data>("data"),
                                             }};

using printer::PrintLine;
// Only `text` must be present, so a line that is just a QR code or an image still carries an empty
// `text`. A style left out stays false.
const Record<PrintLine> kPrintLine{"PrintLine",
                                   {
                                       required<&PrintLine::text>("text"),
                                       defaulted<&PrintLine::bold>("bold"),
                                       defaulted<&PrintLine::center>("center"),
                                       defaulted<&PrintLine::large>("large"),
                                       optional<&PrintLine::qr>("qr"),
                                       optional<&PrintLine::image, Written::No>("image"),
                                   }};
}  // namespace

// Reads into RasterImageFields first because Port is what limits the sizes, then copies the
// checked numbers. TRY returns an error at once, so no half-read image comes out.
base::Result<printer::RasterImage> Reader<printer::RasterImage>::read_at(const base::json_read::Located& v) {
  auto fields = TRY(read_record(kRasterImage, v));
  return printer::RasterImage{fields.width_bytes.value, fields.height.value, std::move(fields.data)};
}

base::Result<PrintLine> Reader<PrintLine>::read_at(const base::json_read::Located& v) {
  return read_record(kPrintLine, v);
}

}  // namespace core::json_read
