/*
 * Cleans names and saves exports into real temporary folders, then compares the exact bytes and
 * folder listings left behind. Name cases need no disk; the saves go through a Documents folder
 * that save_export has to create, and the last test goes through the save_export command with HOME
 * set. Failures come from the system itself: a file in the way, a file size limit, missing write
 * rights. Limits and rights are put back before the result is checked, so a failed check does not
 * carry them into later tests.
 */
#include "backoffice/exports.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <iterator>

#include "backoffice/report_commands.h"
#include "base/os_error.h"
#include "command_db.h"
#include "temp_dir.h"

namespace backoffice {
namespace {

namespace fs = std::filesystem;

// Binary, so the mark and line ends compare byte for byte. A file that cannot be opened reads as
// an empty text, which no check here accepts, as each expects the mark.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every entry of the folder, so a left-over temporary file shows.
std::vector<std::string> entries(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  // A directory is listed in no fixed order, and the tests compare whole lists.
  std::sort(names.begin(), names.end());
  return names;
}

TEST(ExportFileName, EveryCharacterThatIsNotALetterDigitBlankDashUnderscoreOrDotBecomesAnUnderscore) {
  const std::string long_name = std::string(300, 'a') + ".csv";
  // One character gives one underscore however many bytes it takes: the four-byte emoji, the tab
  // and the line feed make "___". The 304-byte name comes back whole, because cleaning sets no
  // length limit.
  struct Case {
    std::string name;
    std::string want;
  } cases[] = {
      {"gst-sales-register-2026-03-01-to-2026-03-03.csv", "gst-sales-register-2026-03-01-to-2026-03-03.csv"},
      {"../../.bashrc", ".._.._.bashrc"},
      {"/etc/passwd", "_etc_passwd"},
      {"reports\\march.csv", "reports_march.csv"},
      {"C:\\menu*?.csv", "C__menu__.csv"},
      {"Sales report March.csv", "Sales report March.csv"},
      {"मराठी अहवाल २०२६.csv", "मराठी अहवाल २०२६.csv"},
      {"विक्री नोंदवही.csv", "विक्री नोंदवही.csv"},
      {"Cafe\u0301 menu.csv", "Cafe\u0301 menu.csv"},
      {"Café 😀\t\n.csv", "Café ___.csv"},
      {"", ""},
      {"..", ".."},
      {long_name, long_name},
  };
  for (const auto& c : cases) EXPECT_EQ(export_file_name(c.name), c.want) << c.name;
}

class SaveExportTest : public ::testing::Test {
 protected:
  fs::path documents() const { return dir_ / "Documents"; }
  fs::path folder() const { return documents() / kExportFolder; }
  base::Result<fs::path> save(std::string_view name, std::string_view content) {
    return save_export(documents(), name, content);
  }

