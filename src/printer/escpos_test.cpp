/*
 * Compares the output of encode_escpos with byte sequences written out by hand, and checks which
 * texts decode_base64 accepts. Expected blocks are built with hex and concat between kInit and
 * kTrailer, the fixed start and end of a job; to_hex turns results into text so that a mismatch
 * can be read byte by byte. The tests share only constants and pure helpers, so they can run in
 * any order.
 */
#include "printer/escpos.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace printer {
namespace {

// "1B 40" -> bytes; the goldens below are written the way a printer manual lists them.
Bytes hex(std::string_view text) {
  // Each byte must be written as two digits; spaces are skipped. "1B 40" reads 1B at 0, skips the
  // space at 2, reads 40 at 3 and gives 27, 64.
  Bytes out;
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] == ' ') {
      ++i;
      continue;
    }
    out.push_back(static_cast<std::uint8_t>(std::stoi(std::string(text.substr(i, 2)), nullptr, 16)));
    i += 2;
  }
  return out;
}

// Upper case with single spaces, exactly as the goldens are written, because the two are compared
// as strings.
std::string to_hex(const Bytes& bytes) {
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); ++i) out += fmt::format("{}{:02X}", i ? " " : "", bytes[i]);
  return out;
}

Bytes concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

const Bytes kInit = hex("1B 40");
// Bold off, normal size, left aligned, then four line feeds. The cut and the drawer pulse come
// after this, so tests that append kTrailer last pass false for both.
const Bytes kTrailer = hex("1B 45 00 1D 21 00 1B 61 00 0A 0A 0A 0A");

PrintLine text_line(std::string text) { return PrintLine{.text = std::move(text)}; }

// A separate encoder for test data, with the padding decode_base64 insists on. The single byte 66
// makes the group 660000, whose top sextets are 25 and 32, so the result is "Zg==".
std::string base64(const Bytes& bytes) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    // Bytes past the end count as zero, which keeps the bits left over by padding zero, as the
    // decoder requires.
    const std::uint32_t b0 = bytes[i], b1 = i + 1 < bytes.size() ? bytes[i + 1] : 0,
                        b2 = i + 2 < bytes.size() ? bytes[i + 2] : 0;
    const std::uint32_t group = (b0 << 16) | (b1 << 8) | b2;
    out += kAlphabet[(group >> 18) & 63];
    out += kAlphabet[(group >> 12) & 63];
    out += i + 1 < bytes.size() ? kAlphabet[(group >> 6) & 63] : '=';
    out += i + 2 < bytes.size() ? kAlphabet[group & 63] : '=';
  }
  return out;
}

// The text is set on purpose: it must not show up in the output, since an image line prints only
// its image.
PrintLine image_line(std::uint16_t width_bytes, std::uint16_t height, std::string data) {
  return PrintLine{.text = "ignored", .image = RasterImage{width_bytes, height, std::move(data)}};
}

TEST(EncodeEscpos, EmptyJobEndsWithCutThenDrawer) {
  struct Case {
    bool cut, drawer;
    const char* want;
  } cases[] = {
      {false, false, "1B 40 1B 45 00 1D 21 00 1B 61 00 0A 0A 0A 0A"},
      {true, false, "1B 40 1B 45 00 1D 21 00 1B 61 00 0A 0A 0A 0A 1D 56 01"},
      {false, true, "1B 40 1B 45 00 1D 21 00 1B 61 00 0A 0A 0A 0A 1B 70 00 19 FA"},
      {true, true, "1B 40 1B 45 00 1D 21 00 1B 61 00 0A 0A 0A 0A 1D 56 01 1B 70 00 19 FA"},
  };
  for (const auto& c : cases) {
    // With no lines the job is still initialised, reset and fed. The cut must come before the
    // drawer pulse.
    EXPECT_EQ(to_hex(encode_escpos({}, c.cut, c.drawer)), c.want) << c.cut << c.drawer;
  }
}

