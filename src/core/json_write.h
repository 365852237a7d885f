#pragma once
// Writing records: keys in declared order, compact, reals with a fraction
// ("5.0"), non-finite reals and absent values as null, and text that is not
// UTF-8 written with U+FFFD instead of failing the whole answer.

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace core {

using OrderedJson = nlohmann::ordered_json;

template <class T>
OrderedJson or_null(const std::optional<T>& value) {
  if (!value) return nullptr;
  return *value;
}

inline std::string write_json(const OrderedJson& value) {
  return value.dump(-1, ' ', false, OrderedJson::error_handler_t::replace);
}

}  // namespace core
