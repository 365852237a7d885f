#pragma once
// Whether the computer's own firewall lets the phones in, and asking it to.
// On Linux the common host firewall is ufw: its rules can only be read by the
// administrator, so whether the port is open is not known to us; allowing it
// goes through the desktop's administrator prompt (pkexec) running
// `ufw allow <port>/tcp`.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"

namespace lan {

class FirewallBackend {
 public:
  virtual ~FirewallBackend() = default;
  // True when phones can reach `port`, false when the firewall blocks it,
  // nothing when that cannot be told.
  virtual std::optional<bool> rule_exists(std::uint16_t port) = 0;
  // Asks for an inbound rule for TCP `port`; the error is the sentence the
  // cashier sees. May wait for the person at the administrator prompt.
  virtual base::Status allow(std::uint16_t port) = 0;
};

// Runs a program (argv[0] an absolute path, no shell) with the standard
// handles inherited and waits for it: its exit code, nothing when it could not
// be started or did not exit normally.
using ProgramRunner = std::function<std::optional<int>(const std::vector<std::string>& argv)>;
std::optional<int> run_program(const std::vector<std::string>& argv);

// The ufw firewall through pkexec. The paths are found where Debian and its
// relatives install them; tests pass their own.
class UfwFirewall : public FirewallBackend {
 public:
  struct Tools {
    std::optional<std::filesystem::path> ufw;
    std::optional<std::filesystem::path> pkexec;
  };
  static Tools find_tools();

  UfwFirewall(Tools tools = find_tools(), ProgramRunner runner = run_program);
  std::optional<bool> rule_exists(std::uint16_t port) override;
  base::Status allow(std::uint16_t port) override;

 private:
  Tools tools_;
  ProgramRunner runner_;
};

// The sentences of `allow`.
std::string firewall_refused_text();
std::string no_firewall_tool_text(std::uint16_t port);
std::string no_admin_prompt_text(std::uint16_t port);

}  // namespace lan
