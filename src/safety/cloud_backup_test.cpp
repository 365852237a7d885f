/*
 * Runs cloud backup and restore end to end: most cases send the commands through the dispatcher,
 * wait for the worker's answer, and then read the live database and its folder. Crafted envelopes
 * are sealed here with CloudSealer under the fixture's own account key, so they pass the tag check
 * and reach the later checks. One case calls cloud_restore directly, because it needs a disk whose
 * free space the test decides. A refusal is judged by what it leaves behind as well as by its
 * text: the rows, the scratch files and the backup folder.
 */
#include "safety/cloud_backup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <optional>
#include <regex>
#include <utility>
#include <string>
#include <vector>

#include "command_db.h"
#include "db_files.h"
#include "safety/backup_commands.h"
#include "safety/restore.h"

namespace safety {
namespace {

namespace fs = std::filesystem;
using testing_support::ScopedEnv;

// Gives a test a live database with a known key, restaurant name and single item, and turns
// answers into plain strings and bytes that one EXPECT_EQ can judge.
class CloudBackupTest : public testing_support::CommandDb {
 protected:
  CloudBackupTest() : CommandDb({safety::backup_commands}) {}

  void SetUp() override {
    CommandDb::SetUp();
    // The folder has to exist before a restore runs: refused restores are checked with
    // fs::is_empty on it, which throws for a missing path.
    fs::create_directories(dir_ / "backups");
    set_setting("backup_dir", (dir_ / "backups").string());
    set_setting("restaurant_name", "Hotel Surya");
    set_setting("account_key", "owner secret 42");
    // One item alone, so that a query for the item names answers a single word: 'Misal Pav' from
    // the backup, or 'Poha' where a test renamed it afterwards.
    exec(
        "DELETE FROM items; INSERT INTO items (category_id, name, price) "
        "VALUES ((SELECT MIN(id) FROM categories), 'Misal Pav', 9000)");
  }

  // Sends the invocation and waits for its one answer (run-time commands
  // answer from a worker).
  std::future<host::Answer> send(std::string_view name, host::Payload payload) {
    // Shared with the reply, since a worker may answer after this function has returned and its
    // locals are gone.
    auto promise = std::make_shared<std::promise<host::Answer>>();
    auto future = promise->get_future();
    host::Invocation invocation{std::string(name), std::move(payload), {}, host::Reply([promise](host::Answer a) {
                                  promise->set_value(std::move(a));
                                })};
    EXPECT_TRUE(dispatcher_.invoke(app_, invocation)) << name;
    return future;
  }
  host::Bytes backup_file() {
    auto answer = send("cloud_backup_file", nlohmann::json::object()).get();
    EXPECT_EQ(answer.kind, host::Answer::Kind::Bytes) << answer.text;
    return answer.bytes;
  }
  // Folds both outcomes into one string: a refusal comes back as "error: " and its text, a success
  // as the JSON text of the answer.
  std::string restore(host::Payload payload) {
    auto answer = send("cloud_restore", std::move(payload)).get();
    return answer.kind == host::Answer::Kind::Error ? "error: " + answer.text : answer.text;
  }
  std::string setting(std::string_view key) { return rows("SELECT value FROM settings WHERE key = ?1", key); }
  // The names of scratch files still in the data folder, told by their prefixes. The database and
  // a test's own crafted.db do not match, so an empty list means that the run cleaned up after
  // itself.
  std::vector<std::string> scratch_files() {
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(dir_.path())) {
      const std::string name = entry.path().filename().string();
      if (name.starts_with("cloud-") || name.starts_with("restore-")) left.push_back(name);
    }
    return left;
  }

  ScopedEnv no_data_dir_{"LUMVARO_DATA_DIR", nullptr};
};

TEST_F(CloudBackupTest, RoundTripKeepsThisPcsKeyFolderAndPort) {
  const host::Bytes file = backup_file();
  ASSERT_GT(file.size(), 33u);
  EXPECT_TRUE(scratch_files().empty());

  // Values are changed after the backup so that the ones read later show which side won: the item
  // and the restaurant name must come from the file, the backup folder and the port from this PC.
  exec("UPDATE items SET name = 'Poha'");
  set_setting("restaurant_name", "Hotel Changed");
  set_setting("setup_done", "0");
  set_setting("backup_dir", (dir_ / "elsewhere").string());
  set_setting("lan_port", "9191");

  EXPECT_EQ(restore(file), R"({"changed":0,"name":"Hotel Surya"})");

  EXPECT_EQ(rows("SELECT name FROM items ORDER BY id"), "Misal Pav");
  EXPECT_EQ(setting("setup_done"), "1");
  EXPECT_EQ(setting("account_key"), "owner secret 42");
  EXPECT_EQ(setting("backup_dir"), (dir_ / "elsewhere").string());
  EXPECT_EQ(setting("lan_port"), "9191");
  EXPECT_EQ(rows("PRAGMA integrity_check"), "ok");
  EXPECT_TRUE(scratch_files().empty());
}

TEST_F(CloudBackupTest, RefusedRestoresChangeNothingAndLeaveNoFile) {
  const host::Bytes file = backup_file();
  // Makes the live rows differ from the file: had a refused restore gone through, the name would
  // read 'Misal Pav' again.
  exec("UPDATE items SET name = 'Poha'");
  // A file of the right key whose content is not one of our databases.
  const std::string text = "Table 4: two chai";
  const CloudKey key = *backup_cipher("owner secret 42");
  auto sealer = *CloudSealer::start(key, *fresh_nonce());
  ASSERT_TRUE(sealer.add(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size())));
  const host::Bytes not_a_database = *sealer.finish();

