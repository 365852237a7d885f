/*
 * Compares page tables with the folders they were built from. The helpers read a folder into a map
 * keyed like the table's paths and compute script hashes with OpenSSL, so the expected values do
 * not come from the code under test. The fixture page is used for lookups, content types,
 * near-miss paths, damaged entries and the exact policy text. The last test repeats the folder
 * comparison on the program's own page and is skipped when that table is empty.
 */
#include "shell/page_files.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/sha.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

namespace shell {
// Built from testdata/page by the same generator as the real page.
const PageTable& fixture_page();
}  // namespace shell

namespace {

namespace fs = std::filesystem;
using shell::PageTable;

// Keys take the form the table uses: a slash, then the path relative to the folder with forward
// slashes, so assets/a.js under the folder becomes "/assets/a.js".
std::map<std::string, std::string> files_under(const fs::path& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    if (!entry.is_regular_file()) continue;
    // Binary mode keeps line endings as they are, since the bytes are later compared and hashed
    // exactly.
    std::ifstream in(entry.path(), std::ios::binary);
    files["/" + entry.path().lexically_relative(dir).generic_string()] =
        std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  return files;
}

// Builds a policy hash source: the SHA-256 digest in Base64, with the prefix and single quotes
// that the policy syntax requires.
std::string hash_source(const std::string& data) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(data.data()), data.size(), digest);
  // The 32 digest bytes become 44 Base64 characters, and EVP_EncodeBlock adds a terminating zero,
  // so 45 bytes must fit. The length it returns leaves out the zero.
  unsigned char base64[64];
  const int length = EVP_EncodeBlock(base64, digest, SHA256_DIGEST_LENGTH);
  return "'sha256-" + std::string(reinterpret_cast<const char*>(base64), length) + "'";
}

// Every file of `dir` comes back from `table` byte for byte, and nothing else
// is in the table.
void expect_serves_folder(const PageTable& table, const fs::path& dir) {
  const auto on_disk = files_under(dir);
  // Equal counts, together with every file on disk being found below, leave no room for an extra
  // entry.
  EXPECT_EQ(table.entries.size(), on_disk.size());
  for (const auto& [path, bytes] : on_disk) {
    SCOPED_TRACE(path);
    const auto* entry = shell::find_page_entry(table, path);
    // A failed assertion leaves this helper only; the test that called it goes on.
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->path, path);
    EXPECT_EQ(entry->served_size, bytes.size());
    const auto file = shell::serve_page_file(table, path);
    ASSERT_TRUE(file);
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing two whole file bodies.
    EXPECT_TRUE(file->body == bytes);
  }
}

TEST(PageFiles, EveryFileIsServedAsBuilt) { expect_serves_folder(shell::fixture_page(), LUMVARO_FIXTURE_PAGE_DIR); }

TEST(PageFiles, FilesAreStoredCompressed) {
  const auto* script = shell::find_page_entry(shell::fixture_page(), "/assets/app-3f2a.js");
  ASSERT_NE(script, nullptr);
  // The search runs over the stored bytes, not the served ones, where a name from the script
  // should not be readable.
  EXPECT_EQ(script->stored.find("getElementById"), std::string_view::npos);
}

TEST(PageFiles, ContentTypeFollowsTheExtension) {
  const std::map<std::string, std::string> cases = {
      {"/index.html", "text/html; charset=utf-8"},         {"/assets/app-3f2a.js", "text/javascript; charset=utf-8"},
      {"/assets/app-9c1d.css", "text/css; charset=utf-8"}, {"/assets/font-400.woff2", "font/woff2"},
      {"/assets/empty.txt", "text/plain; charset=utf-8"},
  };
  for (const auto& [path, type] : cases) {
    const auto file = shell::serve_page_file(shell::fixture_page(), path);
    ASSERT_TRUE(file) << path;
    EXPECT_EQ(file->content_type, type) << path;
  }
}

// The root is mapped to "/index.html" in serve_page_file, before the lookup; find_page_entry
// itself has no such rule.
TEST(PageFiles, RootServesTheEntryDocument) {
  const auto root = shell::serve_page_file(shell::fixture_page(), "/");
  const auto index = shell::serve_page_file(shell::fixture_page(), "/index.html");
  ASSERT_TRUE(root);
  ASSERT_TRUE(index);
  EXPECT_EQ(root->body, index->body);
  EXPECT_EQ(root->extra_headers, index->extra_headers);
}

