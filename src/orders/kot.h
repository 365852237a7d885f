#pragma once
// Kitchen order tickets. Every order line remembers in `kot_qty` how much the
// kitchen already knows about; a KOT carries each difference since the last
// one (positive for more, negative for taken back) and closes it. The page and
// the waiters' phones print and show a KOT from the same JSON text.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "core/db.h"
#include "core/json_write.h"
#include "core/raw_json.h"
#include "core/sql_text.h"

namespace orders {

// One line of a KOT as it was sent.
struct KotItem {
  std::string name;                        // item name, with " (variant)" when the line has one
  std::int64_t qty = 0;                    // negative for a quantity taken back
  std::string note;                        // line note followed by its add-on names
  std::optional<std::int64_t> printer_id;  // kitchen printer of the item's category at sending time
};

struct Kot {
  std::int64_t id = 0;
  std::int64_t kot_no = 0;  // number within its local day
  std::int64_t order_id = 0;
  std::string order_type;
  std::optional<std::string> table_name;  // the order's table now, not when sent
  std::optional<std::string> waiter_name;
  std::string status;
  std::string created_at;
  std::vector<KotItem> items;
  // Written by its order's cancel to take back every dish the kitchen had:
  // nothing on it is to be made; the kitchen sees it and clears it.
  bool cancels_order = false;
  // On the kitchen list: the numbers of the tickets its take-back lines, as
  // shown, took their dishes off, ascending; empty elsewhere.
  std::vector<std::int64_t> taken_back_from;
  // On the kitchen list: it shows nothing to make (list_kitchen); false
  // elsewhere.
  bool notice = false;
};

// Every reader of stored KOTs starts from this select and adds its own
// condition and order; one that needs more of the order reads these columns
// first, then its own, from these tables.
inline constexpr char kKotColumnsSql[] =
    "k.id, k.kot_no, k.order_id, o.order_type, t.name, w.name, k.status, k.created_at, k.cancels_order";
inline constexpr char kKotTablesSql[] =
    " FROM kots k JOIN orders o ON o.id = k.order_id "
    "LEFT JOIN dining_tables t ON t.id = o.table_id "
    "LEFT JOIN users w ON w.id = o.waiter_id";
inline constexpr auto kKotSelectSql = core::sql_join("SELECT ", kKotColumnsSql, kKotTablesSql);
// One KOT by its id (?1).
inline constexpr auto kKotByIdSql = core::sql_join(kKotSelectSql, " WHERE k.id = ?1");

// The number of the next KOT. Numbers restart every local day; the
// transaction and the caller's lock keep two KOTs from taking the same one.
// The condition is written exactly as the index on (date(created_at), kot_no)
// is, so the day's highest number is one step into that index however many
// KOTs the day already has.
inline constexpr std::string_view kNextKotNoSql =
    "SELECT COALESCE(MAX(kot_no), 0) + 1 FROM kots WHERE date(created_at) = date('now','localtime')";

// One row of kKotSelectSql, with no items yet.
base::Result<Kot> map_kot_row(const db::Statement& row);
// The lines of one KOT in the order they were written.
base::Result<std::vector<KotItem>> load_kot_items(db::Connection& conn, std::int64_t kot_id);
// Reads every row of a prepared, bound KOT select, then the lines of each KOT.
// The first failure ends it: no partial list.
base::Result<std::vector<Kot>> read_kots(db::Connection& conn, db::Statement& select);

// What is written with a new KOT, in its transaction: when it fails, the KOT
// is not made either.
using WithNewKot = std::function<base::Status(db::Connection&, const Kot&)>;

// Sends every pending quantity change of an open order to the kitchen as one
// new KOT, in its own transaction, with what `with` writes; nothing when no
// line is pending (also for an order that does not exist). An order that is
// no longer open is refused with "Order is already {status}.". The caller
// holds the database lock.
base::Result<std::optional<Kot>> create_kot(db::Connection& conn, std::int64_t order_id, const WithNewKot& with = {});

// Takes back from the kitchen everything it still has of the order, as one
// new KOT whose lines are each sent line's quantity with a minus sign (what a
// KOT already took back is not taken again), each to the station its dish's
// category prints at now, as any KOT's line; nothing when the kitchen has
// none of it. Every dish the order's lines held ends with it, so the kitchen
// list keeps only what other bills hold. The KOT is marked as the one that
// cancels its order. Runs inside the caller's transaction and asks nothing of
// the order's status: the cancel that closes the order calls it.
base::Result<std::optional<Kot>> take_back_kot(db::Connection& conn, std::int64_t order_id);

// The numbers of an order's KOTs, ascending, joined with ", "; "" for none.
base::Result<std::string> order_kot_nos(db::Connection& conn, std::int64_t order_id);

// The KOT's number within its day; an unknown id fails with "KOT {id} was not
// found."
base::Result<std::int64_t> kot_no(db::Connection& conn, std::int64_t kot_id);

// Compact JSON of a KOT: the waiter app's replies, the page's answers and the
// `lan-kot` event are this one text.
std::string serialize_kot(const Kot& kot);
// The same KOT as a value, for an answer that holds it among other members.
core::OrderedJson kot_json(const Kot& kot);
// A JSON array of KOTs, "[]" when empty.
std::string serialize_kots(const std::vector<Kot>& kots);

// Body of `send_kot`: the new KOT, or null when nothing was pending.
base::Result<core::RawJson> send_kot(db::Connection& conn, std::int64_t order_id);

}  // namespace orders
