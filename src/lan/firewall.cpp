/*
 * Opens a TCP port in ufw by running it through pkexec, and supplies the sentences for when that
 * fails. The constructor takes the tool paths and the runner; allow() checks the paths, builds the
 * argument list and turns the exit code into a status. The default runner starts a child process
 * and blocks until it ends.
 */
#include "lan/firewall.h"

#include <fmt/format.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>

extern char** environ;

namespace lan {

namespace {

std::optional<std::filesystem::path> first_existing(std::initializer_list<const char*> candidates) {
  // Order matters: the first regular file wins. The error_code overload makes a path that cannot
  // be examined count as absent instead of throwing.
  for (const char* candidate : candidates) {
    std::error_code ec;
    if (std::filesystem::is_regular_file(candidate, ec)) return std::filesystem::path(candidate);
  }
  return std::nullopt;
}

}  // namespace

std::optional<int> run_program(const std::vector<std::string>& argv) {
  if (argv.empty()) return std::nullopt;
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  // posix_spawn finds the end of the list by this null pointer, hence the extra slot reserved
  // above.
  args.push_back(nullptr);
  pid_t pid = 0;
  if (::posix_spawn(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) return std::nullopt;
  int status = 0;
  // A signal can interrupt the wait; retrying on EINTR keeps the exit code and reaps the child.
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return std::nullopt;
  }
  if (!WIFEXITED(status)) return std::nullopt;
  return WEXITSTATUS(status);
}

std::string firewall_refused_text() {
  return "The firewall didn't allow it. Click Allow again and confirm with the administrator password.";
}

std::string no_firewall_tool_text(std::uint16_t port) {
  return fmt::format(
      "No firewall tool was found on this computer. If phones cannot connect, allow TCP port {} in its firewall "
      "settings.",
      port);
}

std::string no_admin_prompt_text(std::uint16_t port) {
  return fmt::format("Ask the administrator of this computer to allow TCP port {} in the firewall (ufw).", port);
}

UfwFirewall::Tools UfwFirewall::find_tools() {
  return Tools{first_existing({"/usr/sbin/ufw", "/sbin/ufw"}), first_existing({"/usr/bin/pkexec", "/bin/pkexec"})};
}

UfwFirewall::UfwFirewall(Tools tools, ProgramRunner runner) : tools_(std::move(tools)), runner_(std::move(runner)) {}

std::optional<bool> UfwFirewall::rule_exists(std::uint16_t) {
  // ufw keeps its rules readable by root only, and the desktop runs as a
  // normal user: whether the port is open cannot be told, so no warning.
  return std::nullopt;
}

base::Status UfwFirewall::allow(std::uint16_t port) {
  if (!tools_.ufw) return base::fail(no_firewall_tool_text(port));
  if (!tools_.pkexec) return base::fail(no_admin_prompt_text(port));
  // An argument list, never a shell line: nothing here is parsed twice.
  auto exit_code = runner_({tools_.pkexec->string(), tools_.ufw->string(), "allow", fmt::format("{}/tcp", port)});
  // An empty optional also differs from 0, so a program that could not be started gives the same
  // sentence as a refusal.
  if (exit_code != 0) return base::fail(firewall_refused_text());
  return {};
}

}  // namespace lan