  testing_support::TempDir dir_;
};

TEST_F(SaveExportTest, WritesTheMarkAndTheTextAndReplacesAnEarlierFile) {
  const auto first = save("menu.csv", "Category,Item\nStarters,Paneer Tikka\n");
  ASSERT_TRUE(first) << first.error();
  EXPECT_EQ(*first, folder() / "menu.csv");
  EXPECT_EQ(read_file(*first),
            "\xEF\xBB\xBF"
            "Category,Item\nStarters,Paneer Tikka\n");

  // An empty text still gives a file of the three mark bytes, with nothing of the longer first
  // text behind them.
  const auto again = save("menu.csv", "");
  ASSERT_TRUE(again) << again.error();
  EXPECT_EQ(*again, *first);
  EXPECT_EQ(read_file(*again), "\xEF\xBB\xBF");
  // A text that already starts with the mark gets a second one.
  ASSERT_TRUE(save("marked.csv", "\xEF\xBB\xBFx"));
  EXPECT_EQ(read_file(folder() / "marked.csv"), "\xEF\xBB\xBF\xEF\xBB\xBFx");
  // A climbing name lands in the folder itself.
  const auto climbing = save("../../escape.csv", "x");
  ASSERT_TRUE(climbing) << climbing.error();
  EXPECT_EQ(*climbing, folder() / ".._.._escape.csv");
  EXPECT_EQ(entries(folder()), (std::vector<std::string>{".._.._escape.csv", "marked.csv", "menu.csv"}));
  EXPECT_EQ(entries(documents()), (std::vector<std::string>{kExportFolder}));
}

TEST_F(SaveExportTest, NamesThatCannotBeAFileAnswerTheSystemsSentence) {
  ASSERT_TRUE(fs::create_directories(folder() / "kept"));
  // The first three stop at the check for names of dots alone, which an empty name meets too:
  // all_of over nothing is true. The other two pass it and fail in replace_file.
  struct Case {
    std::string name;
    int error;
  } cases[] = {
      {"", EISDIR},
      {".", EISDIR},
      {"..", EISDIR},
      {"kept", EISDIR},  // a folder of that name
      {std::string(300, 'a') + ".csv", ENAMETOOLONG},
  };
  for (const auto& c : cases) {
    const auto saved = save(c.name, "x");
    ASSERT_FALSE(saved) << c.name;
    EXPECT_EQ(saved.error().text, base::os_error_text(c.error)) << c.name;
  }
  EXPECT_EQ(entries(folder()), (std::vector<std::string>{"kept"}));
  EXPECT_EQ(entries(folder() / "kept"), (std::vector<std::string>{}));
}

TEST_F(SaveExportTest, WithoutADocumentsFolderNothingIsWritten) {
  const auto unknown = save_export(base::fail("unknown path"), "menu.csv", "x");
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error().text, "unknown path");
  // The unnamed stream closes at the end of this statement, so the blocking file is on disk before
  // the save starts.
  std::ofstream(documents()) << "a file where the folder should be";
  const auto blocked = save("menu.csv", "x");
  ASSERT_FALSE(blocked);
  EXPECT_EQ(blocked.error().text, base::os_error_text(ENOTDIR));
}

// The disk fills up half-way through the new export: the earlier file of the
// same name is still whole, and no temporary file is left behind.
TEST_F(SaveExportTest, AFailedWriteKeepsTheEarlierExport) {
  ASSERT_TRUE(save("sales.csv", "old figures"));
  rlimit before{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
  // Writing past RLIMIT_FSIZE raises SIGXFSZ, which ends the process by default; with the signal
  // ignored, the write fails with EFBIG instead.
  const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = before;
  // Only the soft limit drops, since an ordinary process could not raise a lowered hard limit
  // again. The new export needs 3 + 1000 bytes against these 64.
  small.rlim_cur = 64;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  const auto full = save("sales.csv", std::string(1000, 'x'));
  ::setrlimit(RLIMIT_FSIZE, &before);
  std::signal(SIGXFSZ, old_handler);

  ASSERT_FALSE(full);
  EXPECT_EQ(full.error().text, base::os_error_text(EFBIG));
  EXPECT_EQ(read_file(folder() / "sales.csv"),
            "\xEF\xBB\xBF"
            "old figures");
  EXPECT_EQ(entries(folder()), (std::vector<std::string>{"sales.csv"}));
}

TEST_F(SaveExportTest, AFolderWithoutWriteRightsKeepsTheEarlierExport) {
  if (::geteuid() == 0) GTEST_SKIP() << "the superuser writes into any folder";
  ASSERT_TRUE(save("sales.csv", "old figures"));
  // The folder can still be listed and entered, but no entry can be created in it, so the
  // temporary file cannot be made.
  fs::permissions(folder(), fs::perms::owner_read | fs::perms::owner_exec);
  const auto denied = save("sales.csv", "new");
  fs::permissions(folder(), fs::perms::owner_all);
  ASSERT_FALSE(denied);
  EXPECT_EQ(denied.error().text, base::os_error_text(EACCES));
  EXPECT_EQ(read_file(folder() / "sales.csv"),
            "\xEF\xBB\xBF"
            "old figures");
}

class SaveExportCommandTest : public testing_support::CommandDb {
 protected:
  SaveExportCommandTest() : CommandDb({report_commands}) {}
  testing_support::TempDir home_;
  testing_support::ScopedEnv home_env_{"HOME", home_.path().c_str()};
  // A user-dirs file found through this variable could name another Documents folder than the one
  // under HOME that the test expects.
  testing_support::ScopedEnv config_env_{"XDG_CONFIG_HOME", nullptr};
};

TEST_F(SaveExportCommandTest, AnswersTheFullPath) {
  const fs::path want = home_.path() / "Documents" / kExportFolder / "gst-rate-summary-2026-03-01.csv";
  // In the raw literal, \n is a JSON escape that the parser turns into the line feed expected in
  // the file.
  EXPECT_EQ(call("save_export", R"({"fileName":"gst-rate-summary-2026-03-01.csv","content":"By,GST %\n"})"),
            nlohmann::json(want.string()).dump());
  EXPECT_EQ(read_file(want),
            "\xEF\xBB\xBF"
            "By,GST %\n");
  EXPECT_EQ(call("save_export", R"({"fileName":"menu.csv"})"),
            "error: invalid args `content` for command `save_export`: command save_export missing required key "
            "content");
}

}  // namespace
}  // namespace backoffice
