#include "printer/escpos.h"

#include <algorithm>
#include <array>
#include <initializer_list>

namespace printer {

namespace {

constexpr std::uint8_t ESC = 0x1B;
constexpr std::uint8_t GS = 0x1D;
constexpr std::uint8_t LF = 0x0A;

// Rows per raster command: printers take bands, not whole bitmaps.
constexpr std::size_t kBandRows = 128;

void put(Bytes& out, std::initializer_list<std::uint8_t> bytes) { out.insert(out.end(), bytes); }

void put_u16(Bytes& out, std::size_t value) {
  out.push_back(static_cast<std::uint8_t>(value & 0xFF));
  out.push_back(static_cast<std::uint8_t>((value >> 8) & 0xFF));
}

// One byte per character. Anything but printable ASCII becomes "?": item names
// and notes come from waiters' phones, and a control byte typed there must not
// reach the printer as a command (an ESC sequence could cut paper or open the
// cash drawer). A multi-byte UTF-8 character gives one "?".
void put_text(Bytes& out, std::string_view text) {
  for (const char ch : text) {
    const auto byte = static_cast<std::uint8_t>(ch);
    if (byte >= 0x20 && byte < 0x7F) {
      out.push_back(byte);
    } else if ((byte & 0xC0) != 0x80) {
      out.push_back('?');
    }
  }
}

void put_text_line(Bytes& out, const PrintLine& line) {
  put(out, {ESC, 'a', static_cast<std::uint8_t>(line.center ? 1 : 0)});
  put(out, {ESC, 'E', static_cast<std::uint8_t>(line.bold ? 1 : 0)});
  put(out, {GS, '!', static_cast<std::uint8_t>(line.large ? 0x11 : 0x00)});
  put_text(out, line.text);
  out.push_back(LF);
}

void put_raster(Bytes& out, const RasterImage& image) {
  auto data = decode_base64(image.data);
  if (!data) return;
  const std::size_t width = image.width_bytes;
  const std::size_t size = width * image.height;
  if (width == 0 || data->size() < size) return;
  put(out, {ESC, 'a', 0});
  // Only the announced rows are sent: surplus bytes would print as rows the
  // page never drew.
  for (std::size_t row = 0; row < image.height; row += kBandRows) {
    const std::size_t rows = std::min(kBandRows, static_cast<std::size_t>(image.height) - row);
    put(out, {GS, 'v', '0', 0});
    put_u16(out, width);
    put_u16(out, rows);
    const auto begin = data->begin() + static_cast<std::ptrdiff_t>(row * width);
    out.insert(out.end(), begin, begin + static_cast<std::ptrdiff_t>(rows * width));
  }
}

int base64_value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

}  // namespace

std::optional<Bytes> decode_base64(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  Bytes out;
  out.reserve(text.size() / 4 * 3);
  for (std::size_t i = 0; i < text.size(); i += 4) {
    const bool last = i + 4 == text.size();
    std::size_t padding = 0;
    if (last && text[i + 3] == '=') padding = text[i + 2] == '=' ? 2 : 1;
    std::array<int, 4> v{};
    for (std::size_t j = 0; j < 4 - padding; ++j) {
      v[j] = base64_value(text[i + j]);
      if (v[j] < 0) return std::nullopt;
    }
    const std::uint32_t group = (static_cast<std::uint32_t>(v[0]) << 18) | (static_cast<std::uint32_t>(v[1]) << 12) |
                                (static_cast<std::uint32_t>(v[2]) << 6) | static_cast<std::uint32_t>(v[3]);
    out.push_back(static_cast<std::uint8_t>(group >> 16));
    if (padding < 2) out.push_back(static_cast<std::uint8_t>(group >> 8));
    if (padding < 1) out.push_back(static_cast<std::uint8_t>(group));
    // Canonical form: the bits that padding leaves over must be zero.
    if (padding == 2 && (group & 0xFFFF) != 0) return std::nullopt;
    if (padding == 1 && (group & 0xFF) != 0) return std::nullopt;
  }
  return out;
}

void escpos_qr_block(std::string_view content, Bytes& out) {
  // A longer store command would announce a wrapped length, and the printer
  // would read the rest of the job as symbol data.
  if (content.size() > kMaxQrContent) return;
  put(out, {ESC, 'a', 1});
  put(out, {GS, '(', 'k', 4, 0, '1', 'A', '2', 0});  // model 2
  put(out, {GS, '(', 'k', 3, 0, '1', 'C', 6});       // module size 6 dots
  put(out, {GS, '(', 'k', 3, 0, '1', 'E', '1'});     // error correction M
  put(out, {GS, '(', 'k'});
  put_u16(out, content.size() + 3);
  put(out, {'1', 'P', '0'});
  out.insert(out.end(), content.begin(), content.end());
  put(out, {GS, '(', 'k', 3, 0, '1', 'Q', '0'});  // print the stored symbol
  out.push_back(LF);
}

Bytes encode_escpos(const std::vector<PrintLine>& lines, bool cut, bool open_drawer) {
  Bytes out;
  put(out, {ESC, '@'});
  for (const auto& line : lines) {
    if (line.qr) {
      escpos_qr_block(*line.qr, out);
    } else if (line.image) {
      put_raster(out, *line.image);
    } else {
      put_text_line(out, line);
    }
  }
  put(out, {ESC, 'E', 0, GS, '!', 0, ESC, 'a', 0});
  put(out, {LF, LF, LF, LF});
  if (cut) put(out, {GS, 'V', 1});
  // Pulse on connector pin 2: 50 ms on, 500 ms off.
  if (open_drawer) put(out, {ESC, 'p', 0, 0x19, 0xFA});
  return out;
}

}  // namespace printer
