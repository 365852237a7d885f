#include "shell/page_files.h"

#include <brotli/decode.h>
#include <fmt/format.h>

#include "shell/page_hash.h"

namespace shell {

const PageEntry* find_page_entry(const PageTable& table, std::string_view path) {
  if (table.entries.empty() || table.seeds.empty()) return nullptr;
  const std::uint32_t seed = table.seeds[page_path_hash(path, 0) % table.seeds.size()];
  const PageEntry& entry = table.entries[page_path_hash(path, seed) % table.entries.size()];
  // The hash places every stored path; any other path lands somewhere too.
  return entry.path == path ? &entry : nullptr;
}

base::Result<std::string> unpack_page_entry(const PageEntry& entry) {
  std::string out(entry.served_size, '\0');
  std::size_t size = out.size();
  const auto result =
      BrotliDecoderDecompress(entry.stored.size(), reinterpret_cast<const std::uint8_t*>(entry.stored.data()), &size,
                              reinterpret_cast<std::uint8_t*>(out.data()));
  if (result != BROTLI_DECODER_RESULT_SUCCESS || size != entry.served_size) {
    return base::fail(fmt::format("the embedded file {} is damaged", entry.path));
  }
  return out;
}

std::string content_security_policy(const PageTable& table, const PageEntry& html) {
  std::string scripts = "'self'";
  for (std::string_view hashes : {table.script_hashes, html.inline_script_hashes}) {
    if (!hashes.empty()) scripts += fmt::format(" {}", hashes);
  }
  // connect-src: the page itself (in headless mode that is the bridge), the
  // window's bridge origin, the vendor's online service over HTTPS and the
  // local port the page's tools use.
  return fmt::format(
      "default-src 'self'; script-src {}; style-src 'self' 'unsafe-inline'; img-src 'self' data: blob:; "
      "font-src 'self' data:; connect-src 'self' {} https: http://localhost:8788; object-src 'none'; "
      "base-uri 'none'; form-action 'none'; frame-src 'none'; frame-ancestors 'none'",
      scripts, kPageOrigin);
}

std::optional<StaticFile> serve_page_file(const PageTable& table, std::string_view path) {
  const PageEntry* entry = find_page_entry(table, path == "/" ? "/index.html" : path);
  if (!entry) return std::nullopt;
  auto body = unpack_page_entry(*entry);
  // The table is part of the program; a damaged entry is a broken build.
  if (!body) return std::nullopt;
  StaticFile file;
  file.content_type = std::string(entry->content_type);
  file.body = std::move(*body);
  if (entry->content_type.starts_with("text/html")) {
    file.extra_headers.emplace("Content-Security-Policy", content_security_policy(table, *entry));
  }
  return file;
}

}  // namespace shell
