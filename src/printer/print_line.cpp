#include "printer/print_line.h"

namespace printer {

core::Result<std::vector<PrintLine>> read_print_lines(const nlohmann::json& lines) {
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
}  // namespace

Result<printer::RasterImage> Reader<printer::RasterImage>::read(const json& v) {
  auto fields = TRY(read_record<RasterImageFields>("RasterImage", v,
                                                   field("width_bytes", &RasterImageFields::width_bytes),
                                                   field("height", &RasterImageFields::height),
                                                   field("data", &RasterImageFields::data)));
  return printer::RasterImage{fields.width_bytes.value, fields.height.value, std::move(fields.data)};
}

Result<printer::PrintLine> Reader<printer::PrintLine>::read(const json& v) {
  using printer::PrintLine;
  return read_record<PrintLine>("PrintLine", v, field("text", &PrintLine::text),
                                defaulted("bold", &PrintLine::bold), defaulted("center", &PrintLine::center),
                                defaulted("large", &PrintLine::large), field("qr", &PrintLine::qr),
                                field("image", &PrintLine::image));
}

}  // namespace core::json_read
