#pragma once
// Small text helpers both command bridges (headless HTTP and the window's
// scheme) need for paths and headers.

#include <optional>
#include <string>
#include <string_view>

namespace shell {

// %XX sequences decoded; nothing when a sequence is cut short or not hex.
std::optional<std::string> percent_decode(std::string_view text);
// ASCII letters lower-cased (header names and media types).
std::string ascii_lower(std::string_view text);

}  // namespace shell
