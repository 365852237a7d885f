// Printing through a real CUPS spooler: a private cupsd (its own configuration,
// spool and socket in a temporary folder) with a raw queue whose device is the
// fake network printer. Skipped, with the reason, where no cupsd can be run.

#include "core/dispatcher.h"
#include "printer/cups_backend.h"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <future>
#include <iterator>
#include <thread>

#include "printer/printer_commands.h"
#include "printer/escpos.h"
#include "printer/fake_printer_test_support.h"
#include "temp_dir.h"

extern char** environ;

namespace printer {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using nlohmann::json;

constexpr const char* kCupsd = "/usr/sbin/cupsd";
constexpr const char* kCupsExec = "/usr/lib/cups/daemon/cups-exec";
constexpr const char* kSystemSocketBackend = "/usr/lib/cups/backend/socket";

// Stands in for the socket backend of the full CUPS package where only the
// daemon is installed: copies the job to the device's host and port.
constexpr const char* kSocketBackendScript = R"(#!/bin/bash
if [ $# -eq 0 ]; then echo 'network socket "Unknown" "Raw TCP"'; exit 0; fi
address=${DEVICE_URI#socket://}; address=${address%%/*}; address=${address%%\?*}
exec 3<>"/dev/tcp/${address%:*}/${address##*:}" || exit 1
if [ -n "$6" ]; then cat "$6" >&3; else cat >&3; fi
)";

// The stream is a temporary, so the text is flushed and closed before the mode is set. Setting the
// mode explicitly keeps the result independent of the umask.
void write_file(const fs::path& path, std::string_view text, fs::perms perms = fs::perms(0644)) {
  std::ofstream(path) << text;
  fs::permissions(path, perms);
}

// At most the last 2000 bytes, enough to explain a failed start in a skip message. A log that was
// never created gives an empty string.
std::string tail_of(const fs::path& path) {
  std::ifstream in(path);
  std::string text(std::istreambuf_iterator<char>(in), {});
  return text.size() > 2000 ? text.substr(text.size() - 2000) : text;
}

// A cupsd of our own, stopped and removed with the object.
class PrivateCups {
 public:
  // Starts it, or answers why it cannot run here.
  static std::expected<std::unique_ptr<PrivateCups>, std::string> start() {
    // These checks come before the object exists, so a refusal here leaves no folder or process
    // behind.
    if (::geteuid() != 0) return std::unexpected("a private cupsd needs root");
    if (!fs::exists(kCupsd)) return std::unexpected(fmt::format("{} is not installed", kCupsd));
    if (!fs::exists(kCupsExec)) return std::unexpected(fmt::format("{} is not installed", kCupsExec));
    // Bash in particular, because the replacement script opens its connection through /dev/tcp,
    // which bash itself provides.
    if (!fs::exists(kSystemSocketBackend) && !fs::exists("/bin/bash")) {
      return std::unexpected("neither the CUPS socket backend nor bash is installed");
    }
    // Owned before launch() runs, so a failed launch still goes through the destructor, which ends
    // a daemon that was started but never answered. The constructor is private, hence new and not
    // make_unique.
    std::unique_ptr<PrivateCups> cups(new PrivateCups);
    auto started = cups->launch();
    if (!started) return std::unexpected(started.error());
    return cups;
  }

  ~PrivateCups() {
    // 0 means not started or already reaped, -1 that the spawn failed. Neither may reach kill(): 0
    // would signal our own process group and -1 every process we may signal.
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    // Gives the daemon up to 100 x 50 ms = 5 seconds to end by itself before SIGKILL. waitpid also
    // reaps it, and dir_ is removed only after this body, when nothing writes there any more.
    for (int i = 0; i < 100; ++i) {
      if (::waitpid(pid_, nullptr, WNOHANG) == pid_) return;
      std::this_thread::sleep_for(50ms);
    }
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }

  // The same path goes into the Listen line, CUPS_SERVER and CupsBackend. Its leading slash makes
  // connect_to take it as a socket and not look for a port.
  std::string server() const { return (dir_ / "cups.sock").string(); }

  // Runs a CUPS client tool against this server; false when it fails.
  bool run(std::vector<std::string> args) const {
    std::vector<std::string> env_text;
    // An inherited CUPS_SERVER is dropped, not just followed by ours: with two entries the tool
    // could pick the first and change the queues of another server.
    for (char** e = environ; *e; ++e) {
      if (std::string_view(*e).starts_with("CUPS_SERVER=")) continue;
      env_text.emplace_back(*e);
    }
    env_text.push_back("CUPS_SERVER=" + server());
    auto pid = spawn(args, env_text);
    if (pid <= 0) return false;
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A tool killed by a signal has no exit code, so it counts as failed too.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }

 private:
  PrivateCups() {
    // The backend runs as another user and must reach its programs.
    fs::permissions(dir_.path(), fs::perms(0755));
  }

  // Needs at least one argument, the program. A bare name such as lpadmin is looked up in PATH.
  // The pointers refer to the caller's strings, which outlive the call; the const_cast is there
  // only because posix_spawnp takes char* arrays. Answers -1 when nothing was started.
  static pid_t spawn(const std::vector<std::string>& args, const std::vector<std::string>& env) {
    std::vector<char*> argv, envp;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    pid_t pid = 0;
    if (::posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0) return -1;
    return pid;
  }

  std::expected<void, std::string> launch() {
    const fs::path d = dir_.path();
    // These are the folders that cups-files.conf names below; bin serves as ServerBin.
    for (const char* sub : {"spool/tmp", "cache", "state", "log", "bin/backend", "bin/daemon", "bin/filter"}) {
      fs::create_directories(d / sub);
    }
    // cupsd looks for its helper programs under ServerBin, which is our own folder, so the
    // installed cups-exec has to appear there.
    fs::create_symlink(kCupsExec, d / "bin/daemon/cups-exec");
    // Mode 0700 makes cupsd run the backend as root, with no access questions
    // about the temporary folder.
    if (fs::exists(kSystemSocketBackend)) {
      fs::copy_file(kSystemSocketBackend, d / "bin/backend/socket");
      fs::permissions(d / "bin/backend/socket", fs::perms(0700));
    } else {
      write_file(d / "bin/backend/socket", kSocketBackendScript, fs::perms(0700));
    }
    // The only Listen line is a socket inside our folder, so no TCP port is taken and a system
    // cupsd can run alongside. The policy asks for no login, so lpadmin works without a password.
    write_file(d / "cupsd.conf", fmt::format(R"(Listen {}
LogLevel info
Browsing No
WebInterface No
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
)",
                                             server()));
    // Spool, cache, state and logs all stay under the temporary folder and go away with it.
    // DataDir alone points at the installed package.
    write_file(d / "cups-files.conf", fmt::format(R"(ServerRoot {0}
ServerBin {0}/bin
RequestRoot {0}/spool
TempDir {0}/spool/tmp
CacheDir {0}/cache
StateDir {0}/state
DataDir /usr/share/cups
ErrorLog {0}/log/error_log
AccessLog {0}/log/access_log
PageLog {0}/log/page_log
SystemGroup root
)",
                                                  d.string()));
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    // With -f cupsd stays in the foreground, so pid_ is the daemon itself and not a parent that
    // exits at once. The destructor and the waitpid below depend on that.
    pid_ = spawn({kCupsd, "-f", "-c", (d / "cupsd.conf").string(), "-s", (d / "cups-files.conf").string()}, env);
    if (pid_ <= 0) return std::unexpected("cupsd could not be started");
    for (int i = 0; i < 200; ++i) {
      if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {
        // waitpid has reaped the process, so its number may be reused; 0 stops the destructor from
        // signalling a stranger.
        pid_ = 0;
        return std::unexpected("cupsd ended at once: " + tail_of(d / "log/error_log"));
      }
      if (accepts()) return {};
      std::this_thread::sleep_for(50ms);
    }
    return std::unexpected("cupsd did not answer within 10 seconds: " + tail_of(d / "log/error_log"));
  }

