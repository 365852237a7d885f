// The page built into the program is what headless mode serves, byte for
// byte, with the content-security policy on the entry document.

#include <gtest/gtest.h>

#include "headless_app.h"
#include "shell/page_files.h"
#include "temp_dir.h"

namespace {

using testing_support::HeadlessProcess;
using testing_support::TempDir;

// The expected bytes come from the page table linked into this test, while the answers come from a
// separate process, so both binaries must be built from the same page.
TEST(HeadlessPage, ServesThePageBuiltIntoTheProgram) {
  const shell::PageTable& page = shell::embedded_page();
  if (page.entries.empty()) GTEST_SKIP() << "the page is not built (web/dist), so the program carries none";

  // Declared before the program, so both folders are removed only after the process object using
  // them is destroyed.
  TempDir data;
  TempDir home;
  HeadlessProcess program;
  auto started = program.start(HeadlessProcess::binary_from_env(), data.path(), {{"HOME", home.path().string()}});
  ASSERT_TRUE(started) << started.error();

  testing_support::HttpConnection connection(program.port());
  for (const auto& entry : page.entries) {
    SCOPED_TRACE(std::string(entry.path));
    const auto expected = shell::serve_page_file(page, entry.path);
    ASSERT_TRUE(expected);
    const auto response = connection.request("GET", entry.path);
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.header("content-type"), entry.content_type);
    EXPECT_EQ(response.body.size(), entry.served_size);
    // Compared inside EXPECT_TRUE because EXPECT_EQ would print both whole bodies on a mismatch.
    EXPECT_TRUE(response.body == expected->body);
  }

  const auto root = connection.request("GET", "/");
  EXPECT_EQ(root.status, 200);
  const std::string policy = root.header("content-security-policy");
  // Only the start of the policy is pinned: a script hash must be present, but its value may
  // change with the page.
  EXPECT_TRUE(policy.starts_with("default-src 'self'; script-src 'self' 'sha256-")) << policy;
  // An unknown path must give 404, not fall back to the entry document.
  EXPECT_EQ(connection.request("GET", "/assets/not-there.js").status, 404);
  EXPECT_EQ(program.terminate(), 0);
}

}  // namespace
