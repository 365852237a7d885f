#include "safety/temp_file.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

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

// What a killed run leaves goes at the next start; a file a run still holds,
// and every file the program did not name so, stays.
TEST(TempFileTest, AbandonedScratchGoesAndHeldOrForeignFilesStay) {
  testing_support::TempDir dir;
  const auto touch = [&](const std::string& name) { std::ofstream(dir / name) << "x"; };
  for (const char* name : {"restore-a1B2c3.db", "restore-a1B2c3.db-journal", "cloud-restore-000000.db",
                           "cloud-backup-qwerty.db", "cloud-backup-qwerty.db-shm"}) {
    touch(name);
  }
  const std::vector<std::string> foreign = {
      "lumvaro.db",       "restore-abc.db",    "restore-abcdefg.db",     "restore-a1B2c3.txt",
      "backup-a1B2c3.db", "restore-a1-2c3.db", "notes-restore-a1B2c3.db"};
  for (const auto& name : foreign) touch(name);
  fs::create_directories(dir / "restore-folder.db");
  fs::create_symlink(dir / "lumvaro.db", dir / "restore-linked.db");
  auto held = TempFile::create(dir.path(), kRestoreScratch);
  ASSERT_TRUE(held) << held.error();

  remove_abandoned_scratch(dir.path());

  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(dir.path())) left.push_back(entry.path().filename().string());
  std::vector<std::string> want = foreign;
  want.insert(want.end(), {"restore-folder.db", "restore-linked.db", held->path().filename().string()});
  std::sort(left.begin(), left.end());
  std::sort(want.begin(), want.end());
  EXPECT_EQ(left, want);
}

}  // namespace
}  // namespace safety
