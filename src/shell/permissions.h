#pragma once
// What the page may do with the shell itself. The program's own commands are
// open to the page; the operations of the shell and of its plugins (their
// names begin with "plugin:") are refused unless the one grant below opens
// them, and then only to the main window showing our own page. The link
// opener is further held to its address scope.

#include <span>
#include <string_view>

#include "base/result.h"

namespace shell {

inline constexpr std::string_view kShellCommandPrefix = "plugin:";
inline constexpr std::string_view kMainWindow = "main";

// The shell's and plugins' operations that the page calls.
namespace op {
inline constexpr std::string_view kWindowMaximize = "plugin:window|maximize";
inline constexpr std::string_view kWindowDestroy = "plugin:window|destroy";
inline constexpr std::string_view kOpenUrl = "plugin:opener|open_url";
inline constexpr std::string_view kRevealItem = "plugin:opener|reveal_item_in_dir";
inline constexpr std::string_view kRestart = "plugin:process|restart";
inline constexpr std::string_view kUpdaterCheck = "plugin:updater|check";
inline constexpr std::string_view kUpdaterDownload = "plugin:updater|download";
inline constexpr std::string_view kUpdaterInstall = "plugin:updater|install";
inline constexpr std::string_view kUpdaterDownloadAndInstall = "plugin:updater|download_and_install";
}  // namespace op

// Who makes a call: the label of the calling window and the origin of the
// page shown in it ("lumvaro://localhost" for our own page).
struct Caller {
  std::string_view window;
  std::string_view origin;
};

bool is_shell_command(std::string_view command);

// The operations the grant opens, in the order of the grant.
std::span<const std::string_view> granted_operations();

// The link opener's address scope; `*` matches any rest, also nothing.
std::span<const std::string_view> opener_scope();
bool opener_scope_allows(std::string_view address);

// Checks one call of a shell operation before it runs: the operation must be
// granted, the caller the main window with our page, and an address for the
// link opener inside its scope. The error is the sentence the page shows.
base::Status check_shell_call(std::string_view command, const Caller& caller);
base::Status check_open_address(std::string_view address);

}  // namespace shell
