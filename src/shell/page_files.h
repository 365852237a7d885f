#pragma once
// The page the program carries inside itself: the files of the page's build,
// stored Brotli-compressed in a table that the build writes (see
// tools/embed_page.cpp), found by a perfect hash of their path, and served
// decompressed with their content type. HTML answers carry the content-security
// policy, which names every script of the build by its SHA-256 hash.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/result.h"
#include "shell/headless.h"

namespace shell {

struct PageEntry {
  std::string_view path;  // "/index.html", "/assets/index-1a2b.js"
  std::string_view content_type;
  std::string_view stored;  // Brotli-compressed bytes
  std::size_t served_size;
  // Hash sources of the inline scripts of an HTML file, blank-separated.
  std::string_view inline_script_hashes;
};

struct PageTable {
  // In slot order: the perfect hash of a path is its entry's index.
  std::span<const PageEntry> entries;
  // One displacement seed per bucket; a path's bucket is its hash with seed 0.
  std::span<const std::uint32_t> seeds;
  // Hash sources of every script file of the build, blank-separated.
  std::string_view script_hashes;
};

// The page built into this program; empty when it was built without one.
const PageTable& embedded_page();

// The entry stored under exactly `path`, or nullptr.
const PageEntry* find_page_entry(const PageTable& table, std::string_view path);

// The served bytes of an entry.
base::Result<std::string> unpack_page_entry(const PageEntry& entry);

// The origin the desktop window serves the page from; the bridge is under it.
inline constexpr std::string_view kPageOrigin = "lumvaro://localhost";

// The content-security policy for an HTML file of the table.
std::string content_security_policy(const PageTable& table, const PageEntry& html);

// A page file as the shell answers it: the root is "/index.html"; HTML files
// carry the content-security policy. nullopt for a path outside the table.
std::optional<StaticFile> serve_page_file(const PageTable& table, std::string_view path);

}  // namespace shell
