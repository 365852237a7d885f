#pragma once
// Bill images: the page draws a bill as a PNG (to share it, say by WhatsApp)
// and the program stores it in "Lumvaro Bills" in the user's Documents folder.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "host/app.h"

namespace printer {

inline constexpr std::string_view kBillFolder = "Lumvaro Bills";

// The file name for the `x-file-name` header value (nullopt when absent): only
// letters, digits, "-", "_" and "." survive, so the name never leaves the
// folder, and it always ends in ".png".
std::string bill_file_name(const std::optional<std::string>& header);

// `save_bill_image`: writes the raw body into the folder under `documents`
// (an error text when the folder could not be named) and answers the path.
// The file is written whole beside the name and renamed over it, so whatever
// stood there, a link included, is replaced and never written through.
base::Result<std::filesystem::path> save_bill_image(const host::Payload& body, const host::Headers& headers,
                                                    const base::Result<std::filesystem::path>& documents);

}  // namespace printer
