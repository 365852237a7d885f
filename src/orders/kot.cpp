#include "orders/kot.h"
#include "orders/lookup.h"
#include "orders/order_records.h"

#include <fmt/format.h>

#include "core/older_release_prints.h"
#include "core/record.h"
#include "core/sent_line_text.h"
#include "core/sql_text.h"
#include "orders/holdings.h"

#include <utility>

namespace orders {
core::OrderedJson to_json(const KotItem& item);
}  // namespace orders

namespace core::json_read {

// A KOT line is only ever written; the reader exists because every row of a
// table reads its member, and a KOT's lines are such a member.
template <>
struct Reader<orders::KotItem> : RecordReader<orders::KotItem> {
  static base::Result<orders::KotItem> read_at(const base::json_read::Located& v);
};

namespace {
using orders::Kot;
using orders::KotItem;

const Record<KotItem> kKotItem{"KotItem",
                               {
                                   required<&KotItem::name>("name"),
                                   required<&KotItem::qty>("qty"),
                                   required<&KotItem::note>("note"),
                                   optional<&KotItem::printer_id>("printerId"),
                               }};

// Only written: a KOT as the page, the kitchen display and the phones get it.
const Record<Kot> kKot{"Kot",
                       {
                           required<&Kot::id>("id"),
                           required<&Kot::kot_no>("kotNo"),
                           required<&Kot::order_id>("orderId"),
                           required<&Kot::order_type>("orderType"),
                           optional<&Kot::table_name>("tableName"),
                           optional<&Kot::waiter_name>("waiterName"),
                           required<&Kot::status>("status"),
                           required<&Kot::created_at>("createdAt"),
                           required<&Kot::items>("items"),
                           required<&Kot::cancels_order>("cancelsOrder"),
                           required<&Kot::taken_back_from>("takenBackFrom"),
                           required<&Kot::notice>("notice"),
                       }};
}  // namespace

base::Result<KotItem> Reader<KotItem>::read_at(const base::json_read::Located& v) { return read_record(kKotItem, v); }

}  // namespace core::json_read

