// The usage report and the support summary, on one small restaurant.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "build_config.h"
#include "command_db.h"
#include "core/pin.h"
#include "safety/diagnostics_commands.h"
#include "safety/support.h"
#include "safety/usage.h"

namespace safety {
namespace {

// Planted in the settings so that expect_no_secret can look for it in what the commands answer.
constexpr const char* kAccountKey = "ACCOUNT-KEY-never-sent";
// Searched for as plain text, so no other fixture value that reaches a report may contain these
// four digits.
constexpr const char* kPin = "4721";

class DiagnosticsTest : public testing_support::CommandDb {
 protected:
  // The unary plus turns the lambda into a plain function pointer. The empty probe has no status
  // function, so support_details falls back to the default network status.
  DiagnosticsTest() : CommandDb({+[] { return diagnostics_commands(NetworkProbe{}); }}) {}

  void SetUp() override {
    CommandDb::SetUp();
    // Clears rows that would disturb the exact counts below; tables that refer to items are
    // emptied before items. Without last_backup the reports must show that no backup was made.
    exec(
        "DELETE FROM item_addon_groups; DELETE FROM item_variants; DELETE FROM items; DELETE FROM dining_tables;"
        "DELETE FROM settings WHERE key IN ('last_backup', 'printer_type', 'printer_host', 'printer_port');");
    exec(
        "INSERT INTO items (category_id, name, price) VALUES ((SELECT MIN(id) FROM categories), 'Misal Pav', 9000),"
        "((SELECT MIN(id) FROM categories), 'Poha', 4000)");
    exec("INSERT INTO printers (name, host) VALUES ('Kitchen', '192.168.1.50')");
    // The database gets just the hash of the PIN, so both the PIN and the hash have to stay out of
    // the answers.
    insert("INSERT INTO users (name, pin_hash, role) VALUES ('Ravi', ?1, 'cashier')", core::hash_pin(kPin));
    for (const auto& [key, value] : std::vector<std::pair<const char*, const char*>>{{"restaurant_name", "Hotel Surya"},
                                                                                     {"phone", "98220 12345"},
                                                                                     {"business_type", "restaurant"},
                                                                                     {"language", "mr"},
                                                                                     {"partner_code", "PUNE7"},
                                                                                     {"kot_enabled", "1"},
                                                                                     {"captain_enabled", "0"},
                                                                                     {"gst_enabled", "1"},
                                                                                     {"loyalty_enabled", "1"},
                                                                                     {"lan_enabled", "0"},
                                                                                     {"printer_type", "usb"},
                                                                                     {"printer_name", "TVS RP3160"},
                                                                                     {"paper_width", "32"},
                                                                                     {"setup_done", "1"},
                                                                                     {"account_key", kAccountKey}}) {
      set_setting(key, value);
    }
    // Today: two paid bills (one created yesterday, settled today), a running
    // order of a waiter. Yesterday: only a cancelled order. Two days ago:
    // only a KOT. Ten days ago: a bill outside a week's window.
    const char* order_sql =
        "INSERT INTO orders (order_type, status, total, waiter_id, bill_no, created_at, settled_at) "
        "VALUES (?1, ?2, ?3, ?4, ?5, datetime('now','localtime',?6), "
        "CASE WHEN ?7 IS NULL THEN NULL ELSE datetime('now','localtime',?7) END)";
    // The last two arguments are SQLite date modifiers for creation and settlement; a null
    // settlement leaves settled_at NULL, as for the running and the cancelled order.
    insert(order_sql, "dine_in", "paid", 12345, 3, "B1", "-0 days", "-0 days");
    insert(order_sql, "takeaway", "paid", 12399, nullptr, "B2", "-1 days", "-0 days");
    insert(order_sql, "dine_in", "running", 0, 3, nullptr, "-0 days", nullptr);
    insert(order_sql, "delivery", "cancelled", 5000, nullptr, nullptr, "-1 days", nullptr);
    // The id is kept for the KOT below, which hangs on this ten-day-old bill but is dated two days
    // ago. It shows that KOTs are counted by their own date, not by their order's.
    const std::int64_t old = insert(order_sql, "dine_in", "paid", 20000, nullptr, "B0", "-10 days", "-10 days");
    insert("INSERT INTO kots (order_id, kot_no, created_at) VALUES (?1, 1, datetime('now','localtime','-2 days'))",
           old);
  }

