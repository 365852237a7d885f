/*
 * Runs the scratch file code against real folders and judges it by what is left on disk. Every
 * test works in a TempDir of its own, makes files through TempFile::create or by hand, and lets
 * the handle go or calls the clean-up. The names or bytes that remain are then compared with what
 * should have stayed. Scopes matter here: a handle that is still alive holds its lock, and the end
 * of its block is what triggers removal.
 */
#include "safety/temp_file.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "db_files.h"
#include "temp_dir.h"

namespace safety {
namespace {

namespace fs = std::filesystem;

TEST(TempFileTest, PrivateUniqueAndGoneWithItsJournals) {
  testing_support::TempDir dir;
  fs::path first_path;
  {
    auto first = TempFile::create(dir.path(), kCloudBackupScratch);
    auto second = TempFile::create(dir.path(), kCloudBackupScratch);
    ASSERT_TRUE(first && second);
    EXPECT_NE(first->path(), second->path());
    EXPECT_TRUE(first->path().filename().string().starts_with("cloud-backup-"));
    EXPECT_EQ(first->path().extension(), ".db");
    struct stat info {};
    ASSERT_EQ(::stat(first->path().c_str(), &info), 0);
    // The mask drops the file type bits of st_mode, so that just the permission bits are compared.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    first_path = first->path();
    // Written by hand in place of a journal SQLite would make. TempFile knows nothing of it, so it
    // goes only because the destructor tries the journal names beside its path.
    std::ofstream(first_path.string() + "-journal") << "x";
  }
  // Both handles ended with the block above, so an empty folder proves that the two files and the
  // journal are gone.
  EXPECT_TRUE(fs::is_empty(dir.path()));
}

// What a killed run leaves goes at the next start, in the folder the kind
// belongs to; a file a run still holds, and every file not named as one of
// the folder's kinds, stays.
TEST(TempFileTest, AbandonedScratchGoesAndHeldOrForeignFilesStay) {
  struct Case {
    const char* folder;
    std::vector<ScratchName> kinds;
    std::vector<std::string> left_over;  // each goes
    std::vector<std::string> foreign;    // each stays
  };
  // The foreign names are near misses. Taking "restore" and ".db" off "restore-a1B2c3.db" leaves
  // "-a1B2c3", a dash and six letters or digits, which matches. "restore-abc.db" leaves three
  // characters and "restore-abcdefg.db" seven, while "restore-a1-2c3.db" has the right length but
  // a dash among the six. A left-over journal matches no kind by itself; it goes because its main
  // file is listed too.
  const Case cases[] = {
      {"the data folder",
       {kDataFolderScratch.begin(), kDataFolderScratch.end()},
       {"restore-a1B2c3.db", "restore-a1B2c3.db-journal", "cloud-restore-000000.db", "cloud-backup-qwerty.db",
        "cloud-backup-qwerty.db-shm", ".lumvaro-before-upgrade-a1B2c3.tmp"},
       {"lumvaro.db", "restore-abc.db", "restore-abcdefg.db", "restore-a1B2c3.txt", "backup-a1B2c3.db",
        "restore-a1-2c3.db", "notes-restore-a1B2c3.db", ".lumvaro-backup-a1B2c3.tmp",
        "lumvaro-before-upgrade-20261216-101500.db"}},
      {"the backup folder",
       {kBackupScratch},
       {".lumvaro-backup-a1B2c3.tmp", ".lumvaro-backup-a1B2c3.tmp-journal", ".lumvaro-backup-Zz0099.tmp",
        ".lumvaro-backup-Zz0099.tmp-wal"},
       {"lumvaro-20261016-220000.db", "restore-a1B2c3.db", ".lumvaro-backup-a1B2c3.db", "lumvaro-backup-a1B2c3.tmp",
        ".lumvaro-backup-a1B2c.tmp", ".lumvaro-backup-a1B2c3.tmp.txt", "notes.tmp"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder);
    testing_support::TempDir dir;
    const auto touch = [&](const std::string& name) { std::ofstream(dir / name) << "x"; };
    for (const auto& name : c.left_over) touch(name);
    for (const auto& name : c.foreign) touch(name);
    const ScratchName kind = c.kinds.front();
    // "folder" and "linked" have six letters, so both names pass the name check and only the file
    // type can save them.
    const std::string named_so = fmt::format("{}-folder{}", kind.stem, kind.ending);
    fs::create_directories(dir / named_so);
    const std::string linked = fmt::format("{}-linked{}", kind.stem, kind.ending);
    // The type check looks at the link itself, not at the regular file it points to, so the link
    // stays.
    fs::create_symlink(dir / c.foreign.front(), dir / linked);
    // An flock belongs to the open file, not to the process, so this handle keeps the clean-up out
    // even though both run in one process.
    auto held = TempFile::create(dir.path(), kind);
    ASSERT_TRUE(held) << held.error();

    remove_abandoned_scratch(dir.path(), c.kinds);

    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(dir.path())) left.push_back(entry.path().filename().string());
    std::vector<std::string> want = c.foreign;
    want.insert(want.end(), {named_so, linked, held->path().filename().string()});
    // A directory is listed in no fixed order, so both lists are sorted. Comparing whole lists
    // catches a file wrongly removed as well as one wrongly kept.
    std::sort(left.begin(), left.end());
    std::sort(want.begin(), want.end());
    EXPECT_EQ(left, want);
  }
}

// A scratch file takes a name only where nothing stands: a file or folder
// of that name stays as it was, and a file placed under its name stays when
// the scratch file's handle goes.
TEST(TempFileTest, PlacedOnlyWhereNoNameIsTaken) {
  testing_support::TempDir dir;
  std::ofstream(dir / "taken.db") << "the owner's";
  fs::create_directories(dir / "folder.db");
  fs::path scratch;
  {
    auto file = TempFile::create(dir.path(), kBackupScratch);
    ASSERT_TRUE(file) << file.error();
    // Copied now, because a successful place_as clears the handle's path.
    scratch = file->path();
    const std::string bytes = "whole copy";
    ASSERT_TRUE(file->write(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size())));

    // A refusal leaves the handle's path as it was, which is why the same file can be tried on
    // three names in a row.
    EXPECT_EQ(file->place_as(dir / "taken.db"), false);
    EXPECT_EQ(file->place_as(dir / "folder.db"), false);
    EXPECT_EQ(file->place_as(dir / "free.db"), true);
  }
  EXPECT_EQ(testing_support::file_bytes(dir / "taken.db"), "the owner's");
  EXPECT_TRUE(fs::is_directory(dir / "folder.db"));
  EXPECT_EQ(testing_support::file_bytes(dir / "free.db"), "whole copy");
  EXPECT_FALSE(fs::exists(scratch));
}

}  // namespace
}  // namespace safety
