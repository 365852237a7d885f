#pragma once
// Database files as the disk may leave them: whole, with changes still in the
// WAL journal, or with pages that no longer read as pages. Header-only, for
// tests that link the core.

#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/db.h"
#include "core/settings.h"
#include "migrated_db.h"

namespace testing_support {

// A queued report of `bytes` bytes that only takes room: a JSON object, as
// every report is.
inline std::string filler_report(std::size_t bytes, char fill = 'x') {
  return R"({"n":")" + std::string(bytes - 8, fill) + R"("})";
}

inline std::string file_bytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Overwrites the head of every page from `first_page` (1-based) to the end,
// where each b-tree page keeps its type and cell pointers.
inline void garble_pages(const std::filesystem::path& file, std::size_t first_page) {
  std::string bytes = file_bytes(file);
  ASSERT_GE(bytes.size(), 100u);
  std::size_t page_size = (static_cast<unsigned char>(bytes[16]) << 8) | static_cast<unsigned char>(bytes[17]);
  if (page_size == 1) page_size = 65536;
  ASSERT_GT(bytes.size(), (first_page - 1) * page_size) << "the file has no page " << first_page;
  for (std::size_t page = first_page - 1; page * page_size < bytes.size(); ++page) {
    for (std::size_t i = 0; i < 64; ++i) bytes[page * page_size + i] = static_cast<char>(0xA5);
  }
  std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

// The program's schema in WAL mode, opened, written and closed as the program
// does: every change is in the file, the journal is empty.
inline void make_lumvaro_db(const std::filesystem::path& file) {
  auto conn = open_migrated_db(file, Journal::Wal);
  ASSERT_TRUE(conn.checkpoint_and_close());
}

// The program's schema with `settings` stored and `rows` queued reports of
// 400 bytes each: a database that takes a while to copy.
inline void make_large_lumvaro_db(const std::filesystem::path& file,
                                  const std::vector<std::pair<std::string, std::string>>& settings, int rows) {
  make_lumvaro_db(file);
  auto conn = db::Connection::open(file);
  ASSERT_TRUE(conn) << conn.error();
  ASSERT_TRUE(conn->exec("PRAGMA synchronous = OFF; BEGIN"));
  for (const auto& [key, value] : settings) ASSERT_TRUE(core::put_setting(*conn, key, value));
  auto insert = conn->prepare("INSERT INTO telemetry_queue (payload) VALUES (?1)");
  ASSERT_TRUE(insert);
  for (int i = 0; i < rows; ++i) {
    ASSERT_TRUE(insert->bind(1, filler_report(400, static_cast<char>('a' + i % 26))));
    ASSERT_TRUE(insert->run());
    insert->reset();
  }
  ASSERT_TRUE(conn->exec("COMMIT"));
  ASSERT_TRUE(conn->checkpoint_and_close());
}

// A database whose last saves are still in its WAL journal, as a run that
// ended without closing it leaves it, with every page of the file itself
// after the first garbled: SQLite finds it malformed.
inline void make_damaged_db_with_journal(const std::filesystem::path& file) {
  make_lumvaro_db(file);
  auto conn = db::Connection::open(file);
  ASSERT_TRUE(conn) << conn.error();
  ASSERT_TRUE(core::put_setting(*conn, "restaurant_name", "Hotel Surya"));
  conn->close_without_checkpoint();
  ASSERT_GT(std::filesystem::file_size(file.string() + "-wal"), 0u);
  garble_pages(file, 2);
}

// A copy in the rollback-journal mode that backups have, whose schema is
// sound but whose last pages (rows of the telemetry queue) are garbled: only
// reading every page finds the damage.
inline void make_damaged_rollback_db(const std::filesystem::path& file) {
  const std::filesystem::path source = file.string() + ".source";
  make_lumvaro_db(source);
  auto conn = db::Connection::open(source);
  ASSERT_TRUE(conn) << conn.error();
  for (int i = 0; i < 200; ++i) {
    ASSERT_TRUE(db::execute(*conn, "INSERT INTO telemetry_queue (payload) VALUES (?1)", filler_report(400)));
  }
  ASSERT_TRUE(db::execute(*conn, "VACUUM INTO ?1", file.string()));
  conn->close();
  std::filesystem::remove(source);
  ASSERT_FALSE(db::is_wal_database(file));
  const std::size_t pages = std::filesystem::file_size(file) / 4096;
  garble_pages(file, pages - 4);
}

// What a copy cut off part-way leaves where SQLite writes it straight under
// the file's name: the pages written so far, and beside them the rollback
// journal of a program that no longer holds it.
inline void make_cut_off_copy(const std::filesystem::path& file) {
  const std::filesystem::path writing = file.string() + ".writing";
  {
    auto conn = db::Connection::open(writing);
    ASSERT_TRUE(conn) << conn.error();
    // A small cache spills the pages into the file before the copy ends.
    ASSERT_TRUE(conn->exec("PRAGMA journal_mode = DELETE; PRAGMA cache_size = 8; BEGIN; CREATE TABLE copied (x);"));
    for (int i = 0; i < 200; ++i) {
      ASSERT_TRUE(db::execute(*conn, "INSERT INTO copied (x) VALUES (?1)", std::string(400, 'c')));
    }
    std::filesystem::copy_file(writing, file);
    std::filesystem::copy_file(writing.string() + "-journal", file.string() + "-journal");
    ASSERT_TRUE(conn->exec("ROLLBACK"));
  }
  std::filesystem::remove(writing);
  ASSERT_GT(std::filesystem::file_size(file), 0u);
}

// The customers an upgrade of a release with the column rules mixed up: it
// cut Priya's phone, past the rule, to Ramesh's, gave her record the cut
// shorter with " (2)", and filed her order 12 under him, after which a save
// of it renamed his record after her. `copy` is the copy that upgrade kept,
// as the audit log of `file` names it, which shows the order hers.
struct MixedUpCustomers {
  static constexpr std::string_view kPriyaTookItWith = "98400-33333/98400-44444 Priya Nair, Row-House-7, Aundh, Pune";
  std::string ramesh = std::string(kPriyaTookItWith.substr(0, 50));          // his, and hers cut
  std::string priya = std::string(kPriyaTookItWith.substr(0, 46)) + " (2)";  // the one her record was given
};

inline void make_mixed_up_customers(const std::filesystem::path& file, const std::filesystem::path& copy) {
  const MixedUpCustomers phones;
  const std::string taken = "2026-12-12 20:12:00";
  ASSERT_NO_FATAL_FAILURE(make_lumvaro_db(copy));
  {
    auto conn = db::Connection::open(copy);
    ASSERT_TRUE(conn) << conn.error();
    // As the release before the rules left it: her phone past the rule,
    // and her order taken with it.
    as_release_before_rules(*conn);
    ASSERT_TRUE(db::execute(
        *conn, "INSERT INTO customers (id, phone, name) VALUES (8, ?1, 'Ramesh Iyer'), (9, ?2, 'Priya Nair')",
        phones.ramesh, std::string(MixedUpCustomers::kPriyaTookItWith)));
    ASSERT_TRUE(db::execute(*conn,
                            "INSERT INTO orders (id, order_type, customer_id, customer_phone, customer_name, "
                            "created_at) VALUES (12, 'delivery', 9, ?1, 'Priya Nair', ?2)",
                            std::string(MixedUpCustomers::kPriyaTookItWith), taken));
  }
  ASSERT_NO_FATAL_FAILURE(make_lumvaro_db(file));
  auto conn = db::Connection::open(file);
  ASSERT_TRUE(conn) << conn.error();
  ASSERT_TRUE(conn->exec("PRAGMA user_version = 6;"));
  // His record renamed hers by a save of her order: the file alone cannot tell them apart.
  ASSERT_TRUE(db::execute(*conn,
                          "INSERT INTO customers (id, phone, name) VALUES (8, ?1, 'Priya Nair'), (9, ?2, 'Priya Nair')",
                          phones.ramesh, phones.priya));
  ASSERT_TRUE(db::execute(*conn,
                          "INSERT INTO orders (id, order_type, customer_id, customer_phone, customer_name, "
                          "created_at) VALUES (12, 'delivery', 8, ?1, 'Priya Nair', ?2)",
                          phones.ramesh, taken));
  ASSERT_TRUE(db::execute(*conn, "INSERT INTO audit_log (action, detail) VALUES ('value_changed_to_fit', ?1)",
                          "customers row 9, column phone; the value before is in " + copy.filename().string()));
  ASSERT_TRUE(conn->checkpoint_and_close());
}

}  // namespace testing_support