  // Asks SQLite for the local date, the same clock the rows were stamped with; day(2) applies the
  // modifier "-2 days".
  std::string day(int back) { return rows("SELECT date('now','localtime',?1)", fmt::format("-{} days", back)); }
  void expect_no_secret(const std::string& text) {
    EXPECT_EQ(text.find(kAccountKey), std::string::npos);
    EXPECT_EQ(text.find(kPin), std::string::npos);
    const std::string hashes = rows("SELECT pin_hash FROM users ORDER BY id");
    // Checks the stored hashes one line at a time. For "ab\ncd" it takes 0 to 2, then 3 to 5, and
    // stops at 6; min() stands in for the missing newline after the last one. An empty hash would
    // be found in any text and fail the check.
    for (std::size_t at = 0; at < hashes.size();) {
      const std::size_t end = std::min(hashes.find('\n', at), hashes.size());
      EXPECT_EQ(text.find(hashes.substr(at, end - at)), std::string::npos);
      at = end + 1;
    }
  }
};

TEST_F(DiagnosticsTest, UsageReportOfAWeek) {
  const std::string report = call("usage_report", R"({"days": 7})");
  // Counted from the database rather than written down, so users it already held besides Ravi do
  // not matter.
  const std::string staff = rows("SELECT COUNT(*) FROM users WHERE active = 1");
  // Days run from oldest to newest, and days without activity are left out. Today's bills are
  // 12345 and 12399: their mean is 12372 hundredths, shown as 123, cut rather than rounded. The
  // bill created yesterday counts today, when it was settled. Order types count paid bills, so the
  // running dine-in and the cancelled delivery add nothing there, yet the running order does count
  // among waiterOrders. The ten-day-old bill is outside the window but still part of totalBills,
  // which is 3.
  EXPECT_EQ(report, R"({"days":[)"
                    R"({"avgBill":0,"bills":0,"cancelled":0,"day":")" +
                        day(2) +
                        R"(","delivery":0,"dineIn":0,"kots":1,"takeaway":0,"waiterOrders":0},)"
                        R"({"avgBill":0,"bills":0,"cancelled":1,"day":")" +
                        day(1) +
                        R"(","delivery":0,"dineIn":0,"kots":0,"takeaway":0,"waiterOrders":0},)"
                        R"({"avgBill":123,"bills":2,"cancelled":0,"day":")" +
                        day(0) +
                        R"(","delivery":0,"dineIn":1,"kots":0,"takeaway":1,"waiterOrders":2}],)"
                        R"("snapshot":{"businessType":"restaurant","captain":false,"gst":true,"items":2,)"
                        R"("kitchenPrinters":1,"kot":true,"language":"mr","lastBackup":"","loyalty":true,)"
                        R"("outlet":"Hotel Surya","paperWidth":"32","partnerCode":"PUNE7","phone":"98220 12345",)"
                        R"("printer":"usb","setupDone":true,"staff":)" +
                        staff + R"(,"tables":0,"totalBills":3,"waiterAppServer":false}})");
  expect_no_secret(report);
}

TEST_F(DiagnosticsTest, UsageWindowIsClamped) {
  struct Case {
    int days;
    std::vector<std::string> want;
  };
  // Zero and negative values still give today. With 2, yesterday appears through its cancelled
  // order alone. With 40 the window reaches the bill of ten days ago; how far it may stretch at
  // most is not pinned here.
  for (const Case& c : std::vector<Case>{
           {0, {day(0)}}, {-3, {day(0)}}, {2, {day(1), day(0)}}, {40, {day(10), day(2), day(1), day(0)}}}) {
    const auto report = nlohmann::json::parse(call("usage_report", nlohmann::json{{"days", c.days}}));
    std::vector<std::string> got;
    for (const auto& d : report["days"]) got.push_back(d["day"]);
    EXPECT_EQ(got, c.want) << c.days;
  }
}

