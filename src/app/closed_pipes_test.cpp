// A launcher that keeps the address line and stops reading the program's
// standard error (`lumvaro --headless 2>&1 | head -1`), met by the real
// program: the next line it writes there has nobody to read it, and the till
// goes on without it.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "core/db.h"
#include "core/settings.h"
#include "db_files.h"
#include "headless_app.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing_support::HeadlessProcess;
using testing_support::TempDir;

// Whether a thread of the process is named `name`; false once it has ended.
bool has_thread(pid_t pid, const std::string& name) {
  std::error_code ec;
  for (fs::directory_iterator it(fs::path("/proc") / std::to_string(pid) / "task", ec);
       !ec && it != fs::directory_iterator(); it.increment(ec)) {
    std::string comm;
    std::getline(std::ifstream(it->path() / "comm"), comm);
    if (comm == name) return true;
  }
  return false;
}

// The day's automatic backup fails (its folder lies under a file) and says
// so on standard error, which nobody reads any more: the program answers on,
// and ends as a normal end does, not by SIGPIPE (exit status 141).
TEST(ClosedPipes, ALineNobodyReadsIsDroppedAndTheTillGoesOn) {
  TempDir dir;
  TempDir home;
  const fs::path data = dir / "data";
  const fs::path file = dir / "a file";
  const fs::path looks = dir / "looks into the folder";
  fs::create_directories(data);
  std::ofstream(file) << "not a folder";
  ASSERT_NO_FATAL_FAILURE(testing_support::make_lumvaro_db(data / "lumvaro.db"));
  {
    auto conn = db::Connection::open(data / "lumvaro.db");
    ASSERT_TRUE(conn) << conn.error();
    ASSERT_TRUE(core::put_setting(*conn, "backup_dir", (file / "backups").string()));
    ASSERT_TRUE(core::put_setting(*conn, "auto_backup", "1"));
    ASSERT_TRUE(core::put_setting(*conn, "last_backup", ""));
  }
  // Preloaded only to tell when the backup thread has looked at its folder;
  // the folder never waits here.
  const fs::path stuck = HeadlessProcess::binary_from_env().parent_path() / "liblumvaro_stuck_folder.so";
  ASSERT_TRUE(fs::exists(stuck)) << stuck;

  HeadlessProcess program;
  program.close_stderr_reader();
  const auto started = program.start(HeadlessProcess::binary_from_env(), data,
                                     {{"HOME", home.path().string()},
                                      {"LD_PRELOAD", stuck.string()},
                                      {"LUMVARO_TEST_STUCK_FOLDER", file.string()},
                                      {"LUMVARO_TEST_STUCK_LOOKS", looks.string()}});
  ASSERT_TRUE(started) << started.error() << "; exit status " << program.exit_status().value_or(-1);

  // The check has begun once it looked at the folder, and has written its
  // line once its thread is no longer named after it.
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  while (std::chrono::steady_clock::now() < deadline && (!fs::exists(looks) || has_thread(program.pid(), "backup"))) {
    std::this_thread::sleep_for(20ms);
  }
  ASSERT_TRUE(fs::exists(looks)) << "the backup was never tried";
  ASSERT_FALSE(has_thread(program.pid(), "backup")) << "the backup is still being tried";

  // A SIGPIPE would end it at once: a moment shows it.
  const auto ended = program.wait(300ms);
  ASSERT_FALSE(ended) << "the program ended with exit status " << *ended;
  const auto settings = program.call("get_settings");
  EXPECT_EQ(settings.status, 200) << settings.body;
  EXPECT_EQ(program.terminate(), 0);
  EXPECT_FALSE(fs::exists(data / "running")) << "the end was not a normal one";
}

}  // namespace
