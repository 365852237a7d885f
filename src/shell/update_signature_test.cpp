#include "shell/update_signature.h"

#include <gtest/gtest.h>

#include <fstream>

#include "minisign_tool.h"
#include "temp_dir.h"

namespace shell {
namespace {

using testing_support::base64;
using testing_support::MinisignPair;

class UpdateSignature : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(testing_support::minisign_generate(dir.path(), "vendor", vendor))
        << "the minisign tool is missing: run scripts/install-deps";
    ASSERT_TRUE(testing_support::minisign_generate(dir.path(), "other", other));
    file = dir / "lumvaro-1.3.7";
    std::ofstream(file, std::ios::binary) << "#!/bin/sh\necho new build\n";
    auto parsed = parse_minisign_key(vendor.public_base64());
    ASSERT_TRUE(parsed) << parsed.error();
    key = *parsed;
  }

  void flip_file_byte() {
    std::fstream f(file, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(3);
    f.put('X');
  }

  testing_support::TempDir dir;
  MinisignPair vendor, other;
  std::filesystem::path file;
  MinisignKey key;
};

constexpr const char* kComment = "lumvaro 1.3.7";

// Our releases are signed prehashed, so that no file is held whole in memory
// to check it; the legacy form is refused.
TEST_F(UpdateSignature, AcceptsThePrehashedFormOnly) {
  const auto sig = testing_support::minisign_sign(vendor, file, kComment);
  ASSERT_FALSE(sig.empty());
  EXPECT_EQ(sig.substr(sig.find('\n') + 1, 2), "RU");  // "ED" in Base64
  auto as_text = verify_minisign(file, sig, key, kComment);
  EXPECT_TRUE(as_text) << (as_text ? "" : as_text.error().text);
  auto as_base64 = verify_minisign(file, base64(sig), key, kComment);
  EXPECT_TRUE(as_base64) << (as_base64 ? "" : as_base64.error().text);

  const auto legacy = testing_support::minisign_sign(vendor, file, kComment, true);
  ASSERT_EQ(legacy.substr(legacy.find('\n') + 1, 2), "RW");  // "Ed"
  const auto verdict = verify_minisign(file, legacy, key, kComment);
  ASSERT_FALSE(verdict);
  EXPECT_EQ(verdict.error().text, kBadSignature);
}

TEST_F(UpdateSignature, RefusesAChangedFile) {
  const auto sig = testing_support::minisign_sign(vendor, file, kComment);
  flip_file_byte();
  const auto verdict = verify_minisign(file, sig, key, kComment);
  ASSERT_FALSE(verdict);
  EXPECT_EQ(verdict.error().text, kBadSignature);
}

// The signed trusted comment names the version; a file signed for any other
// text is not the offered version, however valid its signature.
TEST_F(UpdateSignature, TheTrustedCommentMustNameTheOfferedVersion) {
  for (const char* signed_as :
       {"lumvaro 1.3.6", "lumvaro 1.3.70", "lumvaro 1.3.7 ", "Lumvaro 1.3.7", "lumvaro test build"}) {
    const auto sig = testing_support::minisign_sign(vendor, file, signed_as);
    ASSERT_FALSE(sig.empty());
    const auto verdict = verify_minisign(file, sig, key, kComment);
    ASSERT_FALSE(verdict) << signed_as;
    EXPECT_EQ(verdict.error().text, kOtherVersion) << signed_as;
  }
}

// One changed byte in the file's signature, or in the trusted comment, or in
// its global signature, must each be refused.
TEST_F(UpdateSignature, RefusesAChangedSignatureOrTrustedComment) {
  const auto sig = testing_support::minisign_sign(vendor, file, kComment);
  const auto line_start = [&](int n) {
    std::size_t at = 0;
    for (int i = 0; i < n; ++i) at = sig.find('\n', at) + 1;
    return at;
  };
  struct Case {
    const char* what;
    std::size_t at;
  };
  const Case cases[] = {
      {"signature line", line_start(1) + 20},
      {"trusted comment", line_start(2) + std::string("trusted comment: ").size() + 2},
      {"global signature", line_start(3) + 10},
  };
  for (const auto& c : cases) {
    auto changed = sig;
    changed[c.at] = changed[c.at] == 'A' ? 'B' : 'A';
    EXPECT_FALSE(verify_minisign(file, changed, key, kComment)) << c.what;
    EXPECT_FALSE(verify_minisign(file, base64(changed), key, kComment)) << c.what;
  }
}

TEST_F(UpdateSignature, RefusesAnotherKey) {
  const auto by_other = testing_support::minisign_sign(other, file, kComment);
  EXPECT_FALSE(verify_minisign(file, by_other, key, kComment));
  // The same key id cannot smuggle another key's signature through either.
  auto other_key = parse_minisign_key(other.public_base64());
  ASSERT_TRUE(other_key);
  other_key->key_id = key.key_id;
  EXPECT_FALSE(verify_minisign(file, testing_support::minisign_sign(vendor, file, kComment), *other_key, kComment));
}

TEST(UpdateKey, RefusesTextsThatAreNotAKey) {
  for (const char* text : {"", "not base64!", "dW50cnVzdGVkIGNvbW1lbnQ6IHgKYWJj", "untrusted comment: x\nRWQ=\n"}) {
    EXPECT_FALSE(parse_minisign_key(text)) << text;
  }
}

}  // namespace
}  // namespace shell
