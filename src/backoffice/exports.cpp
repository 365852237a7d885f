#include "backoffice/exports.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

#include "base/os_error.h"

namespace backoffice {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
// Temporary files start with a dot, so a folder listing hides one left by a
// power cut; the next export of any name does not reuse it.
constexpr std::string_view kTempPattern = ".lumvaro-export-XXXXXX";

// Combining marks stay with the letters they sit on: the Devanagari virama is
// not "alphabetic" to Unicode, yet without it "विक्री" would be saved as
// "विक_री", and a decomposed "é" would lose its accent.
bool keeps(UChar32 c) {
  if (c == ' ' || c == '-' || c == '_' || c == '.') return true;
  if (u_hasBinaryProperty(c, UCHAR_ALPHABETIC)) return true;
  const auto type = u_charType(c);
  return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER ||
         type == U_NON_SPACING_MARK || type == U_COMBINING_SPACING_MARK;
}

}  // namespace

std::string export_file_name(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(name.data());
  const auto length = static_cast<std::int32_t>(name.size());
  std::int32_t i = 0;
  while (i < length) {
    const std::int32_t start = i;
    UChar32 c = 0;
    U8_NEXT(bytes, i, length, c);
    if (c >= 0 && keeps(c)) {
      out.append(name.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(i - start)));
    } else {
      out += '_';
    }
  }
  return out;
}

base::Result<fs::path> save_export(const base::Result<fs::path>& documents, std::string_view file_name,
                                   std::string_view content) {
  const std::string name = export_file_name(file_name);
  if (!documents) return base::fail(documents.error());
  const fs::path folder = *documents / kExportFolder;
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) return base::fail(base::os_error_text(error.value()));
  // An empty name or one of dots alone names a folder, never a file: the
  // exports folder itself or the one above it.
  if (std::all_of(name.begin(), name.end(), [](char c) { return c == '.'; })) {
    return base::fail(base::os_error_text(EISDIR));
  }
  const fs::path path = folder / name;
  // Written whole beside the old file and renamed over it: a full disk or a
  // killed program never leaves yesterday's export half-written.
  TRY(base::replace_file(path, kTempPattern, {kUtf8Mark, content}));
  return path;
}

}  // namespace backoffice
