#include "safety/temp_file.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <fstream>

#include "temp_dir.h"

namespace safety {
namespace {

namespace fs = std::filesystem;

TEST(TempFileTest, PrivateUniqueAndGoneWithItsJournals) {
  testing_support::TempDir dir;
  fs::path first_path;
  {
    auto first = TempFile::create(dir.path(), "cloud-backup");
    auto second = TempFile::create(dir.path(), "cloud-backup");
    ASSERT_TRUE(first && second);
    EXPECT_NE(first->path(), second->path());
    EXPECT_TRUE(first->path().filename().string().starts_with("cloud-backup-"));
    EXPECT_EQ(first->path().extension(), ".db");
    struct stat info {};
    ASSERT_EQ(::stat(first->path().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    first_path = first->path();
    std::ofstream(first_path.string() + "-journal") << "x";
  }
  EXPECT_TRUE(fs::is_empty(dir.path()));
}

}  // namespace
}  // namespace safety
