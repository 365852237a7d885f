/*
 * Checks the naming rules through a table of headers, and the save against real files in a
 * temporary home. The save tests start from a Documents path that does not exist yet, then compare
 * the returned path, the bytes on disk or the error text. The failure cases also pin the order of
 * the checks in the save.
 */
#include "printer/bill_image.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "base/os_error.h"
#include "temp_dir.h"

namespace printer {
namespace {

TEST(BillFileName, KeepsTheNameInsideTheFolderAndEndsItInPng) {
  // The "nul" row gives its length of 4 so that the zero byte stays in the string. Without the
  // length the string would end at "nul" and the result would be "nul.png".
  struct Case {
    std::optional<std::string> header;
    const char* want;
  } cases[] = {
      {std::nullopt, "Bill.png"},
      {"Hotel_Sahyadri-Bill-42.png", "Hotel_Sahyadri-Bill-42.png"},
      {"a b#/\\", "a_b___.png"},
      {"..", "...png"},
      {"../../.bashrc", ".._.._.bashrc.png"},
      {"X.PNG", "X.PNG.png"},
      {"", ".png"},
      {".png", ".png"},
      {"tab\there", "tab_here.png"},
      {"Caf\xC3\xA9.png", "Bill.png"},  // a byte outside visible ASCII: the whole name falls back
      {"bell\x7F", "Bill.png"},
      {std::string("nul\0", 4), "Bill.png"},
  };
  for (const auto& c : cases) EXPECT_EQ(bill_file_name(c.header), c.want) << c.header.value_or("<absent>");
}

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class SaveBillImage : public ::testing::Test {
 protected:
  // Must stay declared before `documents`, whose initial value is built from it.
  testing_support::TempDir home;
  std::filesystem::path documents = home / "Documents";
};

TEST_F(SaveBillImage, WritesTheBodyAndReplacesAnEarlierFileOfTheSameName) {
  const host::Headers headers = {{"x-file-name", "Sahyadri-Bill-7.png"}};
  auto first = save_bill_image(host::Bytes{0x89, 'P', 'N', 'G', 1, 2, 3}, headers, documents);
  ASSERT_TRUE(first) << first.error();
  EXPECT_EQ(*first, documents / "Lumvaro Bills" / "Sahyadri-Bill-7.png");
  EXPECT_EQ(read_file(*first), "\x89PNG\x01\x02\x03");

  // One byte replaces seven, so any remainder of the longer first file would show in the
  // comparison.
  auto second = save_bill_image(host::Bytes{'x'}, headers, documents);
  ASSERT_TRUE(second);
  EXPECT_EQ(*second, *first);
  EXPECT_EQ(read_file(*second), "x");

  auto empty = save_bill_image(host::Bytes{}, {}, documents);
  ASSERT_TRUE(empty);
  EXPECT_EQ(*empty, documents / "Lumvaro Bills" / "Bill.png");
  EXPECT_TRUE(std::filesystem::exists(*empty));
  EXPECT_EQ(std::filesystem::file_size(*empty), 0u);
}

// A link planted at the bill's name is replaced; the file it points to is untouched.
TEST_F(SaveBillImage, ReplacesALinkAtItsNameInsteadOfWritingThroughIt) {
  const auto folder = documents / "Lumvaro Bills";
  std::filesystem::create_directories(folder);
  std::ofstream(home / "owner-notes.txt") << "kept";
  std::filesystem::create_symlink(home / "owner-notes.txt", folder / "Bill.png");

  auto saved = save_bill_image(host::Bytes{'P', 'N', 'G'}, {}, documents);

  ASSERT_TRUE(saved) << saved.error();
  // is_symlink looks at the path itself and does not follow it, so a link still standing there
  // would be seen.
  EXPECT_FALSE(std::filesystem::is_symlink(*saved));
  EXPECT_EQ(read_file(*saved), "PNG");
  EXPECT_EQ(read_file(home / "owner-notes.txt"), "kept");
  const auto entries = std::distance(std::filesystem::directory_iterator(folder), {});
  EXPECT_EQ(entries, 1) << "no temporary file is left";
}

TEST_F(SaveBillImage, Failures) {
  // A JSON body is refused before any folder is made, which the check on `documents` confirms.
  auto json_body = save_bill_image(nlohmann::json::array({1, 2}), {}, documents);
  ASSERT_FALSE(json_body);
  EXPECT_EQ(json_body.error().text, "No bill image received.");
  EXPECT_FALSE(std::filesystem::exists(documents));

  auto no_documents = save_bill_image(host::Bytes{1}, {}, base::fail("unknown path"));
  ASSERT_FALSE(no_documents);
  EXPECT_EQ(no_documents.error().text, "unknown path");

  // A file where the folder should be.
  std::ofstream(home / "blocked") << "x";
  // The folder to create would lie beneath a regular file, so the system answers ENOTDIR.
  auto blocked = save_bill_image(host::Bytes{1}, {}, home / "blocked");
  ASSERT_FALSE(blocked);
  EXPECT_EQ(blocked.error().text, base::os_error_text(ENOTDIR));
}

}  // namespace
}  // namespace printer