  // Under another key the tag of the good file no longer matches, which is answered as a wrong
  // key.
  set_setting("account_key", "another restaurant");
  EXPECT_EQ(restore(file), std::string("error: ") + kWrongAccountKey);
  EXPECT_EQ(restore(nlohmann::json{{"file", "x"}}), "error: No backup received.");
  // Five bytes are fewer than the header. The answer names the kind of file, though the stored key
  // is wrong too, because the header is judged before the key is used.
  EXPECT_EQ(restore(host::Bytes{'h', 'e', 'l', 'l', 'o'}), std::string("error: ") + kNotCloudBackup);
  // With the right key back, the envelope opens and unpacks cleanly, so the refusal has to come
  // from the restore's own look at the content.
  set_setting("account_key", "owner secret 42");
  EXPECT_EQ(restore(not_a_database), std::string("error: ") + kNotABackup);

  EXPECT_EQ(rows("SELECT name FROM items ORDER BY id"), "Poha");
  EXPECT_TRUE(scratch_files().empty());
  EXPECT_TRUE(fs::is_empty(dir_ / "backups")) << "no safety backup for a refused file";
}

// The cloud restore holds a file to the same judgement as a local one: a
// rule trigger replaced in it never runs, and a file without an active owner
// is refused. Each file is sealed with this PC's key, as every file the
// service hands back is.
TEST_F(CloudBackupTest, CraftedFilesAreJudgedByTheirTablesAlone) {
  // This order goes into the backup made next, so a restore that works brings back exactly one
  // order.
  exec("INSERT INTO orders (order_type, status, bill_no, total) VALUES ('takeaway', 'paid', 'LM1', 9000)");
  const fs::path made = nlohmann::json::parse(call("backup_database")).get<std::string>();
  struct Case {
    const char* name;
    const char* sql;  // run on the database file before it is sealed
    std::string want;
  };
  const Case cases[] = {
      {"a rule trigger replaced by one that empties the orders",
       "DROP TRIGGER stored_rule_orders_insert;"
       "CREATE TRIGGER stored_rule_orders_insert BEFORE INSERT ON settings BEGIN DELETE FROM orders; END;",
       R"({"changed":0,"name":"Hotel Surya"})"},
      {"every staff member inactive", "UPDATE users SET active = 0;", std::string("error: ") + kBackupWithoutOwner},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path crafted = dir_ / "crafted.db";
    // A fresh copy for each case, so that the SQL of one does not carry over into the next.
    fs::copy_file(made, crafted, fs::copy_options::overwrite_existing);
    {
      // The scope closes the connection before the file's bytes are read, so that the change is in
      // the file that gets sealed.
      auto conn = db::Connection::open(crafted);
      ASSERT_TRUE(conn) << conn.error();
      testing_support::PastTheRules past(*conn);
      ASSERT_TRUE(conn->exec(c.sql));
    }
    const std::string bytes = testing_support::file_bytes(crafted);
    auto sealer = *CloudSealer::start(*backup_cipher("owner secret 42"), *fresh_nonce());
    ASSERT_TRUE(sealer.add(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size())));
    const host::Bytes file = *sealer.finish();
    // Empties the live orders, so the count afterwards tells what happened: 1 means the file was
    // restored and its trigger did not run, 0 is right only for the refused file.
    exec("DELETE FROM orders");

    EXPECT_EQ(restore(file), c.want);

    EXPECT_EQ(rows("SELECT COUNT(*) FROM orders"), c.want.starts_with("error") ? "0" : "1");
    EXPECT_EQ(rows("SELECT active FROM users"), "1");
    EXPECT_TRUE(scratch_files().empty());
  }
}

TEST(UnpackLimit, AHundredTimesTheFileAndNeverLessThan256MiB) {
  constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;
  // Around the floor: 2 MiB times 100 is 200 MiB and is raised to 256 MiB, while 10 MiB gives 1000
  // MiB by the ratio alone.
  const std::pair<std::uint64_t, std::uint64_t> cases[] = {
      {0, 256 * kMiB}, {2 * kMiB, 256 * kMiB}, {10 * kMiB, 1000 * kMiB}, {512 * kMiB, 51200 * kMiB}};
  for (const auto& [size, want] : cases) EXPECT_EQ(unpack_limit(size), want) << size;
}

