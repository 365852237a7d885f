#pragma once
// SQL put together from literal pieces at compile time. A fragment shared by
// many statements is written once, and each statement that uses it stays one
// named constant that reads as a single text. And names and texts quoted
// for the statements the program makes from its own lists at run time.

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace core {

// A statement's text joined at compile time; it reads as a std::string_view.
template <std::size_t Size>
struct SqlText {
  std::array<char, Size + 1> chars{};
  constexpr operator std::string_view() const { return {chars.data(), Size}; }
};

namespace detail {
// A piece of a joined text: a literal, or a text joined before.
template <class Piece>
struct SqlPiece;
template <std::size_t N>
struct SqlPiece<char[N]> {
  static constexpr std::size_t size = N - 1;
  static constexpr std::string_view view(const char (&piece)[N]) { return {piece, N - 1}; }
};
template <std::size_t N>
struct SqlPiece<SqlText<N>> {
  static constexpr std::size_t size = N;
  static constexpr std::string_view view(const SqlText<N>& piece) { return piece; }
};
}  // namespace detail

// The pieces one after another, without separators.
template <class... Pieces>
consteval SqlText<(detail::SqlPiece<Pieces>::size + ...)> sql_join(const Pieces&... pieces) {
  SqlText<(detail::SqlPiece<Pieces>::size + ...)> text;
  std::size_t at = 0;
  for (const std::string_view piece : {detail::SqlPiece<Pieces>::view(pieces)...}) {
    for (const char c : piece) text.chars[at++] = c;
  }
  return text;
}

// A table, column or trigger name as SQL text, in double quotes: for the
// statements made from the program's own lists of tables and rules.
inline std::string sql_name(std::string_view name) {
  std::string out = "\"";
  for (char c : name) out += c == '"' ? std::string("\"\"") : std::string(1, c);
  return out + "\"";
}

// A text as an SQL literal, in single quotes: for the texts a statement must
// hold written out, as a trigger's words and sentences.
inline std::string sql_string(std::string_view text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("''") : std::string(1, c);
  return out + "'";
}

}  // namespace core
