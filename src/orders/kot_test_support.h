#pragma once
// A migrated restaurant database in a fresh directory, reached through the real
// command table, for the KOT, kitchen and order-list tests. Orders, lines and
// KOTs are written with plain SQL so each test states exactly the rows it needs.

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "command_db.h"
#include "orders/bills.h"
#include "orders/kitchen.h"
#include "orders/kot.h"
#include "orders/kot_commands.h"
#include "orders/load.h"
#include "orders/order_list_commands.h"
#include "orders/order_row_test_support.h"
#include "orders/rearrange.h"
#include "orders/save.h"

namespace orders::testing {

struct LineRow {
  std::string_view name = "Paneer Tikka";
  std::int64_t qty = 1;
  std::int64_t kot_qty = 0;
  std::optional<std::int64_t> item_id = std::nullopt;
  std::string_view variant_name = "";
  std::string_view note = "";
  std::string_view addons = "[]";
};

class KotDb : public ::testing_support::CommandDb {
 protected:
  KotDb() : CommandDb({kot_commands, order_list_commands}) {}

  std::int64_t add_area(std::string_view name) { return insert("INSERT INTO areas (name) VALUES (?1)", name); }
  std::int64_t add_table(std::int64_t area_id, std::string_view name) {
    return insert("INSERT INTO dining_tables (area_id, name) VALUES (?1, ?2)", area_id, name);
  }
  std::int64_t add_user(std::string_view name) {
    return insert("INSERT INTO users (name, pin_hash, role) VALUES (?1, ?2, 'captain')", name,
                  fmt::format("hash-of-{}", name));
  }
  std::int64_t add_printer(std::string_view name) {
    return insert("INSERT INTO printers (name, host) VALUES (?1, '10.0.0.9')", name);
  }
  std::int64_t add_category(std::string_view name, std::optional<std::int64_t> printer_id) {
    return insert("INSERT INTO categories (name, printer_id) VALUES (?1, ?2)", name, printer_id);
  }
  std::int64_t add_item(std::int64_t category_id, std::string_view name) {
    return insert("INSERT INTO items (category_id, name, price, tax_rate) VALUES (?1, ?2, 10000, 5)", category_id,
                  name);
  }

  // A running dine-in order made now unless the row says otherwise.
  std::int64_t add_order(const OrderRow& o = {}) {
    auto locked = state_->lock();
    return insert_order_row(locked.db(), o, {.order_type = "dine_in", .status = "running"});
  }
  std::int64_t add_line(std::int64_t order_id, const LineRow& l = {}) {
    return insert(
        "INSERT INTO order_items (order_id, item_id, name, price, tax_rate, qty, kot_qty, variant_name, note, addons) "
        "VALUES (?1, ?2, ?3, 10000, 5, ?4, ?5, ?6, ?7, ?8)",
        order_id, l.item_id, l.name, l.qty, l.kot_qty, l.variant_name, l.note, l.addons);
  }
  // A stored KOT made `age` ago (an SQLite date modifier such as "-13 hours";
  // "+0 seconds" for now).
  std::int64_t add_kot(std::int64_t order_id, std::int64_t kot_no, std::string_view age = "+0 seconds",
                       std::string_view status = "new") {
    return insert(
        "INSERT INTO kots (order_id, kot_no, created_at, status) "
        "VALUES (?1, ?2, datetime('now','localtime', ?3), ?4)",
        order_id, kot_no, age, status);
  }
  // A KOT's line as sent: a dish it sends is held by a line of the KOT's
  // order made for it, as a sent line is (orders/holdings.h).
  std::int64_t add_kot_item(std::int64_t kot_id, std::string_view name, std::int64_t qty) {
    const std::int64_t item =
        insert("INSERT INTO kot_items (kot_id, name, qty) VALUES (?1, ?2, ?3)", kot_id, name, qty);
    if (qty > 0) {
      const std::int64_t line = insert(
          "INSERT INTO order_items (order_id, name, price, tax_rate, qty, kot_qty) "
          "SELECT order_id, ?2, 10000, 5, ?3, ?3 FROM kots WHERE id = ?1",
          kot_id, name, qty);
      insert("INSERT INTO kot_holdings (kot_item_id, order_item_id, qty) VALUES (?1, ?2, ?3)", item, line, qty);
    }
    return item;
  }

