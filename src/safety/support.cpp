/*
 * Puts together the support text from stored settings, a few one-number queries, the system's
 * uname and a network line. support_summary takes that line ready-made; network_state_text makes
 * it from a status and a probe, without the database. The small readers at the top turn a failure
 * into 0 or a blank, so the code that uses them needs no error path.
 */
#include "safety/support.h"

#include <sys/utsname.h>

#include <fmt/format.h>

#include <string_view>

#include "build_config.h"
#include "core/settings.h"

namespace safety {

namespace {

constexpr const char* kItemCountSql = "SELECT COUNT(*) FROM items";
constexpr const char* kTableCountSql = "SELECT COUNT(*) FROM dining_tables";
constexpr const char* kBillCountSql = "SELECT COUNT(*) FROM orders WHERE bill_no IS NOT NULL";
constexpr const char* kPrinterCountSql = "SELECT COUNT(*) FROM printers";
constexpr const char* kDataSizeSql = "SELECT page_count * page_size FROM pragma_page_count(), pragma_page_size()";
constexpr const char* kNowSql = "SELECT datetime('now','localtime')";

constexpr std::string_view kDot = " \u00b7 ";

#if defined(__x86_64__)
// Fixed when the program is built, while the kernel release beside it in platform_text is read at
// run time.
constexpr const char* kArchitecture = "x86_64";
#elif defined(__aarch64__)
constexpr const char* kArchitecture = "aarch64";
#else
constexpr const char* kArchitecture = "unknown";
#endif

// One integer from a query of no parameters: 0 for any failure.
std::int64_t query_single_value(db::Connection& conn, const char* sql) {
  auto stmt = conn.prepare(sql);
  if (!stmt || stmt->parameter_count() != 0) return 0;
  auto row = stmt->step();
  // A failed step, no row and a NULL or text value all end as 0, which the caller cannot tell from
  // a real count of zero.
  if (!row || !*row || stmt->column_type(0) != SQLITE_INTEGER) return 0;
  return stmt->get_int64(0).value_or(0);
}

// One setting, blank when it cannot be read: the summary never fails, so
// that support can still be asked for when the database does.
std::string setting_or_blank(db::Connection& conn, std::string_view key) {
  return core::get_setting(conn, key).value_or(std::string());
}

// The first match wins. A host is used whatever the type says, so "usb" with a blank name reads as
// LAN when a host is set, and as the print dialog when none is.
std::string printer_description(db::Connection& conn) {
  // Only the stored text "32" gives 58 mm; a blank or unreadable setting reads as 80.
  const std::string width = setting_or_blank(conn, "paper_width") == "32" ? "58" : "80";
  const std::string type = setting_or_blank(conn, "printer_type");
  const std::string name = setting_or_blank(conn, "printer_name");
  const std::string host = setting_or_blank(conn, "printer_host");
  if (type == "dialog") return fmt::format("print dialog, {} mm", width);
  if (type == "usb" && !name.empty()) return fmt::format("USB \"{}\", {} mm", name, width);
  if (!host.empty()) {
    std::string port = setting_or_blank(conn, "printer_port");
    if (port.empty()) port = "9100";
    return fmt::format("LAN {}:{}, {} mm", host, port, width);
  }
  return fmt::format("print dialog, {} mm", width);
}

// Off needs a stored "0"; a blank or unreadable setting reads as on.
std::string on_off(db::Connection& conn, const char* key) { return setting_or_blank(conn, key) == "0" ? "off" : "on"; }

}  // namespace

std::string network_state_text(const lan::LanStatus& status, const NetworkProbe& probe) {
  if (const auto* failed = std::get_if<lan::LanFailed>(&status)) return fmt::format("not running ({})", failed->reason);
  const auto* running = std::get_if<lan::LanRunning>(&status);
  if (!running) return "off";
  // Calling an empty std::function throws, so both probes are tested first. An empty optional does
  // not equal false, so the firewall remark below needs a definite no.
  const std::optional<bool> allowed =
      probe.firewall_allows ? probe.firewall_allows(running->port) : std::optional<bool>();
  const std::optional<std::string> ip = probe.local_ip ? probe.local_ip() : std::nullopt;
  // Where the firewall cannot be read, nothing is said about it.
  return fmt::format("running at http://{}:{}{}", ip.value_or("?"), running->port,
                     allowed == false ? " (firewall: not allowed)" : "");
}

std::string platform_text() {
  struct utsname names {};
  const std::string release = ::uname(&names) == 0 ? names.release : "";
  return fmt::format("linux {} {}", release, kArchitecture);
}

std::string support_summary(db::Connection& conn, const std::string& network_state) {
  const std::int64_t size = query_single_value(conn, kDataSizeSql);
  const std::string copied = db::query_text(conn, kNowSql).value_or(std::string());
  const std::string printer = printer_description(conn);
  std::string phone = setting_or_blank(conn, "phone");
  if (phone.empty()) phone = "no phone";
  std::string last_backup = setting_or_blank(conn, "last_backup");
  if (last_backup.empty()) last_backup = "never";

  std::string text;
  text += "Lumvaro support details\n";
  text += fmt::format("Restaurant: {} ({})\n", setting_or_blank(conn, "restaurant_name"), phone);
  text += fmt::format("App: Lumvaro {}{}{}\n", build_config::kAppVersion, kDot, platform_text());
  text += fmt::format("Features: KOT {}{}Captain app {}\n", on_off(conn, "kot_enabled"), kDot,
                      on_off(conn, "captain_enabled"));
  text += fmt::format("Printer: {}{}kitchen stations: {}\n", printer, kDot, query_single_value(conn, kPrinterCountSql));
  text += fmt::format("Waiter app / KDS: {}\n", network_state);
  text += fmt::format("Last backup: {}\n", last_backup);
  // Bytes over 1024 * 1024, to one decimal: 640 pages of 4096 bytes are 2621440 bytes, shown as
  // 2.5 MB.
  text += fmt::format("Data: {} items{}{} tables{}{} bills{}{:.1f} MB\n", query_single_value(conn, kItemCountSql), kDot,
                      query_single_value(conn, kTableCountSql), kDot, query_single_value(conn, kBillCountSql), kDot,
                      static_cast<double>(size) / 1048576.0);
  text += fmt::format("Copied: {}", copied);
  return text;
}

}  // namespace safety
