#pragma once
// Writing records: keys in declared order, absent values as null, written by
// the one writer.

#include <nlohmann/json.hpp>

#include <optional>

#include "base/json_write.h"

namespace core {

using OrderedJson = nlohmann::ordered_json;

template <class T>
OrderedJson or_null(const std::optional<T>& value) {
  if (!value) return nullptr;
  return *value;
}

}  // namespace core