  core::AppState& state() { return *state_; }
};

// An evening at the counter, told by the bills' names: each step is a real
// command, and the KOTs are known by the numbers they were given.
class Evening {
 public:
  using Dishes = std::vector<std::pair<std::string, std::int64_t>>;

  explicit Evening(db::Connection& conn) : conn_(conn) {}

  // A new bill at a sample table with these dishes, each a line of its own.
  base::Status order(const std::string& bill, std::string_view table, const Dishes& dishes) {
    OrderInput input;
    input.order_type = "dine_in";
    input.table_id = TRY(table_id(table));
    bills_[bill] = TRY(upsert_order(conn_, with_lines(input, dishes))).id;
    return {};
  }
  // The cart saved with these dishes as new lines.
  base::Status add(const std::string& bill, const Dishes& dishes) {
    TRY(upsert_order(conn_, with_lines(TRY(as_saved(bill)), dishes)));
    return {};
  }
  // The cart saved with the bill's line of the dish at `qty`.
  base::Status set(const std::string& bill, std::string_view dish, std::int64_t qty) {
    OrderInput input = TRY(as_saved(bill));
    for (auto& item : input.items) {
      if (item.name == dish) item.qty = qty;
    }
    TRY(upsert_order(conn_, input));
    return {};
  }
  // The cart saved with the bill's line of the dish given this note: no
  // ticket follows, as the quantity stays.
  base::Status note(const std::string& bill, std::string_view dish, std::string_view note) {
    OrderInput input = TRY(as_saved(bill));
    for (auto& item : input.items) {
      if (item.name == dish) item.note = note;
    }
    TRY(upsert_order(conn_, input));
    return {};
  }
  base::Status kot(const std::string& bill) {
    TRY(create_kot(conn_, bills_.at(bill)));
    return {};
  }
  base::Status status(std::int64_t kot_no, std::string_view status) {
    return update_kot_status(conn_, TRY(kot_id(kot_no)), status);
  }
  base::Status split(const std::string& bill, const std::string& to, const Dishes& dishes) {
    std::vector<SplitLine> lines;
    for (const auto& [dish, qty] : dishes) {
      lines.push_back({TRY(line_of(bill, dish)), qty});
    }
    bills_[to] = TRY(split_order_lines(conn_, bills_.at(bill), lines)).id;
    return {};
  }
  base::Status merge(const std::string& from, const std::string& into) {
    TRY(merge_order_into(conn_, bills_.at(from), bills_.at(into)));
    return {};
  }
  base::Status move(const std::string& bill, std::string_view table) {
    return move_order_to_table(conn_, bills_.at(bill), TRY(table_id(table)));
  }
  base::Status cancel(const std::string& bill) {
    TRY(cancel_open_order(conn_, bills_.at(bill), "guests left"));
    return {};
  }

  // The bill's unsent changes on a KOT as a release from before the paper
  // record wrote it on this file: the ticket, its lines and the lines' sent
  // counts, with no holding and no record of what it took back (the start's
  // reconcile makes them), and nothing said of its paper. Answers its number.
  base::Result<std::int64_t> older_kot(const std::string& bill) {
    const std::int64_t order = bills_.at(bill);
    const std::int64_t no = TRY(db::query_int64(conn_, "SELECT COALESCE(MAX(kot_no), 0) + 1 FROM kots"));
    TRY(db::execute(conn_, "INSERT INTO kots (order_id, kot_no) VALUES (?1, ?2)", order, no));
    TRY(db::execute(conn_,
                    "INSERT INTO kot_items (kot_id, name, qty, note) SELECT ?1, name, qty - kot_qty, note "
                    "FROM order_items WHERE order_id = ?2 AND qty <> kot_qty ORDER BY id",
                    conn_.last_insert_rowid(), order));
    TRY(db::execute(conn_, "UPDATE order_items SET kot_qty = qty WHERE order_id = ?1", order));
    TRY(db::execute(conn_, "DELETE FROM order_items WHERE order_id = ?1 AND qty = 0 AND kot_qty = 0", order));
    return no;
  }

