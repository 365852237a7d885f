// A disk too full for the copy an upgrade keeps before it rewrites a row, met
// by the real program: the till opens, and the owner is told what waits.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <chrono>
#include <string>
#include <thread>

#include "core/db.h"
#include "db_files.h"
#include "headless_app.h"
#include "query_value.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing_support::HeadlessProcess;
using testing_support::TempDir;

// The copies kept before an upgrade, beside the database or moved into the
// backup folder, but `other`.
std::size_t copies_kept(const fs::path& data, const std::string& other) {
  std::size_t found = 0;
  for (const fs::path& folder : {data, data / "backups"}) {
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
      const std::string name = it->path().filename().string();
      found += name.starts_with("lumvaro-before-upgrade-") && name.ends_with(".db") && name != other ? 1 : 0;
    }
  }
  return found;
}

// Whose her order is filed under: Ramesh's record (8), or her own (9).
std::string customer_of_order_12(const fs::path& data) {
  auto conn = db::Connection::open(data / "lumvaro.db");
  if (!conn) return conn.error().text;
  return testing_support::query_rows(*conn, "SELECT customer_id FROM orders WHERE id = 12");
}

// The one-time mend of the customers an earlier upgrade mixed up keeps its
// copy of the file first. On a disk without room for it the till opens with
// the orders as they were, and the owner's and managers' header alerts say
// that the mend waits for space (the page shows it from the notices'
// list); standard error and the report queued for the vendor name the same.
// Once there is room, the next start mends, and the alert is gone.
TEST(FullDisk, TheCustomersMendWaitsInTheOwnersAlertsUntilThereIsRoom) {
  TempDir dir;
  TempDir home;
  const fs::path data = fs::canonical(dir.path());
  const std::string kept = "lumvaro-before-upgrade-20261216-101500.db";
  const testing_support::MixedUpCustomers phones;
  ASSERT_NO_FATAL_FAILURE(testing_support::make_mixed_up_customers(data / "lumvaro.db", data / kept));
  const fs::path preload = HeadlessProcess::binary_from_env().parent_path() / "liblumvaro_full_disk.so";
  ASSERT_TRUE(fs::exists(preload)) << preload;

  {
    HeadlessProcess program;
    auto started = program.start(HeadlessProcess::binary_from_env(), data,
                                 {{"HOME", home.path().string()},
                                  {"LD_PRELOAD", preload.string()},
                                  {"LUMVARO_TEST_FULL_DISK", (data / "lumvaro.db").string()},
                                  // Room for the day's work, not for a copy of the file.
                                  {"LUMVARO_TEST_DISK_ROOM", std::to_string(64 << 20)}});
    ASSERT_TRUE(started) << started.error();
    const auto notices = program.call("list_customer_notices");
    ASSERT_EQ(notices.status, 200) << notices.body;
    EXPECT_EQ(json::parse(notices.body), json::parse(R"({"entries":[],"more":0,"mendWaits":"disk_full"})"));
    const auto order = program.call("get_order", R"({"id":12})");
    ASSERT_EQ(order.status, 200) << order.body;
    EXPECT_EQ(json::parse(order.body)["customerPhone"], phones.ramesh);
    // The till takes orders meanwhile.
    const json tea = {{"name", "Tea"}, {"price", 2000}, {"taxRate", 5.0}, {"qty", 1}};
    const auto saved = program.call(
        "save_order",
        json{{"input", {{"id", nullptr}, {"orderType", "takeaway"}, {"items", json::array({tea})}}}}.dump());
    EXPECT_EQ(saved.status, 200) << saved.body;
    EXPECT_EQ(program.terminate(), 0);
    const std::string said =
        "Lumvaro has not yet mended the customers an earlier upgrade mixed up, because no copy of the database could "
        "be kept first: There is not enough free space on this computer's disk to keep a copy of the database before "
        "the upgrade.";
    EXPECT_NE(program.stderr_text().find(said + "\n"), std::string::npos) << program.stderr_text();
    auto conn = db::Connection::open(data / "lumvaro.db");
    ASSERT_TRUE(conn) << conn.error();
    EXPECT_EQ(testing_support::query_rows(*conn,
                                          "SELECT json_extract(payload, '$.message') FROM telemetry_queue "
                                          "WHERE json_extract(payload, '$.kind') = 'upgrade_held_back'"),
              said);
  }
  EXPECT_EQ(customer_of_order_12(data), "8");
  EXPECT_EQ(copies_kept(data, kept), 0u);

  // With room, the next start mends: as far as the file alone shows at
  // once, and the rest once the backup thread finds the copy of the mixing
  // upgrade, which it moved into the backup folder meanwhile.
  HeadlessProcess program;
  auto started = program.start(HeadlessProcess::binary_from_env(), data, {{"HOME", home.path().string()}});
  ASSERT_TRUE(started) << started.error();
  const auto notices = program.call("list_customer_notices");
  ASSERT_EQ(notices.status, 200) << notices.body;
  EXPECT_EQ(json::parse(notices.body)["mendWaits"], nullptr) << notices.body;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  std::string phone;
  while (phone != phones.priya && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const auto order = program.call("get_order", R"({"id":12})");
    ASSERT_EQ(order.status, 200) << order.body;
    phone = json::parse(order.body)["customerPhone"];
  }
  EXPECT_EQ(phone, phones.priya) << "her order was not given back to her";
  EXPECT_EQ(program.terminate(), 0);
  EXPECT_EQ(customer_of_order_12(data), "9");
  // The start's copy, and the one the backup thread kept before it mended.
  EXPECT_EQ(copies_kept(data, kept), 2u);
}

}  // namespace
