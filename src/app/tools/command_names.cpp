// Writes the names of the program's commands, sorted, as one JSON array,
// so that the page's tests can check its command wrappers against the program.
// Usage: lumvaro_command_names <output.json>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/services.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <output.json>\n", argv[0]);
    return 2;
  }
  std::vector<std::string> names;
  const app::Services services;
  for (const auto name : services.dispatcher.names()) names.emplace_back(name);
  std::sort(names.begin(), names.end());

  // Written beside the target and renamed over it, so that a reader never
  // sees half a file.
  const std::filesystem::path out = argv[1];
  const std::filesystem::path partial = out.string() + ".partial";
  {
    std::ofstream file(partial, std::ios::binary | std::ios::trunc);
    file << nlohmann::json(names).dump(2) << '\n';
    if (!file.flush()) {
      std::fprintf(stderr, "cannot write %s\n", partial.c_str());
      return 1;
    }
  }
  std::error_code error;
  std::filesystem::rename(partial, out, error);
  if (error) {
    std::fprintf(stderr, "cannot write %s: %s\n", out.c_str(), error.message().c_str());
    return 1;
  }
  return 0;
}