  // The KOT's time moved back by an SQLite date modifier such as "-13 hours".
  base::Status sent_ago(std::int64_t kot_no, std::string_view age) {
    return db::execute(conn_, "UPDATE kots SET created_at = datetime('now','localtime', ?2) WHERE kot_no = ?1", kot_no,
                       age);
  }
  base::Result<std::int64_t> kot_id(std::int64_t kot_no) {
    return db::query_int64(conn_, "SELECT id FROM kots WHERE kot_no = ?1", kot_no);
  }

 private:
  base::Result<std::int64_t> table_id(std::string_view name) {
    return db::query_int64(conn_, "SELECT id FROM dining_tables WHERE name = ?1 ORDER BY id LIMIT 1", name);
  }
  // The bill's line of the dish that came to it last.
  base::Result<std::int64_t> line_of(const std::string& bill, std::string_view dish) {
    return db::query_int64(conn_, "SELECT MAX(id) FROM order_items WHERE order_id = ?1 AND name = ?2", bills_.at(bill),
                           dish);
  }
  base::Result<OrderInput> as_saved(const std::string& bill) {
    const Order order = TRY(load_order(conn_, bills_.at(bill)));
    OrderInput input;
    input.id = order.id;
    input.order_type = order.order_type;
    input.table_id = order.table_id;
    input.items = order.items;
    return input;
  }
  static OrderInput with_lines(OrderInput input, const Dishes& dishes) {
    for (const auto& [dish, qty] : dishes) {
      OrderItem line;
      line.name = dish;
      line.price = 26000;
      line.tax_rate = 5;
      line.qty = qty;
      input.items.push_back(std::move(line));
    }
    return input;
  }

  db::Connection& conn_;
  std::map<std::string, std::int64_t> bills_;
};

// One listed ticket as a cook reads it: "KOT #2 new at T3: 1 Paneer Tikka";
// a cancel's own ticket starts with "cancel".
inline std::string ticket_text(const Kot& kot) {
  std::vector<std::string> items;
  for (const auto& item : kot.items) items.push_back(fmt::format("{} {}", item.qty, item.name));
  return fmt::format("{}KOT #{} {} at {}: {}", kot.cancels_order ? "cancel " : "", kot.kot_no, kot.status,
                     kot.table_name.value_or("-"), fmt::join(items, ", "));
}

// A KOT as a press of Print gets it.
inline Kot kot_from_json(const nlohmann::json& json) {
  Kot kot;
  kot.kot_no = json.at("kotNo");
  kot.status = json.at("status");
  kot.order_type = json.at("orderType");
  if (!json.at("tableName").is_null()) kot.table_name = json.at("tableName");
  kot.cancels_order = json.at("cancelsOrder");
  for (const auto& item : json.at("items")) kot.items.push_back({item.at("name"), item.at("qty"), item.at("note"), {}});
  return kot;
}

// An evening's steps as values, for tables of cases.
namespace evening {
using Step = std::function<base::Status(Evening&)>;
using Dishes = Evening::Dishes;
inline Step order(std::string bill, std::string table, Dishes dishes) {
  return [=](Evening& e) { return e.order(bill, table, dishes); };
}
inline Step add(std::string bill, Dishes dishes) {
  return [=](Evening& e) { return e.add(bill, dishes); };
}
inline Step set(std::string bill, std::string dish, std::int64_t qty) {
  return [=](Evening& e) { return e.set(bill, dish, qty); };
}
inline Step note(std::string bill, std::string dish, std::string note) {
  return [=](Evening& e) { return e.note(bill, dish, note); };
}
inline Step kot(std::string bill) {
  return [=](Evening& e) { return e.kot(bill); };
}
inline Step status(std::int64_t kot_no, std::string status) {
  return [=](Evening& e) { return e.status(kot_no, status); };
}
inline Step split(std::string bill, std::string to, Dishes dishes) {
  return [=](Evening& e) { return e.split(bill, to, dishes); };
}
inline Step merge(std::string from, std::string into) {
  return [=](Evening& e) { return e.merge(from, into); };
}
inline Step move(std::string bill, std::string table) {
  return [=](Evening& e) { return e.move(bill, table); };
}
inline Step sent_ago(std::int64_t kot_no, std::string age) {
  return [=](Evening& e) { return e.sent_ago(kot_no, age); };
}
inline Step cancel(std::string bill) {
  return [=](Evening& e) { return e.cancel(bill); };
}
}  // namespace evening

}  // namespace orders::testing