  // A successful connect shows that the daemon is listening, which the mere existence of the
  // socket file would not.
  bool accepts() const {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", server().c_str());
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return ok;
  }

  testing_support::TempDir dir_;
  pid_t pid_ = 0;
};

class CupsPrinting : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    auto started = PrivateCups::start();
    if (!started) {
      skip_reason = new std::string(started.error());
      return;
    }
    cups = started->release();
    // Created before the queues, because its port is part of their device URI.
    printer = new test_support::FakePrinter;
    const std::string device = fmt::format("socket://127.0.0.1:{}", printer->port());
    // A raw queue: the job reaches the device as it is, as with a receipt printer.
    if (!cups->run({"lpadmin", "-p", "LumvaroCounter", "-E", "-v", device, "-m", "raw"}) ||
        // Created without -E: stopped and not accepting jobs.
        !cups->run({"lpadmin", "-p", "LumvaroOff", "-v", device, "-m", "raw"})) {
      skip_reason = new std::string("lpadmin could not add the raw queues");
    }
  }
  static void TearDownTestSuite() {
    delete cups;  // before the printer: the spooler may still be connected
    delete printer;
    delete skip_reason;
    cups = nullptr;
    printer = nullptr;
    skip_reason = nullptr;
  }
  void SetUp() override {
    // Must come first: cups is null when the spooler could not start, and the lines below use it.
    if (skip_reason) GTEST_SKIP() << "no private CUPS spooler: " << *skip_reason;
    app = host::make_app("com.lumvaro.test");
    d.add(printer_commands(std::make_shared<CupsBackend>(cups->server())));
  }
  // Blocks until the command replies. The callback shares ownership of the promise, so the promise
  // stays valid on whichever thread the reply comes.
  host::Answer run(std::string name, json args) {
    auto promise = std::make_shared<std::promise<host::Answer>>();
    auto answer = promise->get_future();
    host::Invocation inv{std::move(name), std::move(args), {}, host::Reply([promise](host::Answer a) {
                           promise->set_value(std::move(a));
                         })};
    EXPECT_TRUE(d.invoke(app, inv));
    return answer.get();
  }

  // Plain pointers, so that TearDownTestSuite decides the order of destruction; null means not
  // created.
  static inline PrivateCups* cups = nullptr;
  static inline test_support::FakePrinter* printer = nullptr;
  static inline std::string* skip_reason = nullptr;
  host::AppHandle app;
  core::Dispatcher d;
};