TEST_F(DiagnosticsTest, SupportSummary) {
  const std::string answer = nlohmann::json::parse(call("support_details")).get<std::string>();
  // The copying time changes with each run, so it is cut out of the answer and put back into the
  // expected text; 8 is the length of "Copied: ". Its own length is checked further down.
  const std::string copied = answer.substr(answer.rfind("Copied: ") + 8);
  // The size comes from the database's pages, in units of 1048576 bytes: 256 pages of 4096 bytes
  // would show as 1.0 MB.
  const double mb =
      std::stod(rows("SELECT page_count * page_size FROM pragma_page_count(), pragma_page_size()")) / 1048576.0;
  // A paper width of 32 is shown as 58 mm, the deleted last_backup as "never", and the empty probe
  // as a waiter app that is off.
  EXPECT_EQ(answer, fmt::format("Lumvaro support details\n"
                                "Restaurant: Hotel Surya (98220 12345)\n"
                                "App: Lumvaro {} \u00b7 {}\n"
                                "Features: KOT on \u00b7 Captain app off\n"
                                "Printer: USB \"TVS RP3160\", 58 mm \u00b7 kitchen stations: 1\n"
                                "Waiter app / KDS: off\n"
                                "Last backup: never\n"
                                "Data: 2 items \u00b7 0 tables \u00b7 3 bills \u00b7 {:.1f} MB\n"
                                "Copied: {}",
                                build_config::kAppVersion, platform_text(), mb, copied));
  EXPECT_EQ(copied.size(), 19u) << copied;
  // Ties this test to a Linux build.
  EXPECT_TRUE(platform_text().starts_with("linux ")) << platform_text();
  expect_no_secret(answer);
}

TEST_F(DiagnosticsTest, PrinterDescriptions) {
  struct Case {
    const char* type;
    const char* name;
    const char* host;
    const char* port;
    const char* width;
    const char* want;
  };
  // The type alone does not decide: "usb" without a name falls back to the network printer if a
  // host is set, and "lan" without a host to the print dialog, while "dialog" ignores a host. An
  // empty port becomes 9100. Of these widths just "32" gives 58 mm; "48", an empty value and even
  // "58" give 80 mm, as the setting is not in millimetres.
  const std::vector<Case> cases = {
      {"dialog", "", "10.0.0.9", "", "32", "print dialog, 58 mm"},
      {"usb", "TVS", "", "", "48", "USB \"TVS\", 80 mm"},
      {"usb", "", "10.0.0.9", "", "", "LAN 10.0.0.9:9100, 80 mm"},
      {"lan", "", "10.0.0.9", "9101", "58", "LAN 10.0.0.9:9101, 80 mm"},
      {"lan", "", "", "", "48", "print dialog, 80 mm"},
  };
  for (const Case& c : cases) {
    // All five settings are written on each pass, empty ones too, so no case inherits a value from
    // the one before.
    set_setting("printer_type", c.type);
    set_setting("printer_name", c.name);
    set_setting("printer_host", c.host);
    set_setting("printer_port", c.port);
    set_setting("paper_width", c.width);
    const std::string answer = nlohmann::json::parse(call("support_details")).get<std::string>();
    // The line break in front and the "kitchen" part behind pin the whole description, so extra
    // text on either side would not pass.
    EXPECT_NE(answer.find(fmt::format("\nPrinter: {} \u00b7 kitchen", c.want)), std::string::npos) << answer;
  }
}

TEST(NetworkStateTest, FromTheServiceStatus) {
  // The members are, in order, the address, the firewall answer for a port, and the status
  // function, left empty because the status is passed in directly. An optional holding false means
  // the firewall is known to block the port.
  const NetworkProbe known_blocked{[] { return std::optional<std::string>("192.168.1.20"); },
                                   [](std::uint16_t) { return std::optional<bool>(false); },
                                   {}};
  // Empty optionals mean that neither the address nor the firewall's state could be found out,
  // which is different from a known "not allowed".
  const NetworkProbe unknown{
      [] { return std::optional<std::string>(); }, [](std::uint16_t) { return std::optional<bool>(); }, {}};
  // Once the service is off, a known address and firewall answer add nothing to the text.
  EXPECT_EQ(network_state_text(lan::LanOff{}, known_blocked), "off");
  EXPECT_EQ(network_state_text(lan::LanRunning{8088}, known_blocked),
            "running at http://192.168.1.20:8088 (firewall: not allowed)");
  // An unknown address becomes "?", and an unknown firewall state is passed over in silence
  // instead of being shown as blocked.
  EXPECT_EQ(network_state_text(lan::LanRunning{8088}, unknown), "running at http://?:8088");
  // The failure's own sentence goes into the brackets unchanged. The port beside it, empty here
  // and 8787 in the next case, does not alter the text.
  EXPECT_EQ(
      network_state_text(lan::LanFailed{"The waiter app could not start on port 80: Permission denied.", {}}, unknown),
      "not running (The waiter app could not start on port 80: Permission denied.)");
  EXPECT_EQ(
      network_state_text(
          lan::LanFailed{"Port 8787 is used by another program. Choose another port in Settings → Waiter app.", 8787},
          unknown),
      "not running (Port 8787 is used by another program. Choose another port in Settings → Waiter app.)");
}

}  // namespace
}  // namespace safety
