#pragma once
// Reading a plugin operation's arguments, with the refusal the page's plugin
// calls expect when one is missing or of the wrong kind.

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <string>
#include <string_view>
#include <variant>

#include "host/app.h"

namespace shell {

// The argument named `key`, or null when the payload has no such key.
inline const nlohmann::json* plugin_argument(const host::Invocation& invocation, std::string_view key) {
  const auto* args = std::get_if<nlohmann::json>(&invocation.payload);
  if (!args || !args->is_object()) return nullptr;
  const auto it = args->find(key);
  return it == args->end() ? nullptr : &*it;
}

inline base::Error bad_plugin_argument(const host::Invocation& invocation, std::string_view key,
                                       std::string_view wanted) {
  return {base::ErrorKind::Input,
          fmt::format("invalid args `{}` for command `{}`: expected {}", key, invocation.command, wanted)};
}

}  // namespace shell
