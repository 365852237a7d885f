#pragma once
// A migrated database in a fresh folder, with the first owner (id 1) signed
// up under the build's default PIN, and small helpers to add rows directly.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "build_config.h"
#include "core/db.h"
#include "core/pin.h"
#include "migrated_db.h"
#include "query_value.h"
#include "temp_dir.h"

namespace backoffice::test {

inline constexpr std::int64_t kOwnerId = 1;
inline const std::string kOwnerPin = build_config::kDefaultOwnerPin;

class TestDb {
 public:
  TestDb() : conn_(testing_support::open_migrated_db(dir_ / "lumvaro.db")) {}
  db::Connection& conn() { return conn_; }
  // Moves the connection out, for an AppState.
  db::Connection take() { return std::move(conn_); }

  // Inserts a staff member as stored data, bypassing the save rules.
  std::int64_t add_user(std::string_view name, std::string_view pin, std::string_view role, bool active = true,
                        std::string_view permissions = "") {
    check(db::execute(conn_, "INSERT INTO users (name, pin_hash, role, active, permissions) VALUES (?1, ?2, ?3, ?4, ?5)",
                      name, core::hash_pin(pin), role, active, permissions));
    return conn_.last_insert_rowid();
  }
  void exec(std::string_view sql) { check(conn_.exec(sql)); }
  std::string text(std::string_view sql) { return testing_support::query_text(conn_, sql); }

 private:
  template <class R>
  static void check(const R& result) {
    if (!result) throw std::runtime_error(result.error().text);
  }
  testing_support::TempDir dir_;
  db::Connection conn_;
};

}  // namespace backoffice::test
