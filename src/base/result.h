#pragma once
// Errors are values: every fallible operation answers its result or an error,
// the one sentence the cashier (or the calling code) sees beside the kind of
// failure it is. Code that must tell failures apart (the network service
// choosing its status, a caller turning one failure into a kinder sentence)
// asks the kind, never the sentence.

#include <fmt/format.h>

#include <cstdint>
#include <expected>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>

namespace base {

enum class ErrorKind {
  NotFound,  // the record named does not exist
  Refused,   // the rules of the restaurant refuse it as asked
  Conflict,  // someone else changed or holds it since it was read
  Database,  // the database failed
  Input,     // the request itself is malformed: a missing key, a wrong type
};

// The kind's one name outside the program, in lower case words: the page
// reads it beside the sentence of a refused command.
constexpr std::string_view error_kind_name(ErrorKind kind) {
  switch (kind) {
    case ErrorKind::NotFound: return "not_found";
    case ErrorKind::Refused: return "refused";
    case ErrorKind::Conflict: return "conflict";
    case ErrorKind::Database: return "database";
    case ErrorKind::Input: return "input";
  }
  return "refused";
}

// Beside the kind, a condition outside the program that a caller acts on by
// itself, never by reading the sentence. Most failures name none.
enum class Cause {
  None,
  DiskFull,      // the disk has no room left, whatever was being written
  NewerRelease,  // a newer release of Lumvaro made what was read
  // A network printer's system took the whole print, then the printer reset
  // the connection instead of closing it: as a rule it threw away what it had
  // not read, so it may not have printed it, or only part of it.
  PrinterReset,
  // A network printer's system took part of a print before it stopped: that
  // part may be on paper, the rest never reaches it.
  PrinterTookPart,
};

// The cause's one name outside the program, in lower case words, which the
// page reads beside the kind; empty for none.
constexpr std::string_view cause_name(Cause cause) {
  switch (cause) {
    case Cause::None: return "";
    case Cause::DiskFull: return "disk_full";
    case Cause::NewerRelease: return "newer_release";
    case Cause::PrinterReset: return "printer_reset";
    case Cause::PrinterTookPart: return "printer_took_part";
  }
  return "";
}

struct Error {
  ErrorKind kind = ErrorKind::Refused;
  std::string text;
  Cause cause = Cause::None;
};

template <class T>
using Result = std::expected<T, Error>;
using Status = Result<void>;

inline std::unexpected<Error> fail(ErrorKind kind, std::string text) {
  return std::unexpected<Error>(Error{kind, std::move(text)});
}

// A refusal: what was asked is not allowed or not possible as things stand.
inline std::unexpected<Error> fail(std::string text) { return fail(ErrorKind::Refused, std::move(text)); }
// Passes an error on unchanged.
inline std::unexpected<Error> fail(Error error) { return std::unexpected<Error>(std::move(error)); }

inline std::unexpected<Error> conflict(std::string text) { return fail(ErrorKind::Conflict, std::move(text)); }
inline std::unexpected<Error> database_error(std::string text) { return fail(ErrorKind::Database, std::move(text)); }
inline std::unexpected<Error> input_error(std::string text) { return fail(ErrorKind::Input, std::move(text)); }
inline std::unexpected<Error> not_found(std::string text) { return fail(ErrorKind::NotFound, std::move(text)); }
// A failure of `kind` because of a condition outside the program.
inline std::unexpected<Error> fail(ErrorKind kind, Cause cause, std::string text) {
  return std::unexpected<Error>(Error{kind, std::move(text), cause});
}

// The sentence for a record looked up by its id that is not there, naming
// what was looked for: not_found("Order", 123) is "Order 123 was not found."
inline std::unexpected<Error> not_found(std::string_view what, std::int64_t id) {
  return not_found(std::string(what) + " " + std::to_string(id) + " was not found.");
}

// Test failures and logs print the sentence.
inline std::ostream& operator<<(std::ostream& out, const Error& error) { return out << error.text; }

}  // namespace base

template <>
struct fmt::formatter<base::Error> : fmt::formatter<std::string_view> {
  auto format(const base::Error& error, format_context& ctx) const {
    return fmt::formatter<std::string_view>::format(error.text, ctx);
  }
};

// Unwraps a Result or returns its error, kind and sentence, from the enclosing
// function, which must itself return a Result of any type. Keeps call sites flat.
#define TRY(...)                                                           \
  ({                                                                       \
    auto&& try_result_ = (__VA_ARGS__);                                    \
    if (!try_result_) return ::base::fail(std::move(try_result_).error()); \
    std::move(try_result_).value();                                        \
  })
