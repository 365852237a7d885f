/*
 * Decides whether a page may call a shell operation and whether the link opener may open an
 * address. An operation must be on the fixed grant list by its exact name, and then the caller
 * must match both the main window and the page's origin. Addresses are checked separately against
 * the scope patterns, so a caller that opens a link needs both checks. What is on neither list is
 * refused.
 */
#include "shell/permissions.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>

#include "shell/page_files.h"

namespace shell {

namespace {

// Ending the program, closing, minimizing, moving, resizing or retitling the
// window and every operation not named here stay closed.
constexpr std::array kGranted = {
    op::kWindowMaximize,  op::kWindowDestroy,  op::kOpenUrl,
    op::kRevealItem,      op::kRestart,        op::kUpdaterCheck,
    op::kUpdaterDownload, op::kUpdaterInstall, op::kUpdaterDownloadAndInstall,
};

// The remote-support tool of Windows, granted with the page's grant, then the
// link opener's own defaults.
constexpr std::array<std::string_view, 5> kOpenerScope = {
    "ms-quick-assist:*", "mailto:*", "tel:*", "http://*", "https://*",
};

// The text before the first star must be a prefix, and the rest of the pattern is then tried at
// each later position. For "tel:*" and "tel:1" the empty rest fails at position 4 and matches at
// 5. Letter case counts.
bool glob_matches(std::string_view pattern, std::string_view text) {
  const auto star = pattern.find('*');
  if (star == std::string_view::npos) return pattern == text;
  if (!text.starts_with(pattern.substr(0, star))) return false;
  const std::string_view rest_pattern = pattern.substr(star + 1);
  // The bound includes the text's size, so a star can also match nothing, as with "tel:*" and
  // "tel:".
  for (std::size_t skip = star; skip <= text.size(); ++skip) {
    if (glob_matches(rest_pattern, text.substr(skip))) return true;
  }
  return false;
}

}  // namespace

bool is_shell_command(std::string_view command) { return command.starts_with(kShellCommandPrefix); }

std::span<const std::string_view> granted_operations() { return kGranted; }

std::span<const std::string_view> opener_scope() { return kOpenerScope; }

bool opener_scope_allows(std::string_view address) {
  return std::any_of(kOpenerScope.begin(), kOpenerScope.end(),
                     [&](std::string_view pattern) { return glob_matches(pattern, address); });
}

base::Status check_shell_call(std::string_view command, const Caller& caller) {
  // The grant is checked first, so an operation outside it gets the same refusal whoever calls.
  if (std::find(kGranted.begin(), kGranted.end(), command) == kGranted.end()) {
    return base::fail(fmt::format("{} not allowed", command));
  }
  if (caller.window != kMainWindow || caller.origin != kPageOrigin) {
    return base::fail(fmt::format("{} not allowed from this page", command));
  }
  return {};
}

base::Status check_open_address(std::string_view address) {
  if (!opener_scope_allows(address)) return base::fail(fmt::format("Not allowed to open the address {}", address));
  return {};
}

}  // namespace shell
