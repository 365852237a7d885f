#pragma once
// The files the phone pages need, built into the program: nothing is read from
// disk while the service runs.

#include <string_view>

namespace lan::embedded {

// The bytes of one built-in file by its name ("captain.html", "kitchen.html",
// "400.woff2", ..., "devanagari-700.woff2", "icon-180.png", "icon-512.png");
// empty for an unknown name.
std::string_view file(std::string_view name);

}  // namespace lan::embedded