namespace orders {

core::OrderedJson to_json(const KotItem& item) {
  return core::json_read::write_record(core::json_read::kKotItem, item);
}

// ---------------------------------------------------------------------------
// Reading stored KOTs

base::Result<Kot> map_kot_row(const db::Statement& row) {
  Kot kot;
  kot.id = TRY(row.get_int64(0));
  kot.kot_no = TRY(row.get_int64(1));
  kot.order_id = TRY(row.get_int64(2));
  kot.order_type = TRY(row.get_text(3));
  kot.table_name = TRY(row.get_opt_text(4));
  kot.waiter_name = TRY(row.get_opt_text(5));
  kot.status = TRY(row.get_text(6));
  kot.created_at = TRY(row.get_text(7));
  kot.cancels_order = TRY(row.get_bool(8));
  return kot;
}

namespace {
constexpr std::string_view kKotItemsSql =
    "SELECT name, qty, note, printer_id FROM kot_items WHERE kot_id = ?1 ORDER BY id";
}  // namespace

base::Result<std::vector<KotItem>> load_kot_items(db::Connection& conn, std::int64_t kot_id) {
  auto stmt = TRY(conn.prepare(kKotItemsSql));
  TRY(stmt.bind(1, kot_id));
  std::vector<KotItem> items;
  while (TRY(stmt.step())) {
    KotItem item;
    item.name = TRY(stmt.get_text(0));
    item.qty = TRY(stmt.get_int64(1));
    item.note = TRY(stmt.get_text(2));
    item.printer_id = TRY(stmt.get_opt_int64(3));
    items.push_back(std::move(item));
  }
  return items;
}

base::Result<std::vector<Kot>> read_kots(db::Connection& conn, db::Statement& select) {
  std::vector<Kot> kots;
  while (TRY(select.step())) kots.push_back(TRY(map_kot_row(select)));
  select.reset();
  for (auto& kot : kots) kot.items = TRY(load_kot_items(conn, kot.id));
  return kots;
}

// ---------------------------------------------------------------------------
// Making a KOT

namespace {

constexpr std::string_view kOrderStatusSql = "SELECT status FROM orders WHERE id = ?1";

// A line as a KOT prints it (core/sent_line_text.h). The quantity and the
// lines chosen are each statement's own.
constexpr auto kLineNameSql = core::sql_join("SELECT oi.id, ", core::kSentNameSql, ", ");
constexpr auto kLineNoteAndStationSql = core::sql_join(", ", core::kSentNoteSql,
                                                       ", c.printer_id "
                                                       "FROM order_items oi "
                                                       "LEFT JOIN items i ON i.id = oi.item_id "
                                                       "LEFT JOIN categories c ON c.id = i.category_id "
                                                       "WHERE oi.order_id = ?1 AND ");

// The lines whose quantity differs from what the kitchen has, by the difference.
constexpr auto kPendingLinesSql =
    core::sql_join(kLineNameSql, "oi.qty - oi.kot_qty", kLineNoteAndStationSql, "oi.qty <> oi.kot_qty ORDER BY oi.id");
// Everything the kitchen still has of the order, taken back whole.
constexpr auto kSentLinesSql =
    core::sql_join(kLineNameSql, "-oi.kot_qty", kLineNoteAndStationSql, "oi.kot_qty > 0 ORDER BY oi.id");

constexpr std::string_view kInsertKotSql = "INSERT INTO kots (order_id, kot_no, cancels_order) VALUES (?1, ?2, ?3)";
constexpr std::string_view kInsertKotItemSql =
    "INSERT INTO kot_items (kot_id, name, qty, note, printer_id) VALUES (?1, ?2, ?3, ?4, ?5)";
// The kitchen now has what it had and what the ticket told it.
constexpr std::string_view kMarkLineSentSql = "UPDATE order_items SET kot_qty = kot_qty + ?2 WHERE id = ?1";
// A line removed after it was sent stays until its cancellation reaches the
// kitchen; then it leaves the order.
constexpr std::string_view kDeleteEmptyLinesSql =
    "DELETE FROM order_items WHERE order_id = ?1 AND qty = 0 AND kot_qty = 0";

struct PendingKotLine {
  std::int64_t line_id = 0;
  KotItem item;
};

base::Result<std::vector<PendingKotLine>> kot_lines(db::Connection& conn, std::string_view sql, std::int64_t order_id) {
  auto stmt = TRY(conn.prepare(sql));
  TRY(stmt.bind(1, order_id));
  std::vector<PendingKotLine> lines;
  while (TRY(stmt.step())) {
    PendingKotLine line;
    line.line_id = TRY(stmt.get_int64(0));
    line.item.name = TRY(stmt.get_text(1));
    line.item.qty = TRY(stmt.get_int64(2));
    line.item.note = TRY(stmt.get_text(3));
    line.item.printer_id = TRY(stmt.get_opt_int64(4));
    lines.push_back(std::move(line));
  }
  return lines;
}

// Writes the lines as the order's next KOT and moves each line's count of
// what the kitchen has by what the ticket sends: a dish sent is held by its
// line, a dish taken back ends as many of the line's holdings. Inside the
// caller's transaction. Answers the KOT as it was stored.
base::Result<Kot> write_kot(db::Connection& conn, std::int64_t order_id, const std::vector<PendingKotLine>& lines,
                            bool cancels_order) {
  const std::int64_t kot_no = TRY(db::query_int64(conn, kNextKotNoSql));
  TRY(db::execute(conn, kInsertKotSql, order_id, kot_no, cancels_order));
  const std::int64_t kot_id = conn.last_insert_rowid();
  // Its paper is this program's to record; a ticket an older release writes
  // past it was printed as sent.
  TRY(core::account_for_kots_through(conn, kot_id));

  auto insert_item = TRY(conn.prepare(kInsertKotItemSql));
  auto mark_sent = TRY(conn.prepare(kMarkLineSentSql));
  for (const auto& line : lines) {
    TRY(insert_item.bind_all(kot_id, line.item.name, line.item.qty, line.item.note, line.item.printer_id));
    TRY(insert_item.run());
    const std::int64_t kot_item_id = conn.last_insert_rowid();
    if (line.item.qty > 0) {
      TRY(hold_sent_line(conn, kot_item_id, line.line_id, line.item.qty));
    } else {
      TRY(end_holdings(conn, line.line_id, -line.item.qty, kot_item_id));
    }
    TRY(mark_sent.bind_all(line.line_id, line.item.qty));
    TRY(mark_sent.run());
  }
  TRY(db::execute(conn, kDeleteEmptyLinesSql, order_id));

  auto kot = TRY(db::query_row(
      conn, kKotByIdSql, [](db::Statement& row) { return map_kot_row(row); }, kot_id));
  kot.items = TRY(load_kot_items(conn, kot_id));
  return kot;
}

}  // namespace

base::Result<std::optional<Kot>> create_kot(db::Connection& conn, std::int64_t order_id, const WithNewKot& with) {
  auto tx = TRY(db::Transaction::begin(conn));

  // The unsent lines of a cancelled, merged or settled bill must not be cooked.
  const auto status = TRY(db::query_optional_text(conn, kOrderStatusSql, order_id));
  if (!status) return std::optional<Kot>{};
  TRY(require_open(*status));

  const auto lines = TRY(kot_lines(conn, kPendingLinesSql, order_id));
  if (lines.empty()) return std::optional<Kot>{};
  auto kot = TRY(write_kot(conn, order_id, lines, false));
  if (with) TRY(with(conn, kot));
  TRY(tx.commit());
  return std::optional<Kot>(std::move(kot));
}

base::Result<std::optional<Kot>> take_back_kot(db::Connection& conn, std::int64_t order_id) {
  const auto lines = TRY(kot_lines(conn, kSentLinesSql, order_id));
  if (lines.empty()) return std::optional<Kot>{};
  return std::optional<Kot>(TRY(write_kot(conn, order_id, lines, true)));
}

// ---------------------------------------------------------------------------

namespace {
constexpr std::string_view kOrderKotNosSql = "SELECT kot_no FROM kots WHERE order_id = ?1 ORDER BY kot_no, id";
constexpr const char* kKotNoSql = "SELECT kot_no FROM kots WHERE id = ?1";
}  // namespace

base::Result<std::int64_t> kot_no(db::Connection& conn, std::int64_t kot_id) {
  const auto no = TRY(db::query_optional_int64(conn, kKotNoSql, kot_id));
  if (!no) return base::not_found("KOT", kot_id);
  return *no;
}

base::Result<std::string> order_kot_nos(db::Connection& conn, std::int64_t order_id) {
  // Joined here rather than with GROUP_CONCAT: the order inside an aggregate is
  // not something our SQLite promises.
  auto stmt = TRY(conn.prepare(kOrderKotNosSql));
  TRY(stmt.bind(1, order_id));
  std::string out;
  while (TRY(stmt.step())) {
    if (!out.empty()) out += ", ";
    out += fmt::format("{}", TRY(stmt.get_int64(0)));
  }
  return out;
}

core::OrderedJson kot_json(const Kot& kot) { return core::json_read::write_record(core::json_read::kKot, kot); }

std::string serialize_kot(const Kot& kot) { return base::write_json(kot_json(kot)); }

std::string serialize_kots(const std::vector<Kot>& kots) {
  core::OrderedJson list = core::OrderedJson::array();
  for (const auto& kot : kots) list.push_back(core::json_read::write_record(core::json_read::kKot, kot));
  return base::write_json(list);
}

base::Result<core::RawJson> send_kot(db::Connection& conn, std::int64_t order_id) {
  // The counter names the order it sends: one that is not there is said so.
  TRY(order_status(conn, order_id));
  const auto kot = TRY(create_kot(conn, order_id));
  if (!kot) return core::RawJson{"null"};
  return core::RawJson{serialize_kot(*kot)};
}

}  // namespace orders