TEST(EncodeEscpos, TextLinesSetAllThreeStylesAndPrintOneByteACharacter) {
  // The styles are sent for every text line, even when off, so a line never inherits bold or size
  // from the one before. The control character case gives its length, 8, because the NUL inside
  // would otherwise end the string.
  struct Case {
    const char* name;
    PrintLine line;
    const char* want;  // the line's block
  } cases[] = {
      {"centred bold rupee amount", PrintLine{.text = "₹ 100", .bold = true, .center = true},
       "1B 61 01 1B 45 01 1D 21 00 3F 20 31 30 30 0A"},
      {"large", PrintLine{.text = "T1", .large = true}, "1B 61 00 1B 45 00 1D 21 11 54 31 0A"},
      {"accent and emoji", text_line("é😀"), "1B 61 00 1B 45 00 1D 21 00 3F 3F 0A"},
      // A note typed on a phone must not reach the printer as a command.
      {"control characters",
       text_line(std::string("a\x1b"
                             "p\0\x19\t\x7f~",
                             8)),
       "1B 61 00 1B 45 00 1D 21 00 61 3F 70 3F 3F 3F 3F 7E 0A"},
      {"empty", text_line(""), "1B 61 00 1B 45 00 1D 21 00 0A"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(to_hex(encode_escpos({c.line}, false, false)), to_hex(concat({kInit, hex(c.want), kTrailer}))) << c.name;
  }
}

TEST(EncodeEscpos, QrCodesAreDrawnByThePrinter) {
  // Centring, model, module size and error correction, 28 bytes in all; the QR size test below
  // counts on that number.
  const std::string head = "1B 61 01 1D 28 6B 04 00 31 41 32 00 1D 28 6B 03 00 31 43 06 1D 28 6B 03 00 31 45 31";
  const std::string tail = "1D 28 6B 03 00 31 51 30 0A";
  // Empty content still stores and prints a symbol: the length is 0 + 3 = 3. It also shows that an
  // empty qr is not the same as none, as the text "x" is not printed.
  EXPECT_EQ(to_hex(encode_escpos({PrintLine{.text = "x", .qr = ""}}, false, false)),
            to_hex(concat({kInit, hex(head), hex("1D 28 6B 03 00 31 50 30"), hex(tail), kTrailer})));
  // The content goes out as UTF-8, not mapped to "?"; 14 bytes announce 17.
  const std::string content = "upi://pay?€=";
  ASSERT_EQ(content.size(), 14u);
  EXPECT_EQ(to_hex(encode_escpos({PrintLine{.text = "x", .bold = true, .qr = content}}, false, false)),
            to_hex(concat({kInit, hex(head), hex("1D 28 6B 11 00 31 50 30"), Bytes(content.begin(), content.end()),
                           hex(tail), kTrailer})));
  // `qr` wins over `image`.
  EXPECT_EQ(encode_escpos({PrintLine{.text = "x", .qr = "", .image = RasterImage{1, 1, "AA=="}}}, false, false),
            encode_escpos({PrintLine{.text = "x", .qr = ""}}, false, false));
}

TEST(EncodeEscpos, QrContentBeyondTheStoreCommandIsSkipped) {
  const std::string fits(kMaxQrContent, 'a');
  const Bytes block = encode_escpos({PrintLine{.qr = fits}}, false, false);
  // 28 bytes of setup, 8 of store command header, the content, then 9 for the print command and
  // line feed. The header therefore starts at 2 + 28 = 30, and its length is 65532 + 3 = 65535,
  // sent as FF FF.
  ASSERT_EQ(block.size(), kInit.size() + 28 + 8 + fits.size() + 9 + kTrailer.size());
  EXPECT_EQ(to_hex(Bytes(block.begin() + 30, block.begin() + 38)), "1D 28 6B FF FF 31 50 30");

  // One byte more would announce a wrapped length and the printer would read
  // the rest of the job as symbol data.
  const Bytes skipped = encode_escpos({text_line("A"), PrintLine{.qr = fits + "a"}, text_line("B")}, false, false);
  // The neighbours print as if the long line were not there, so not even its alignment command may
  // go out.
  EXPECT_EQ(to_hex(skipped), to_hex(encode_escpos({text_line("A"), text_line("B")}, false, false)));
}

TEST(EncodeEscpos, RasterImagesGoOutInBandsOf128Rows) {
  Bytes data(72 * 300);
  // Neighbouring bytes differ, and so do neighbouring rows, so data shifted by one byte or one row
  // fails the comparison.
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 7);
  const auto band = [&](std::size_t first_row, std::size_t rows) {
    // 48 00 is the width of 72 bytes, low byte first. The row count fits in one byte, so its high
    // byte is 0.
    return concat({hex("1D 76 30 00 48 00"), Bytes{static_cast<std::uint8_t>(rows), 0},
                   Bytes(data.begin() + static_cast<std::ptrdiff_t>(first_row * 72),
                         data.begin() + static_cast<std::ptrdiff_t>((first_row + rows) * 72))});
  };
  // 300 rows split into 128 + 128 + 44. The alignment is sent once, while each band repeats the
  // raster header.
  EXPECT_EQ(encode_escpos({image_line(72, 300, base64(data))}, false, false),
            concat({kInit, hex("1B 61 00"), band(0, 128), band(128, 128), band(256, 44), kTrailer}));
}

