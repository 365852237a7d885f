// Build step: writes the C++ source of an embedded page table (see
// shell/page_files.h) from a folder of built page files.
//
//   lumvaro_embed_page --out FILE.cpp --function NAME [--dir FOLDER]
//
// Without --dir the table is empty. Every file of the folder is stored
// Brotli-compressed under its path from the folder ("/assets/x.js"), with the
// content type its extension names; scripts are hashed for the policy.

#include <brotli/encode.h>
#include <fmt/format.h>
#include <openssl/evp.h>
#include <openssl/sha.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/text.h"
#include "shell/page_hash.h"

namespace fs = std::filesystem;

namespace {

struct File {
  std::string path;
  std::string content_type;
  std::string served;
  std::string stored;
  std::string inline_script_hashes;
};

std::string content_type_for(const fs::path& file) {
  static const std::map<std::string, std::string> kTypes = {
      {".html", "text/html; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".json", "application/json"},
      {".webmanifest", "application/manifest+json"},
      {".svg", "image/svg+xml"},
      {".png", "image/png"},
      {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},
      {".webp", "image/webp"},
      {".ico", "image/x-icon"},
      {".woff2", "font/woff2"},
      {".woff", "font/woff"},
      {".ttf", "font/ttf"},
      {".txt", "text/plain; charset=utf-8"},
      {".wasm", "application/wasm"},
  };
  const auto it = kTypes.find(base::ascii_lower(file.extension().string()));
  return it == kTypes.end() ? "application/octet-stream" : it->second;
}

bool is_script(const File& file) { return file.content_type.starts_with("text/javascript"); }
bool is_html(const File& file) { return file.content_type.starts_with("text/html"); }

std::optional<std::string> read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return data;
}

std::string hash_source(std::string_view data) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(data.data()), data.size(), digest);
  unsigned char base64[4 * ((SHA256_DIGEST_LENGTH + 2) / 3) + 1];
  const int length = EVP_EncodeBlock(base64, digest, SHA256_DIGEST_LENGTH);
  return fmt::format("'sha256-{}'", std::string_view(reinterpret_cast<const char*>(base64), length));
}

// Hash sources of the script elements of an HTML file that have no src
// attribute; their text is what the browser hashes.
std::string inline_script_hashes(const std::string& html) {
  const std::string text = base::ascii_lower(html);
  std::vector<std::string> hashes;
  std::size_t at = 0;
  while ((at = text.find("<script", at)) != std::string::npos) {
    const std::size_t tag_end = text.find('>', at);
    if (tag_end == std::string::npos) break;
    const std::size_t close = text.find("</script", tag_end);
    if (close == std::string::npos) break;
    const std::string_view tag(text.data() + at, tag_end - at);
    const bool has_src = tag.find(" src=") != std::string_view::npos || tag.find("\tsrc=") != std::string_view::npos ||
                         tag.find("\nsrc=") != std::string_view::npos;
    if (!has_src) hashes.push_back(hash_source(std::string_view(html).substr(tag_end + 1, close - tag_end - 1)));
    at = close;
  }
  std::string joined;
  for (const auto& hash : hashes) joined += (joined.empty() ? "" : " ") + hash;
  return joined;
}

std::optional<std::string> compress(const std::string& data, BrotliEncoderMode mode) {
  std::string out(BrotliEncoderMaxCompressedSize(data.size()) + 64, '\0');
  std::size_t size = out.size();
  if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, mode, data.size(),
                             reinterpret_cast<const std::uint8_t*>(data.data()), &size,
                             reinterpret_cast<std::uint8_t*>(out.data()))) {
    return std::nullopt;
  }
  out.resize(size);
  return out;
}

// Hash and displace: buckets by the seed-0 hash, largest first, each given the
// first seed that sends all its paths to free, distinct slots.
std::optional<std::pair<std::vector<std::uint32_t>, std::vector<std::size_t>>> perfect_hash(
    const std::vector<File>& files) {
  const std::size_t n = files.size();
  std::vector<std::uint32_t> seeds(n, 0);
  std::vector<std::size_t> slot_of(n, 0);
  if (n == 0) return std::pair{seeds, slot_of};
  std::vector<std::vector<std::size_t>> buckets(n);
  for (std::size_t i = 0; i < n; ++i) buckets[shell::page_path_hash(files[i].path, 0) % n].push_back(i);
  std::vector<std::size_t> order(n);
  for (std::size_t b = 0; b < n; ++b) order[b] = b;
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return buckets[a].size() > buckets[b].size(); });
  std::vector<bool> taken(n, false);
  for (const std::size_t b : order) {
    if (buckets[b].empty()) break;
    bool placed = false;
    for (std::uint32_t seed = 1; seed < 10'000'000 && !placed; ++seed) {
      std::vector<std::size_t> slots;
      for (const std::size_t i : buckets[b]) {
        const std::size_t slot = shell::page_path_hash(files[i].path, seed) % n;
        if (taken[slot] || std::find(slots.begin(), slots.end(), slot) != slots.end()) break;
        slots.push_back(slot);
      }
      if (slots.size() != buckets[b].size()) continue;
      for (std::size_t k = 0; k < slots.size(); ++k) {
        taken[slots[k]] = true;
        slot_of[buckets[b][k]] = slots[k];
      }
      seeds[b] = seed;
      placed = true;
    }
    if (!placed) return std::nullopt;
  }
  return std::pair{seeds, slot_of};
}

