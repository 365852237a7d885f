/*
 * Turns a request body and an optional header into a PNG file on disk. The save gets its name from
 * the naming function, creates the folder, then hands the bytes to base::replace_file. Each
 * failure returns at once, so a body of the wrong kind creates nothing.
 */
#include "printer/bill_image.h"

#include <algorithm>

#include "base/os_error.h"

namespace printer {

namespace {

constexpr std::string_view kDefaultName = "Bill.png";
// Starts with a dot, so a folder listing hides one left by a power cut.
constexpr std::string_view kTempPattern = ".lumvaro-bill-XXXXXX";

bool is_name_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.';
}

}  // namespace

std::string bill_file_name(const std::optional<std::string>& header) {
  std::string name(kDefaultName);
  // One byte outside this range drops the whole header for the default name. An empty header
  // passes and ends up as ".png".
  if (header &&
      std::all_of(header->begin(), header->end(), [](char c) { return (c >= 0x20 && c <= 0x7E) || c == '\t'; })) {
    name = *header;
  }
  std::replace_if(
      name.begin(), name.end(), [](char c) { return !is_name_char(c); }, '_');
  // The test is case-sensitive, so "X.PNG" becomes "X.PNG.png". A header of ".." becomes "...png",
  // which no longer means the parent folder.
  if (!name.ends_with(".png")) name += ".png";
  return name;
}

base::Result<std::filesystem::path> save_bill_image(const host::Payload& body, const host::Headers& headers,
                                                    const base::Result<std::filesystem::path>& documents) {
  const auto* bytes = std::get_if<host::Bytes>(&body);
  if (!bytes) return base::fail("No bill image received.");
  std::optional<std::string> header;
  if (auto it = headers.find("x-file-name"); it != headers.end()) header = it->second;
  const std::string name = bill_file_name(header);
  if (!documents) return base::fail(documents.error());
  const auto folder = *documents / kBillFolder;
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) return base::fail(base::os_error_text(error.value()));
  const auto path = folder / name;
  TRY(base::replace_file(path, kTempPattern,
                         {std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size())}));
  return path;
}

}  // namespace printer
