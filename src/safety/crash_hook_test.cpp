/*
 * Makes processes fail on purpose and checks the JSON report each failure leaves. A fatal case
 * runs inside EXPECT_EXIT, in a child process that starts the test again and dies there; the
 * parent then reads the report from the folder both share through an environment variable.
 * Non-fatal cases call base::report_fatal in the parent itself. The fixture installs the hook in
 * both processes before a test body runs, and its reading helpers check the common shape of a
 * report, so the tests compare just what is special to their failure.
 */
#include "safety/crash_hook.h"

#include <signal.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "base/fatal.h"
#include "safety/telemetry.h"
#include "host/app.h"
#include "temp_dir.h"

namespace safety {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::KilledBySignal;

// A death test runs its statement in a fresh copy of this program; the copy
// learns from the environment which folder its parent will look into.
constexpr const char* kFolderEnv = "LUMVARO_CRASH_TEST_FOLDER";

// Binary mode keeps the bytes as written, since reports are compared with their re-serialised text
// byte for byte. A file that cannot be opened reads as an empty string.
std::string read_file(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

class CrashHookTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The threadsafe style starts the program anew for a death test, so the child runs SetUp and
    // the test body again up to its EXPECT_EXIT. Statements before that point therefore run in
    // both processes.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    if (const char* inherited = std::getenv(kFolderEnv)) {
      // In the child temp_ stays empty: the folder belongs to the parent, which still has to read
      // the report after the child is gone.
      root_ = inherited;
    } else {
      temp_.emplace();
      root_ = temp_->path();
      env_.emplace(kFolderEnv, root_.c_str());
    }
    reports_ = root_ / "data" / "crash-reports";
    install_crash_hook(reports_);
  }

  std::vector<fs::path> report_files() {
    std::vector<fs::path> files;
    std::error_code ec;
    // With the error code, a folder that does not exist gives an empty list instead of an
    // exception. The sort follows because directory order is unspecified.
    for (const auto& entry : fs::directory_iterator(reports_, ec)) files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
  }

  // Reads one report and checks what every report must be: one compact JSON
  // object, keys in order, written the way the queue writes its payloads.
  json read_report(const fs::path& file) {
    EXPECT_TRUE(std::regex_match(file.filename().string(), std::regex(R"(crash-\d+(-\d+)?\.json)"))) << file;
    const std::string text = read_file(file);
    // The last argument turns parse exceptions off; broken text comes back as a discarded value,
    // reported here with the text itself.
    const json report = json::parse(text, nullptr, false);
    EXPECT_FALSE(report.is_discarded()) << text;
    if (report.is_discarded()) return json();
    EXPECT_EQ(report.dump(-1, ' ', false, json::error_handler_t::replace), text);
    EXPECT_EQ(report.size(), 6u) << text;
    EXPECT_EQ(report.value("appVersion", ""), "1.3.6");
    EXPECT_EQ(report.value("kind", ""), "crash");
    EXPECT_TRUE(std::regex_match(report.value("occurredAt", ""), std::regex(R"(\d+)"))) << text;
    const std::string location = report["context"].value("location", "");
    // For location "signal SIGSEGV" the stack has to begin "at signal SIGSEGV", with frame #0 on
    // the next line.
    EXPECT_TRUE(report.value("stack", "").starts_with("at " + location + "\n#0 ")) << text;
    return report;
  }

  json only_report() {
    const auto files = report_files();
    EXPECT_EQ(files.size(), 1u);
    // The count check above does not stop the function, so an empty list needs its own answer
    // before front().
    return files.empty() ? json() : read_report(files.front());
  }

  std::optional<testing_support::TempDir> temp_;
  std::optional<testing_support::ScopedEnv> env_;
  fs::path root_;
  fs::path reports_;
};

TEST_F(CrashHookTest, ExceptionEscapingAnUnnamedThread) {
  // The text mixes Devanagari, quotes, a newline and a tab, so it survives only if the report
  // escapes what JSON requires and leaves the rest alone.
  EXPECT_EXIT(std::thread([] { throw std::runtime_error("मेज़ 7 \"lost\"\n\tbill"); }).join(), KilledBySignal(SIGABRT),
              "");

  // One report: the abort() that ends the terminate handler is the same failure.
  const json report = only_report();
  EXPECT_EQ(report["message"], "मेज़ 7 \"lost\"\n\tbill");
  // "?" is the name of a thread that never called host::set_thread_name.
  EXPECT_EQ(report["context"], (json{{"location", "std::terminate"}, {"thread", "?"}}));
}

TEST_F(CrashHookTest, ExceptionEscapingANamedThreadKeepsItsWholeMessage) {
  EXPECT_EXIT(std::thread([] {
                host::set_thread_name("backup");
                // A thousand characters would show a message cut to a small fixed buffer.
                throw std::runtime_error(std::string(1000, 'x'));
              }).join(),
              KilledBySignal(SIGABRT), "");

  const json report = only_report();
  EXPECT_EQ(report["message"], std::string(1000, 'x'));
  EXPECT_EQ(report["context"]["thread"], "backup");
}

