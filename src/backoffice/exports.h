#pragma once
// Export files: the page builds every export (menu CSV, accounting vouchers,
// GST registers, report tables) as text and hands it here to be written into
// "Lumvaro Exports" in the user's Documents folder. Nothing here knows the
// formats; it only makes the name safe, marks the text as UTF-8 for
// spreadsheet programs and writes the file.

#include <filesystem>
#include <string>
#include <string_view>

#include "base/result.h"

namespace backoffice {

inline constexpr const char* kExportFolder = "Lumvaro Exports";

// The name with every character that is not a letter or digit of any script,
// a blank, "-", "_" or "." replaced by "_", one for one: "/" and "\" can never
// lead out of the folder.
std::string export_file_name(std::string_view name);

// Writes the byte-order mark and `content` to the cleaned `file_name` in the
// exports folder under `documents` (the resolver's answer, passed through),
// and answers the file's full path. The text goes to a temporary file in the
// same folder that replaces the old file only once it is complete on disk: a
// full disk or a killed program never leaves yesterday's export half-written.
base::Result<std::filesystem::path> save_export(const base::Result<std::filesystem::path>& documents,
                                                std::string_view file_name, std::string_view content);

}  // namespace backoffice
