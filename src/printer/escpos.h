#pragma once
// ESC/POS encoding of a print job: one byte stream for a receipt printer,
// the same for a printer behind the spooler and one on the network. The
// encoder draws nothing itself and never fails: a line it cannot encode is
// left out and the rest of the job prints.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "printer/print_line.h"

namespace printer {

using Bytes = std::vector<std::uint8_t>;

// The longest QR content the printer's store command can announce: its 16-bit
// length counts three command bytes besides the content.
inline constexpr std::size_t kMaxQrContent = 65535 - 3;

// The whole job: initialise, the lines, reset the styles, feed, then the cut
// and the drawer pulse when asked for.
Bytes encode_escpos(const std::vector<PrintLine>& lines, bool cut, bool open_drawer);

// The bytes of one QR line, appended to `out`; content too long for the store
// command adds nothing.
void escpos_qr_block(std::string_view content, Bytes& out);

// Strict base64 (standard alphabet, canonical "=" padding, nothing else);
// nullopt when `text` is not exactly that.
std::optional<Bytes> decode_base64(std::string_view text);

}  // namespace printer