TEST_F(CrashHookTest, FailureWithoutTextGetsTheFixedWord) {
  // An int is not a std::exception, so there is no what() to take a message from.
  EXPECT_EXIT(std::thread([] { throw 42; }).join(), KilledBySignal(SIGABRT), "");

  EXPECT_EQ(only_report()["message"], kNoMessage);
}

TEST_F(CrashHookTest, RaisedSignalLeavesAReportAndStillKills) {
  EXPECT_EXIT(
      {
        host::set_thread_name("main \"till\"\\");
        raise(SIGSEGV);
      },
      KilledBySignal(SIGSEGV), "");

  const json report = only_report();
  EXPECT_EQ(report["message"], "SIGSEGV: invalid memory access");
  EXPECT_EQ(report["context"], (json{{"location", "signal SIGSEGV"}, {"thread", "main \"till\"\\"}}));
}

TEST_F(CrashHookTest, RealFaultOnAWorkerThread) {
  // Unlike raise(), a real fault happens again if the handler merely returns. The volatile write
  // keeps the compiler from dropping the store.
  EXPECT_EXIT(std::thread([] {
                host::set_thread_name("worker");
                *static_cast<volatile int*>(nullptr) = 1;
              }).join(),
              KilledBySignal(SIGSEGV), "");

  const json report = only_report();
  EXPECT_EQ(report["context"], (json{{"location", "signal SIGSEGV"}, {"thread", "worker"}}));
}

TEST_F(CrashHookTest, PlainAbortIsReported) {
  EXPECT_EXIT(std::abort(), KilledBySignal(SIGABRT), "");

  EXPECT_EQ(only_report()["message"], "SIGABRT: abort");
}

TEST_F(CrashHookTest, DeletedFolderIsMadeAgain) {
  // Removed after SetUp installed the hook, so the folder must be created at the moment of
  // writing.
  fs::remove_all(root_ / "data");

  EXPECT_EXIT(raise(SIGBUS), KilledBySignal(SIGBUS), "");

  EXPECT_EQ(only_report()["message"], "SIGBUS: bus error");
  // Also clears the child's report, so that only_report() finds just the one written next in this
  // process.
  fs::remove_all(root_ / "data");

  base::report_fatal("after the folder went", "command backup_database");

  EXPECT_EQ(only_report()["message"], "after the folder went");
}

TEST_F(CrashHookTest, SameSecondReportsBothSurvive) {
  // Every second the test could run in already has its report.
  fs::create_directories(reports_);
  const long long now = std::stoll(unix_now_string());
  // Takes the plain name of 62 seconds, from one before now to sixty after, so a new report has to
  // fall back to a counted name. The child repeats this before it dies and writes the same text.
  for (long long t = now - 1; t <= now + 60; ++t) {
    std::ofstream(reports_ / ("crash-" + std::to_string(t) + ".json")) << "earlier";
  }

  EXPECT_EXIT(raise(SIGSEGV), KilledBySignal(SIGSEGV), "");
  std::thread([] {
    base::report_fatal("first", "command a");
    base::report_fatal("second", "command b");
  }).join();

  std::vector<std::string> messages;
  for (const auto& file : report_files()) {
    // The earlier reports are untouched; the new ones took counted names.
    if (read_file(file) == "earlier") continue;
    const std::string name = file.filename().string();
    // Counting starts at 2. Three reports within one second become -2, -3 and -4; when the second
    // changes between them, the count starts again at 2, so no higher number can appear.
    EXPECT_TRUE(std::regex_match(name, std::regex(R"(crash-\d+-[234]\.json)"))) << name;
    messages.push_back(read_report(file)["message"]);
  }
  // File order depends on which second each report fell into, so the messages are sorted before
  // comparing; capitals sort before small letters.
  std::sort(messages.begin(), messages.end());
  EXPECT_EQ(messages, (std::vector<std::string>{"SIGSEGV: invalid memory access", "first", "second"}));
}

TEST_F(CrashHookTest, ReportedFailureLeavesAReportAndTheProgramGoesOn) {
  // A thread of its own keeps the name "lan" off the thread that runs the tests.
  std::thread([] {
    host::set_thread_name("lan");
    base::report_fatal("database is locked", "command save_order");
  }).join();

  const json report = only_report();
  EXPECT_EQ(report["message"], "database is locked");
  EXPECT_EQ(report["context"], (json{{"location", "command save_order"}, {"thread", "lan"}}));
  // The backtrace is rendered with symbols when they can be found.
  EXPECT_NE(report.value("stack", "").find("\n#1 "), std::string::npos);
}

}  // namespace
}  // namespace safety