// An envelope sealed with the right key whose content unpacks without end is
// cut off at the limit, or before the disk's last gigabyte, whichever comes
// first; the disk here is a reader that counts what was written.
TEST_F(CloudBackupTest, UnpackingStopsAtItsLimitOrBeforeTheDisksLastGigabyte) {
  constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;
  const CloudKey key = *backup_cipher("owner secret 42");
  auto sealer = *CloudSealer::start(key, *fresh_nonce());
  const std::vector<std::uint8_t> zeros(kMiB, 0);
  // 16 MiB of zeros shrink to under 64 KiB, far beyond the ratio of a real database.
  for (int i = 0; i < 16; ++i) ASSERT_TRUE(sealer.add(zeros));
  const host::Bytes envelope = *sealer.finish();
  ASSERT_LT(envelope.size(), 64 * 1024u);
  exec("UPDATE items SET name = 'Poha'");

  struct Case {
    const char* name;
    std::uint64_t most_bytes;
    std::uint64_t free_at_start;
    const char* want;
  };
  // Each case leaves one check able to refuse: the first has a terabyte free but a limit of 2 MiB,
  // the second a limit of 64 MiB, above the 16 MiB inside, but just 2 MiB to spare on the disk.
  const Case cases[] = {
      {"past the limit", 2 * kMiB, std::uint64_t{1} << 40, kCloudTooLarge},
      {"into the disk's last gigabyte", 64 * kMiB, kFreeSpaceKept + 2 * kMiB, kCloudNoRoom},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::uint64_t largest = 0;
    const UnpackRoom room{c.most_bytes, [&](const fs::path& folder) -> std::optional<std::uint64_t> {
                            std::uint64_t written = 0;
                            for (const auto& entry : fs::directory_iterator(folder)) {
                              if (entry.path().filename().string().starts_with("cloud-restore-")) {
                                written += fs::file_size(entry.path());
                              }
                            }
                            largest = std::max(largest, written);
                            // The smaller of the two is subtracted, so the unsigned result stops
                            // at zero and does not wrap to a huge free space.
                            return c.free_at_start - std::min(written, c.free_at_start);
                          }};
    const auto restored = cloud_restore(*state_, envelope, room);
    ASSERT_FALSE(restored);
    EXPECT_EQ(restored.error().text, c.want);
    // A piece is judged before it is written, so the scratch file stays within 2 MiB in both cases
    // and does not overshoot by the last piece.
    EXPECT_LE(largest, 2 * kMiB);
    EXPECT_EQ(rows("SELECT name FROM items ORDER BY id"), "Poha");
    EXPECT_TRUE(scratch_files().empty());
    EXPECT_TRUE(fs::is_empty(dir_ / "backups"));
  }
}

TEST_F(CloudBackupTest, NoAccountKeyMakesNoFileAndKeepsTheLastUpload) {
  // Spaces and tabs are trimmed away, so this counts as no key. The database has already been
  // copied when that is found, which is why the scratch files are checked as well.
  set_setting("account_key", " \t");
  set_setting("cloud_backup_last", "2026-10-01 09:00:00");
  auto answer = send("cloud_backup_file", nlohmann::json::object()).get();
  EXPECT_EQ(answer.kind, host::Answer::Kind::Error);
  EXPECT_EQ(answer.text, kNoAccountKey);
  EXPECT_EQ(setting("cloud_backup_last"), "2026-10-01 09:00:00");
  EXPECT_TRUE(scratch_files().empty());
}

TEST_F(CloudBackupTest, TwoBackupsAtOnceAreBothWhole) {
  // Enough rows that the copies take some time and the two runs can overlap.
  for (int i = 0; i < 300; ++i)
    insert("INSERT INTO telemetry_queue (payload) VALUES (?1)", testing_support::filler_report(300));
  // Both are sent before either answer is awaited. Sharing one scratch name could let one run seal
  // a copy the other is still writing.
  auto first = send("cloud_backup_file", nlohmann::json::object());
  auto second = send("cloud_backup_file", nlohmann::json::object());
  for (auto* future : {&first, &second}) {
    const host::Answer answer = future->get();
    ASSERT_EQ(answer.kind, host::Answer::Kind::Bytes) << answer.text;
    std::size_t size = 0;
    // Opening checks the tag and the gzip checksum. The size then shows that the rows are inside:
    // more than 90,000 bytes.
    ASSERT_TRUE(open_cloud_file(answer.bytes, "owner secret 42", [&](std::span<const std::uint8_t> piece) {
      size += piece.size();
      return base::Status();
    }));
    EXPECT_GT(size, 300u * 300u);
  }
  EXPECT_TRUE(scratch_files().empty());
}

TEST_F(CloudBackupTest, DoneStoresAndAnswersTheLocalTime) {
  const std::string answer = call("cloud_backup_done");
  EXPECT_TRUE(std::regex_match(answer, std::regex(R"("\d{4}-\d\d-\d\d \d\d:\d\d:\d\d")"))) << answer;
  // The command answers a JSON string, so the stored value gets quotes before the two are
  // compared.
  EXPECT_EQ("\"" + setting("cloud_backup_last") + "\"", answer);
}

}  // namespace
}  // namespace safety
