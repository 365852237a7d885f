#pragma once
// The one JSON writer: compact, reals with a fraction ("5.0"), non-finite
// reals as null, and text that is not UTF-8 written with U+FFFD instead of
// failing the whole answer. Every answer, event and stored record is written
// here, so the page and the phones read one form.

#include <nlohmann/json.hpp>

#include <string>

namespace base {

template <class Json>
requires nlohmann::detail::is_basic_json<Json>::value std::string write_json(const Json& value) {
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace base
