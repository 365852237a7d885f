#pragma once
// Errors are values: every fallible operation answers its result or the one
// sentence the cashier (or the calling code) sees.

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <utility>

namespace core {

template <class T>
using Result = std::expected<T, std::string>;
using Status = Result<void>;

inline std::unexpected<std::string> fail(std::string message) {
  return std::unexpected<std::string>(std::move(message));
}

// The sentence for a record looked up by its id that is not there, naming
// what was looked for: not_found("Order", 123) is "Order 123 was not found."
inline std::unexpected<std::string> not_found(std::string_view what, std::int64_t id) {
  return fail(std::string(what) + " " + std::to_string(id) + " was not found.");
}

}  // namespace core

// Unwraps a Result or returns its error from the enclosing function, which must
// itself return a Result of any type. Keeps call sites flat.
#define TRY(...)                                                       \
  ({                                                                   \
    auto&& try_result_ = (__VA_ARGS__);                                \
    if (!try_result_) return ::core::fail(std::move(try_result_).error()); \
    std::move(try_result_).value();                                    \
  })
