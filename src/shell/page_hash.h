#pragma once
// The path hash of the embedded page table. The build-time generator and the
// lookup must agree on it bit for bit, so both include this one definition.

#include <cstdint>
#include <string_view>

namespace shell {

constexpr std::uint32_t page_path_hash(std::string_view path, std::uint32_t seed) {
  std::uint32_t h = 2166136261u ^ (seed * 0x9E3779B9u);
  for (const char c : path) {
    h ^= static_cast<unsigned char>(c);
    h *= 16777619u;
  }
  // FNV alone spreads short, similar paths poorly over a small table.
  h ^= h >> 16;
  h *= 0x85EBCA6Bu;
  h ^= h >> 13;
  h *= 0xC2B2AE35u;
  h ^= h >> 16;
  return h;
}

}  // namespace shell
