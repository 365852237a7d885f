#include "safety/backup_list.h"

#include <gtest/gtest.h>

#include <fstream>

#include "temp_dir.h"

namespace safety {
namespace {

namespace fs = std::filesystem;

void write_at(const fs::path& file, std::string_view bytes, std::int64_t unix_seconds) {
  std::ofstream(file, std::ios::binary) << bytes;
  const auto when = std::chrono::file_clock::from_sys(std::chrono::sys_seconds(std::chrono::seconds(unix_seconds)));
  fs::last_write_time(file, when);
}

TEST(BackupListTest, ListsDbFilesOfBothFoldersNewestFirst) {
  testing_support::TempDir dir;
  const fs::path folder = dir / "backups";
  const fs::path documents = dir / "Lumvaro Backups";
  fs::create_directories(folder);
  fs::create_directories(documents);
  write_at(folder / "lumvaro-20261001-090000.db", "aa", 1790000000);
  write_at(folder / "picked by hand.db", "bbb", 1790000500);
  write_at(folder / "UPPER.DB", "c", 1790000900);    // not lower case
  write_at(folder / ".db", "c", 1790000900);         // no extension at all
  write_at(folder / "notes.txt", "c", 1790000900);
  write_at(documents / "from-documents.db", "dddd", 1790000500);  // same time: found later, listed later
  write_at(documents / "before-1970.db", "", -5);

  const auto entries = backup_entries({folder, documents, dir / "missing"});

  const std::string f = folder.string();
  const std::string d = documents.string();
  EXPECT_EQ(backup_entries_json(entries),
            R"([{"path":")" + f + R"(/picked by hand.db","name":"picked by hand.db","size":3,"modified":1790000500},)" +
                R"({"path":")" + d + R"(/from-documents.db","name":"from-documents.db","size":4,"modified":1790000500},)" +
                R"({"path":")" + f +
                R"(/lumvaro-20261001-090000.db","name":"lumvaro-20261001-090000.db","size":2,"modified":1790000000},)" +
                R"({"path":")" + d + R"(/before-1970.db","name":"before-1970.db","size":0,"modified":0}])");
}

}  // namespace
}  // namespace safety
