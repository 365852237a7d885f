#pragma once
// A migrated database in a fresh folder, with the first owner (id 1) signed
// up under the build's default PIN, and small helpers to add rows directly;
// and the back office's commands on a migrated database, called the way the
// page calls them.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "backoffice/day_close_commands.h"
#include "backoffice/purchase_commands.h"
#include "backoffice/recipe_commands.h"
#include "backoffice/report_fixture.h"
#include "backoffice/search_commands.h"
#include "backoffice/stock_commands.h"
#include "backoffice/table_editor_commands.h"
#include "build_config.h"
#include "command_db.h"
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
    check(db::execute(conn_,
                      "INSERT INTO users (name, pin_hash, role, active, permissions) VALUES (?1, ?2, ?3, ?4, ?5)", name,
                      core::hash_pin(pin), role, active, permissions));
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

// The table editor, stock, recipe, day close, purchase and search commands.
// Rows they do not write themselves are added with plain SQL; the shared
// report fixture on request.
class CommandsDb : public ::testing_support::CommandDb {
 protected:
  CommandsDb()
      : CommandDb({table_editor_commands, stock_commands, recipe_commands, day_close_commands, purchase_commands,
                   search_commands}) {}

  void seed_fixture() {
    auto locked = state_->lock();
    auto seeded = seed_report_fixture(*locked);
    ASSERT_TRUE(seeded) << seeded.error();
  }

  nlohmann::json call_json(std::string_view name, const nlohmann::json& args) {
    const std::string text = call(name, args);
    auto parsed = nlohmann::json::parse(text, nullptr, false);
    EXPECT_FALSE(parsed.is_discarded()) << name << ": " << text;
    return parsed;
  }
};

}  // namespace backoffice::test