TEST(PageFiles, PathsOutsideTheTableAreNotFound) {
  // Each of these still hashes to some slot of the table, so it is the comparison with the stored
  // path that refuses it. The last case gives its length, 12, to keep the zero byte after the 11
  // characters of "/index.html"; without it the string would end there and be a valid path.
  const std::string cases[] = {
      "",
      "index.html",
      "/index.htm",
      "/index.html/",
      "/Index.html",
      "/INDEX.HTML",
      "/index.html ",
      " /index.html",
      "//index.html",
      "/./index.html",
      "/assets/../index.html",
      "/assets//app-3f2a.js",
      "/assets/app-3f2a.j",
      "/assets/app-3f2a.jsx",
      "/assets/app-3f2a.js?v=1",
      "/assets",
      "/assets/",
      "/assets/app-3f2b.js",
      "/nope.js",
      std::string("/index.html\0", 12),
  };
  for (const auto& path : cases) {
    SCOPED_TRACE(path);
    EXPECT_EQ(shell::find_page_entry(shell::fixture_page(), path), nullptr);
    EXPECT_FALSE(shell::serve_page_file(shell::fixture_page(), path));
  }
}

TEST(PageFiles, AnEmptyTableFindsNothing) {
  // Both spans are empty here, and the lookup must return before it takes a hash modulo their
  // size, which would divide by zero.
  const PageTable empty{};
  EXPECT_EQ(shell::find_page_entry(empty, "/index.html"), nullptr);
  EXPECT_FALSE(shell::serve_page_file(empty, "/"));
}

TEST(PageFiles, DamagedStoredBytesAreRefused) {
  const shell::PageEntry damaged{"/x.js", "text/javascript", std::string_view("\xff\x00\x13\x37", 4), 10, ""};
  EXPECT_FALSE(shell::unpack_page_entry(damaged));
  // Sound bytes whose size disagrees with the table are refused too.
  const auto* real = shell::find_page_entry(shell::fixture_page(), "/assets/lazy-77e0.js");
  ASSERT_NE(real, nullptr);
  // The copy still views the table's own compressed bytes; only the size changes.
  shell::PageEntry wrong_size = *real;
  // With one byte too many in the output buffer the decoder succeeds but reports the smaller true
  // size, so this reaches the size comparison and not the decoder's failure.
  wrong_size.served_size = real->served_size + 1;
  EXPECT_FALSE(shell::unpack_page_entry(wrong_size));
}

TEST(ContentSecurityPolicy, HtmlCarriesThePolicyWithTheScriptHashes) {
  const auto files = files_under(LUMVARO_FIXTURE_PAGE_DIR);
  // The order matters, because the whole policy is compared as one text: the hashes of the script
  // files come first, then those of the inline scripts of this HTML file. The inline text must
  // match the fixture to the byte, as its hash does not survive even a changed space.
  const std::string scripts = hash_source(files.at("/assets/app-3f2a.js")) + " " +
                              hash_source(files.at("/assets/lazy-77e0.js")) + " " +
                              hash_source("window.fixtureStart = Date.now();");
  const std::string expected =
      "default-src 'self'; script-src 'self' " + scripts +
      "; style-src 'self' 'unsafe-inline'; img-src 'self' data: blob:; font-src 'self' data:; "
      "connect-src 'self' lumvaro://localhost https: http://localhost:8788; object-src 'none'; base-uri 'none'; "
      "form-action 'none'; frame-src 'none'; frame-ancestors 'none'";
  const auto index = shell::serve_page_file(shell::fixture_page(), "/index.html");
  ASSERT_TRUE(index);
  ASSERT_EQ(index->extra_headers.count("Content-Security-Policy"), 1u);
  EXPECT_EQ(index->extra_headers.at("Content-Security-Policy"), expected);

  const auto style = shell::serve_page_file(shell::fixture_page(), "/assets/app-9c1d.css");
  ASSERT_TRUE(style);
  // A policy is added for content types that start with "text/html", so a style sheet has no extra
  // header.
  EXPECT_TRUE(style->extra_headers.empty());
}

// The program's own page, as the page's build left it in web/dist.
TEST(EmbeddedPage, ServesThePageBuild) {
  const PageTable& page = shell::embedded_page();
  if (page.entries.empty()) GTEST_SKIP() << "the page is not built (web/dist), so the program carries none";
  expect_serves_folder(page, LUMVARO_PAGE_DIR);

  const auto index = shell::serve_page_file(page, "/index.html");
  ASSERT_TRUE(index);
  const std::string policy = index->extra_headers.at("Content-Security-Policy");
  for (const auto& [path, bytes] : files_under(LUMVARO_PAGE_DIR)) {
    // Script files in any subfolder count, since the folder is read recursively and the policy has
    // to name each of them.
    if (path.ends_with(".js")) {
      EXPECT_NE(policy.find(hash_source(bytes)), std::string::npos) << path;
    }
  }
}

}  // namespace
