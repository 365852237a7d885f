#pragma once
// SQL put together from literal pieces at compile time. A fragment shared by
// many statements is written once, and each statement that uses it stays one
// named constant that reads as a single text.

#include <array>
#include <cstddef>
#include <string_view>

namespace core {

// A statement's text joined at compile time; it reads as a std::string_view.
template <std::size_t Size>
struct SqlText {
  std::array<char, Size + 1> chars{};
  constexpr operator std::string_view() const { return {chars.data(), Size}; }
};

// The pieces one after another, without separators.
template <std::size_t... N>
consteval SqlText<((N - 1) + ...)> sql_join(const char (&... pieces)[N]) {
  SqlText<((N - 1) + ...)> text;
  std::size_t at = 0;
  for (const std::string_view piece : {std::string_view(pieces, N - 1)...}) {
    for (const char c : piece) text.chars[at++] = c;
  }
  return text;
}

}  // namespace core
