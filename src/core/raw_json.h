#pragma once
// A JSON text written by a record writer, answered as it stands. Domain code
// returns it without knowing how answers travel to the page.

#include <string>

namespace core {

struct RawJson {
  std::string text;
};

}  // namespace core
