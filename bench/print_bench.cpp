// Printing benchmark: encoding a 60-line bill with a QR code and one full-width
// raster line, and sending that bill to a network printer on the loopback.

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "printer/escpos.h"
#include "printer/fake_printer_test_support.h"
#include "printer/network.h"

namespace {

using Clock = std::chrono::steady_clock;

// Builds the fixed bill that both the encoding and the loopback case use, so their times are for
// the same content. The header, items and footer must add up to 60 lines, the number in the first
// measurement's label.
std::vector<printer::PrintLine> sixty_line_bill() {
  std::vector<printer::PrintLine> lines;
  lines.push_back({.text = "HOTEL SAHYADRI", .bold = true, .center = true, .large = true});
  lines.push_back({.text = "Shivaji Nagar, Pune 411005", .center = true});
  lines.push_back({.text = "GSTIN 27AABCS1234F1Z5", .center = true});
  lines.push_back({.text = "Bill 1042   Table 7   14/12 20:41"});
  lines.push_back({.text = "------------------------------------------------"});
  // 576 dots: one row of a Marathi item name as the page renders it.
  lines.push_back({.text = "", .image = printer::RasterImage{72, 1, std::string(96, 'q')}});
  // Six lines are in by now, so this adds Item 6 to Item 51, and the eight footer lines below
  // bring 52 up to 60. A line added to the footer needs this limit lowered by one.
  while (lines.size() < 52) {
    lines.push_back({.text = fmt::format("{:<30}{:>3} {:>13}", fmt::format("Item {}", lines.size()), 2, "240.00")});
  }
  lines.push_back({.text = "------------------------------------------------"});
  lines.push_back({.text = "Subtotal                              11280.00"});
  lines.push_back({.text = "CGST 2.5%                               282.00"});
  lines.push_back({.text = "SGST 2.5%                               282.00"});
  lines.push_back({.text = "Round off                                -0.00"});
  lines.push_back({.text = "TOTAL                 ₹ 11844.00", .bold = true, .large = true});
  lines.push_back({.text = "", .qr = "upi://pay?pa=sahyadri@upi&pn=Hotel%20Sahyadri&am=11844.00&tn=Bill%201042"});
  lines.push_back({.text = "Thank you! Visit again.", .center = true});
  return lines;
}

// Times each call of `once` on its own and prints the median and 95th percentile. `runs` must be
// at least 1, since the percentiles index into the samples.
template <class F>
void measure(const char* name, int runs, F once) {
  std::vector<double> micros;
  micros.reserve(static_cast<std::size_t>(runs));
  for (int i = 0; i < runs; ++i) {
    const auto start = Clock::now();
    once();
    // The clock is read before push_back runs, so storing the sample is not timed.
    micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
  }
  // Sorting turns a percentile into an index: 500 runs give the median at 250 and the p95 at 475.
  std::sort(micros.begin(), micros.end());
  std::printf("%-34s runs %6d  median %9.1f us  p95 %9.1f us\n", name, runs, micros[micros.size() / 2],
              micros[micros.size() * 95 / 100]);
}

}  // namespace

int main() {
  const auto bill = sixty_line_bill();
  const std::size_t size = printer::encode_escpos(bill, true, true).size();
  std::printf("bill: %zu lines, %zu bytes of ESC/POS\n", bill.size(), size);

  // Adding up the sizes and using the sum in the exit code keeps the encoder's results in use, so
  // the timed calls cannot be optimised away.
  std::size_t sink = 0;
  measure("encode_escpos (60-line bill)", 20000, [&] { sink += printer::encode_escpos(bill, true, true).size(); });

  printer::test_support::FakePrinter fake;
  measure("print_escpos to loopback printer", 500, [&] {
    // A failed send ends the benchmark, so a quick failure never counts as a fast print.
    if (!printer::print_escpos("127.0.0.1", fake.port(), bill, true, false)) std::abort();
  });
  // The page sends each line in Marathi as a picture: a bill of 60 such lines, 24 dot rows each.
  std::vector<printer::PrintLine> pictured = {{.image = printer::RasterImage{72, 60 * 24, ""}}};
  // Base64 takes four characters for three bytes: 72 bytes by 1,440 rows is 103,680 bytes, or
  // 138,240 characters. The row width divides by three, so no padding is needed.
  pictured.front().image->data = std::string(72 * 60 * 24 / 3 * 4, 'q');
  std::printf("pictured bill: %zu bytes of ESC/POS\n", printer::encode_escpos(pictured, true, false).size());
  measure("print_escpos, pictured bill", 200, [&] {
    if (!printer::print_escpos("127.0.0.1", fake.port(), pictured, true, false)) std::abort();
  });
  // Exits with 0 when the encoder produced any bytes, and 1 when it produced none.
  return sink == 0;
}