std::string cpp_string(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u < 0x20 || u >= 0x7f) {
      out += fmt::format("\\{:03o}", u);
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// Octal escapes have a fixed width, so the bytes need no care about what
// follows them; lines are cut for the compiler's and the reader's sake.
void write_bytes(std::FILE* out, std::string_view name, const std::string& data) {
  fmt::print(out, "alignas(16) constexpr char {}[] =\n", name);
  constexpr std::size_t kPerLine = 40;
  for (std::size_t i = 0; i < data.size(); i += kPerLine) {
    std::string line = "    \"";
    for (std::size_t k = i; k < std::min(data.size(), i + kPerLine); ++k) {
      line += fmt::format("\\{:03o}", static_cast<unsigned char>(data[k]));
    }
    fmt::print(out, "{}\"\n", line);
  }
  if (data.empty()) fmt::print(out, "    \"\"\n");
  fmt::print(out, "    ;\n");
}

int fail(const std::string& message) {
  fmt::print(stderr, "embed_page: {}\n", message);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::optional<fs::path> dir;
  std::optional<fs::path> out_path;
  std::string function;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string_view flag = argv[i];
    if (flag == "--dir") {
      dir = argv[i + 1];
    } else if (flag == "--out") {
      out_path = argv[i + 1];
    } else if (flag == "--function") {
      function = argv[i + 1];
    } else {
      return fail(fmt::format("unknown option {}", flag));
    }
  }
  if (argc % 2 == 0 || !out_path || function.empty()) {
    return fail("usage: lumvaro_embed_page --out FILE.cpp --function NAME [--dir FOLDER]");
  }

  std::vector<File> files;
  if (dir) {
    std::error_code ec;
    std::vector<fs::path> found;
    for (fs::recursive_directory_iterator it(*dir, ec), end; !ec && it != end; it.increment(ec)) {
      if (it->is_regular_file()) found.push_back(it->path());
    }
    if (ec) return fail(fmt::format("cannot list {}: {}", dir->string(), ec.message()));
    std::sort(found.begin(), found.end());
    for (const auto& path : found) {
      File file;
      file.path = "/" + path.lexically_relative(*dir).generic_string();
      file.content_type = content_type_for(path);
      auto data = read_file(path);
      if (!data) return fail(fmt::format("cannot read {}", path.string()));
      file.served = std::move(*data);
      const auto mode = file.content_type.starts_with("font/")   ? BROTLI_MODE_FONT
                        : file.content_type.starts_with("text/") ? BROTLI_MODE_TEXT
                                                                 : BROTLI_MODE_GENERIC;
      auto stored = compress(file.served, mode);
      if (!stored) return fail(fmt::format("cannot compress {}", path.string()));
      file.stored = std::move(*stored);
      if (is_html(file)) file.inline_script_hashes = inline_script_hashes(file.served);
      files.push_back(std::move(file));
    }
  }

  std::string script_hashes;
  for (const auto& file : files) {
    if (is_script(file)) script_hashes += (script_hashes.empty() ? "" : " ") + hash_source(file.served);
  }

  auto hash = perfect_hash(files);
  if (!hash) return fail("no perfect hash found for the page's paths");
  const auto& [seeds, slot_of] = *hash;
  std::vector<std::size_t> in_slot(files.size());
  for (std::size_t i = 0; i < files.size(); ++i) in_slot[slot_of[i]] = i;

  const fs::path temp = out_path->string() + ".tmp";
  std::FILE* out = std::fopen(temp.c_str(), "wb");
  if (!out) return fail(fmt::format("cannot write {}", temp.string()));
  fmt::print(out, "// Written by lumvaro_embed_page from {}; do not edit.\n", dir ? dir->string() : "nothing");
  fmt::print(out, "#include \"shell/page_files.h\"\n\nnamespace shell {{\nnamespace {{\n\n");
  for (std::size_t i = 0; i < files.size(); ++i) write_bytes(out, fmt::format("kFile{}", i), files[i].stored);
  if (!files.empty()) {
    fmt::print(out, "\nconstexpr PageEntry kEntries[] = {{\n");
    for (const std::size_t i : in_slot) {
      const auto& f = files[i];
      fmt::print(out, "    {{{}, {}, {{kFile{}, {}}}, {}, {}}},\n", cpp_string(f.path), cpp_string(f.content_type), i,
                 f.stored.size(), f.served.size(), cpp_string(f.inline_script_hashes));
    }
    fmt::print(out, "}};\n\nconstexpr std::uint32_t kSeeds[] = {{");
    for (std::size_t b = 0; b < seeds.size(); ++b) fmt::print(out, "{}{},", b % 12 ? " " : "\n    ", seeds[b]);
    fmt::print(out, "\n}};\n");
  }
  fmt::print(out, "\n}}  // namespace\n\nconst PageTable& {}() {{\n", function);
  if (files.empty()) {
    fmt::print(out, "  static const PageTable table{{}};\n");
  } else {
    fmt::print(out, "  static const PageTable table{{kEntries, kSeeds, {}}};\n", cpp_string(script_hashes));
  }
  fmt::print(out, "  return table;\n}}\n\n}}  // namespace shell\n");
  const bool written = std::fflush(out) == 0 && !std::ferror(out);
  std::fclose(out);
  if (!written) return fail(fmt::format("cannot write {}", temp.string()));
  std::error_code ec;
  fs::rename(temp, *out_path, ec);
  if (ec) return fail(fmt::format("cannot write {}: {}", out_path->string(), ec.message()));
  return 0;
}