const json kLines = json::parse(R"([
  {"text": "KOT 12  Table 4", "bold": true, "large": true},
  {"text": "2 x Kanda Bhaji"},
  {"text": "", "image": {"width_bytes": 2, "height": 2, "data": "8A8P"}}
])");

TEST_F(CupsPrinting, ListPrintersShowsTheQueues) {
  // The stopped queue is listed as well, since list_printers does not filter by state.
  EXPECT_EQ(run("list_printers", json::object()).text, R"(["LumvaroCounter","LumvaroOff"])");
}

TEST_F(CupsPrinting, PrintRawDeliversExactlyTheEncodedJob) {
  auto answer = run("print_raw", json{{"printer", "LumvaroCounter"},
                                      {"lines", kLines},
                                      {"cut", true},
                                      {"openDrawer", true},
                                      {"checkStatus", true}});
  ASSERT_EQ(answer.text, "null");
  // The command answers once the spooler has taken the document, and delivery to the device
  // follows later, hence the wait.
  const auto jobs = printer->jobs(1, 20s);
  ASSERT_EQ(jobs.size(), 1u) << "the spooler never delivered the job";
  // The expected bytes come from the encoder itself: this test is about nothing being changed on
  // the way, not about the encoding.
  const Bytes want = encode_escpos(*read_print_lines(kLines), true, true);
  EXPECT_EQ(jobs[0], std::string(want.begin(), want.end()));
}

TEST_F(CupsPrinting, StoppedAndUnknownQueues) {
  // Without checkStatus the answer is the offline message, which is worded by the command and can
  // be compared whole.
  auto stopped =
      run("print_raw", json{{"printer", "LumvaroOff"}, {"lines", kLines}, {"cut", true}, {"openDrawer", false}});
  EXPECT_EQ(stopped.text,
            "Printer \"LumvaroOff\" is offline — check that it is switched on and the USB cable is connected.");

  // With checkStatus false the job gets as far as Create-Job, and the server's refusal becomes
  // Kind::Refused. What follows the prefix is libcups' own wording, so only the prefix is
  // compared.
  auto unchecked = run(
      "print_raw",
      json{{"printer", "LumvaroOff"}, {"lines", kLines}, {"cut", true}, {"openDrawer", false}, {"checkStatus", false}});
  EXPECT_TRUE(unchecked.text.starts_with("Printer \"LumvaroOff\" refused the job: ")) << unchecked.text;

  // Here the server answers Create-Job or the status query with not-found. The text in the
  // brackets is not ours, so only both ends are checked.
  auto unknown =
      run("print_raw", json{{"printer", "Nowhere"}, {"lines", kLines}, {"cut", true}, {"openDrawer", false}});
  EXPECT_TRUE(unknown.text.starts_with("Printer \"Nowhere\" not found (")) << unknown.text;
  EXPECT_TRUE(unknown.text.ends_with("). Check Settings → Printer.")) << unknown.text;
}

}  // namespace
}  // namespace printer