TEST(EncodeEscpos, UnusableImagesPrintNothing) {
  // Every case must equal this job without the image: the checks come before the first byte is
  // written. "AAAA" decodes to 3 bytes where 2 x 2 needs 4, and the line break makes 9 characters,
  // not a multiple of four.
  const Bytes between = encode_escpos({text_line("A"), text_line("B")}, false, false);
  struct Case {
    const char* name;
    RasterImage image;
  } cases[] = {
      {"no padding", {1, 1, "AA"}},
      {"line break", {3, 2, "AAAA\nAAAA"}},
      {"width 0", {0, 1, "AA=="}},
      {"too short", {2, 2, "AAAA"}},
  };
  for (const auto& c : cases) {
    const Bytes got = encode_escpos({text_line("A"), PrintLine{.image = c.image}, text_line("B")}, false, false);
    EXPECT_EQ(to_hex(got), to_hex(between)) << c.name;
  }
}

TEST(EncodeEscpos, ImageEdges) {
  // Height 0: only the alignment.
  EXPECT_EQ(to_hex(encode_escpos({image_line(4, 0, "")}, false, false)),
            to_hex(concat({kInit, hex("1B 61 00"), kTrailer})));
  // Surplus data is not sent: it would print as rows the page never drew.
  EXPECT_EQ(to_hex(encode_escpos({image_line(1, 2, base64(hex("81 42 FF FF")))}, false, false)),
            to_hex(concat({kInit, hex("1B 61 00 1D 76 30 00 01 00 02 00 81 42"), kTrailer})));
}

// An empty text is valid and gives no bytes, unlike a refusal. "Zh==" decodes to the group 661000,
// whose low 16 bits are not zero. In "Zg==Zm9v" the padding is not in the last group, so "=" is
// read as a character outside the alphabet.
TEST(DecodeBase64, AcceptsOnlyCanonicalPaddedText) {
  struct Case {
    const char* text;
    std::optional<const char*> want;  // hex, or nullopt = refused
  } cases[] = {
      {"", ""},
      {"Zg==", "66"},
      {"Zm8=", "66 6F"},
      {"Zm9v", "66 6F 6F"},
      {"+/+/", "FB FF BF"},
      {"Zg", std::nullopt},
      {"Zg=", std::nullopt},
      {"Zh==", std::nullopt},  // non-zero bits after the last byte
      {"Zm9=", std::nullopt},
      {"Zm9v\n", std::nullopt},
      {"Zm 9v", std::nullopt},
      {"Z===", std::nullopt},
      {"Zg==Zm9v", std::nullopt},
      {"-_==", std::nullopt},
  };
  for (const auto& c : cases) {
    auto got = decode_base64(c.text);
    if (!c.want) {
      EXPECT_FALSE(got) << c.text;
    } else {
      // ASSERT, because the next line dereferences the result.
      ASSERT_TRUE(got) << c.text;
      EXPECT_EQ(to_hex(*got), *c.want) << c.text;
    }
  }
}

}  // namespace
}  // namespace printer
