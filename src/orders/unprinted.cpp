#include "orders/unprinted.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <string>
#include <utility>
#include <vector>

#include "base/json_parse.h"
#include "base/json_write.h"
#include "base/text.h"
#include "core/json_write.h"
#include "core/sql_text.h"
#include "core/stored_values.h"
#include "orders/kitchen.h"
#include "orders/kot.h"
#include "orders/kot_paper.h"
#include "orders/lookup.h"
#include "orders/print_claims.h"

namespace orders {

namespace {

constexpr std::string_view kKotPrefix = "kot:";
constexpr std::string_view kBillPrefix = "bill:";

// Held: a press holds it (print_claims.h).
constexpr char kHeldSql[] =
    "EXISTS (SELECT 1 FROM print_claims c WHERE c.kot_id = unprinted_jobs.kot_id OR c.order_id = "
    "unprinted_jobs.order_id)";
constexpr auto kEntryColumnsSql =
    core::sql_join("SELECT kot_id, order_id, lines, reason, said, ", kHeldSql, " FROM unprinted_jobs");
constexpr auto kEntriesSql = core::sql_join(kEntryColumnsSql, " ORDER BY id");
constexpr auto kEntryByKeySql = core::sql_join(kEntryColumnsSql, " WHERE ", kUnprintedKeySql);
constexpr auto kEntryIdSql = core::sql_join("SELECT id FROM unprinted_jobs WHERE ", kUnprintedKeySql);
constexpr const char* kEntryCountSql = "SELECT COUNT(*) FROM unprinted_jobs";
constexpr const char* kKotExistsSql = "SELECT COUNT(*) > 0 FROM kots WHERE id = ?1";
constexpr const char* kKotLineCountSql = "SELECT COUNT(*) FROM kot_items WHERE kot_id = ?1";
constexpr const char* kInsertSql =
    "INSERT INTO unprinted_jobs (kot_id, order_id, lines, reason, said) VALUES (?1, ?2, ?3, ?4, ?5)";
constexpr const char* kKeptAgainSql = "UPDATE unprinted_jobs SET lines = ?1, reason = ?2, said = ?3 WHERE id = ?4";
// The oldest first, those a press holds last: one of them gives way only
// when every entry is held.
constexpr auto kGivingWaySql =
    core::sql_join("SELECT id, kot_id FROM unprinted_jobs ORDER BY ", kHeldSql, ", id LIMIT ?1");
constexpr const char* kGiveWaySql = "DELETE FROM unprinted_jobs WHERE id = ?1";
constexpr const char* kCountGaveWaySql =
    "INSERT INTO unprinted_overflow (id, gave_way) VALUES (1, ?1) "
    "ON CONFLICT (id) DO UPDATE SET gave_way = gave_way + excluded.gave_way";
constexpr const char* kGaveWaySql = "SELECT COALESCE((SELECT gave_way FROM unprinted_overflow WHERE id = 1), 0)";
constexpr const char* kGaveWaySeenSql = "UPDATE unprinted_overflow SET gave_way = 0 WHERE gave_way <> 0";
constexpr const char* kReleaseSql = "UPDATE unprinted_jobs SET lines = ?1, reason = ?2, said = ?3 WHERE id = ?4";
constexpr auto kDropSql = core::sql_join("DELETE FROM unprinted_jobs WHERE ", kUnprintedKeySql);
constexpr const char* kInDoubtSql = "UPDATE unprinted_jobs SET reason = 'said', said = ?1 WHERE id = ?2";
constexpr const char* kSaidSql = "SELECT said FROM unprinted_jobs WHERE id = ?1";
constexpr const char* kBillSql =
    "SELECT o.id, o.order_type, t.name, o.bill_no, o.status FROM orders o "
    "LEFT JOIN dining_tables t ON t.id = o.table_id WHERE o.id = ?1";

// Whether an entry's sentence says its print is in doubt: a printer may
// hold part of it, or its window never reported.
bool says_in_doubt(std::string_view said) {
  return said == kPrinterDroppedIt || said == kPrinterTookPart || said == kPrintMayNotHavePrinted;
}

std::string key_text(const UnprintedKey& key) {
  return fmt::format("{}{}", key.kot ? kKotPrefix : kBillPrefix, key.id);
}

// The places a KOT's entry keeps, sorted and each once: none when they are
// all of its lines, as a KOT that failed whole is kept.
base::Result<std::vector<std::int64_t>> kot_places(db::Connection& conn, std::int64_t kot_id,
                                                   std::span<const std::int64_t> lines) {
  const std::int64_t count = TRY(db::query_int64(conn, kKotLineCountSql, kot_id));
  std::vector<std::int64_t> places(lines.begin(), lines.end());
  std::sort(places.begin(), places.end());
  places.erase(std::unique(places.begin(), places.end()), places.end());
  for (const std::int64_t place : places) {
    if (place < 0 || place >= count) {
      return base::input_error(fmt::format("KOT {} has {} lines: it has none at place {}.", kot_id, count, place));
    }
  }
  if (static_cast<std::int64_t>(places.size()) == count) places.clear();
  return places;
}

std::string places_text(const std::vector<std::int64_t>& places) { return base::write_json(nlohmann::json(places)); }

}  // namespace

std::vector<std::int64_t> stored_places(std::string_view text) {
  std::vector<std::int64_t> places;
  const auto doc = base::json_read::parse_json(text);
  if (!doc || !doc->is_array()) return places;
  for (const auto& place : *doc) {
    if (place.is_number_integer()) places.push_back(place.get<std::int64_t>());
  }
  return places;
}

namespace {

struct StoredEntry {
  std::optional<std::int64_t> kot_id;
  std::optional<std::int64_t> order_id;
  std::string lines;
  std::string reason;
  std::string said;
  bool printing = false;
};

base::Result<StoredEntry> read_entry_row(const db::Statement& row) {
  return StoredEntry{TRY(row.get_opt_int64(0)), TRY(row.get_opt_int64(1)), TRY(row.get_text(2)),
                     TRY(row.get_text(3)),      TRY(row.get_text(4)),      TRY(row.get_bool(5))};
}

// The KOT with only the lines still to print, and their places.
base::Result<std::optional<std::pair<Kot, std::vector<std::int64_t>>>> kot_still_to_print(db::Connection& conn,
                                                                                          std::int64_t kot_id,
                                                                                          const std::string& lines) {
  auto select = TRY(conn.prepare(kKotByIdSql));
  TRY(select.bind(1, kot_id));
  auto kots = TRY(read_kots(conn, select));
  if (kots.empty()) return std::nullopt;
  Kot kot = std::move(kots.front());
  std::vector<std::int64_t> places = stored_places(lines);
  std::erase_if(places, [&](std::int64_t place) { return place < 0 || place >= std::ssize(kot.items); });
  if (places.empty()) {
    for (std::int64_t place = 0; place < std::ssize(kot.items); ++place) places.push_back(place);
  } else {
    std::vector<KotItem> items;
    for (const std::int64_t place : places) items.push_back(kot.items[static_cast<std::size_t>(place)]);
    kot.items = std::move(items);
  }
  return std::make_optional(std::make_pair(std::move(kot), std::move(places)));
}

// One entry as the page gets it; nothing for an entry whose KOT or order
// the database does not have.
base::Result<std::optional<core::OrderedJson>> entry_json(db::Connection& conn, const StoredEntry& entry) {
  core::OrderedJson out = core::OrderedJson::object();
  if (entry.kot_id) {
    auto kot = TRY(kot_still_to_print(conn, *entry.kot_id, entry.lines));
    if (!kot) return std::nullopt;
    out["key"] = key_text({.kot = true, .id = *entry.kot_id});
    out["kind"] = "kot";
    out["kot"] = kot_json(kot->first);
    out["lines"] = kot->second;
  } else if (entry.order_id) {
    auto bill = TRY(db::query_optional_row(
        conn, kBillSql,
        [](db::Statement& row) -> base::Result<core::OrderedJson> {
          core::OrderedJson order = core::OrderedJson::object();
          order["id"] = TRY(row.get_int64(0));
          order["orderType"] = TRY(row.get_text(1));
          order["tableName"] = core::or_null(TRY(row.get_opt_text(2)));
          order["billNo"] = core::or_null(TRY(row.get_opt_text(3)));
          order["status"] = TRY(row.get_text(4));
          return order;
        },
        *entry.order_id));
    if (!bill) return std::nullopt;
    out["key"] = key_text({.kot = false, .id = *entry.order_id});
    out["kind"] = "bill";
    out["order"] = std::move(*bill);
  } else {
    return std::nullopt;
  }
  out["reason"] = entry.reason;
  out["said"] = entry.said;
  out["printing"] = entry.printing;
  return std::make_optional(std::move(out));
}

// A KOT pressed in the alerts prints the slip of its lines still to print,
// which is on its way to paper from now, under the press's claim. When that
// is nothing, the entry goes and the answer says why instead, for the
// cashier. Nothing for an entry whose KOT the database does not have.
base::Result<std::optional<core::OrderedJson>> claimed_kot_json(db::Connection& conn, const StoredEntry& entry) {
  const std::int64_t kot_id = *entry.kot_id;
  if (!TRY(db::query_bool(conn, kKotExistsSql, kot_id))) return std::nullopt;
  const UnprintedKey key{.kot = true, .id = kot_id};
  // A print of it whose fate is unknown (print_claims.h, kot_paper.h) waits
  // for the stop of anything taken back from it whose own slip is not
  // settled yet: the press is held off, nothing changed, naming that ticket.
  if (const auto first = TRY(stop_to_print_first(conn, kot_id))) {
    core::OrderedJson out = core::OrderedJson::object();
    out["key"] = key_text(key);
    out["kind"] = "kot";
    out["kotNo"] = TRY(kot_no(conn, kot_id));
    out["printFirst"] = *first;
    return std::make_optional(std::move(out));
  }
  // Otherwise it did not reach the kitchen whole, since the cashier prints
  // it: what it carried is to print now, by the rule for such lines, and
  // the slip tells the kitchen that part of it may be on paper.
  const std::vector<std::int64_t> in_doubt = TRY(reopen_print_in_doubt(conn, kot_id));
  const Slip slip = TRY(kot_slip(conn, kot_id, stored_places(entry.lines), in_doubt));
  TRY(begin_slip(conn, slip));
  if (slip.ticket) {
    core::OrderedJson out = core::OrderedJson::object();
    out["key"] = key_text(key);
    out["kind"] = "kot";
    out["kot"] = kot_json(slip.ticket->kot);
    out["lines"] = slip.ticket->places;
    out["reason"] = entry.reason;
    out["said"] = entry.said;
    out["printing"] = true;
    out["claim"] = TRY(take_claim(conn, key));
    out["mayBeOnPaper"] = !in_doubt.empty();
    add_may_stop_unprinted(out, slip.may_stop_unprinted);
    return std::make_optional(std::move(out));
  }
  TRY(db::execute(conn, kDropSql, key.kot, key.id));
  core::OrderedJson out = TRY(nothing_to_print_json(conn, kot_id, slip));
  out["key"] = key_text(key);
  out["kind"] = "kot";
  return std::make_optional(std::move(out));
}

base::Result<std::optional<std::int64_t>> entry_id(db::Connection& conn, const UnprintedKey& key) {
  return db::query_optional_int64(conn, kEntryIdSql, key.kot, key.id);
}

// Where the entry that gives way to a newer one had a KOT's print of
// unknown fate on its way (print_claims.h), nobody will decide it now: it
// is let go as never printed, and the Orders screen prints the ticket by
// the rule, if anyone does.
base::Status give_way(db::Connection& conn, std::int64_t count) {
  std::vector<std::pair<std::int64_t, std::optional<std::int64_t>>> going;
  {
    auto stmt = TRY(conn.prepare(kGivingWaySql));
    TRY(stmt.bind(1, count));
    while (TRY(stmt.step())) going.emplace_back(TRY(stmt.get_int64(0)), TRY(stmt.get_opt_int64(1)));
  }
  for (const auto& [id, kot_id] : going) {
    TRY(db::execute(conn, kGiveWaySql, id));
    if (kot_id && !TRY(claim_of(conn, {.kot = true, .id = *kot_id}))) TRY(drop_slip(conn, *kot_id));
  }
  return db::execute(conn, kCountGaveWaySql, static_cast<std::int64_t>(going.size()));
}

}  // namespace

base::Result<UnprintedKey> read_unprinted_key(std::string_view key) {
  UnprintedKey out;
  std::string_view digits;
  if (key.starts_with(kKotPrefix)) {
    out.kot = true;
    digits = key.substr(kKotPrefix.size());
  } else if (key.starts_with(kBillPrefix)) {
    digits = key.substr(kBillPrefix.size());
  }
  const auto* end = digits.data() + digits.size();
  const auto [stop, error] = std::from_chars(digits.data(), end, out.id);
  // Digits alone: from_chars takes no sign but the minus, which no id above 0 has.
  if (error != std::errc() || stop != end || out.id < 1) {
    return base::input_error(fmt::format("\"{}\" names no KOT or bill.", base::utf8_lossy(key)));
  }
  return out;
}

base::Result<bool> keep_unprinted(db::Connection& conn, const UnprintedKey& key, std::span<const std::int64_t> lines) {
  auto tx = TRY(db::Transaction::begin(conn));
  TRY(keep_unprinted_within(conn, key, lines));
  TRY(tx.commit());
  return true;
}

base::Result<bool> keep_unprinted_within(db::Connection& conn, const UnprintedKey& key,
                                         std::span<const std::int64_t> lines, std::string_view said) {
  const std::string reason = said.empty() ? "printer" : "said";
  const std::string sentence = base::cut_chars(base::utf8_lossy(said), core::kReasonChars);
  std::vector<std::int64_t> places;
  if (key.kot) {
    if (!TRY(db::query_bool(conn, kKotExistsSql, key.id))) return base::not_found("KOT", key.id);
    places = TRY(kot_places(conn, key.id, lines));
  } else {
    TRY(order_status(conn, key.id));
  }
  const std::string stored = places_text(places);
  if (const auto id = TRY(entry_id(conn, key))) {
    TRY(db::execute(conn, kKeptAgainSql, stored, reason, sentence, *id));
  } else {
    const std::int64_t count = TRY(db::query_int64(conn, kEntryCountSql));
    if (count >= kMaxUnprinted) TRY(give_way(conn, count - kMaxUnprinted + 1));
    TRY(db::execute(conn, kInsertSql, key.kot_id(), key.order_id(), stored, reason, sentence));
  }
  return true;
}

base::Result<core::RawJson> list_unprinted(db::Connection& conn) {
  std::vector<StoredEntry> stored;
  {
    auto select = TRY(conn.prepare(kEntriesSql));
    while (TRY(select.step())) stored.push_back(TRY(read_entry_row(select)));
  }
  core::OrderedJson entries = core::OrderedJson::array();
  for (const StoredEntry& entry : stored) {
    if (auto shown = TRY(entry_json(conn, entry))) entries.push_back(std::move(*shown));
  }
  core::OrderedJson out = core::OrderedJson::object();
  out["entries"] = std::move(entries);
  out["overflow"] = TRY(db::query_int64(conn, kGaveWaySql));
  return core::RawJson{base::write_json(out)};
}

base::Result<UnprintedClaim> claim_unprinted(db::Connection& conn, const UnprintedKey& key) {
  auto tx = TRY(db::Transaction::begin(conn));
  UnprintedClaim out{std::nullopt, TRY(end_lapsed_claims_within(conn))};
  std::optional<StoredEntry> entry;
  if (!TRY(claim_of(conn, key))) {
    entry = TRY(db::query_optional_row(
        conn, kEntryByKeySql, [](db::Statement& row) { return read_entry_row(row); }, key.kot, key.id));
  }
  std::optional<core::OrderedJson> shown;
  if (entry && key.kot) {
    shown = TRY(claimed_kot_json(conn, *entry));
  } else if (entry && (shown = TRY(entry_json(conn, *entry)))) {
    (*shown)["printing"] = true;
    (*shown)["claim"] = TRY(take_claim(conn, key));
  }
  // An entry whose KOT or order is gone has nothing to print.
  if (shown) {
    out.entry = core::RawJson{base::write_json(*shown)};
    out.changed = true;
  }
  TRY(tx.commit());
  return out;
}

base::Result<bool> release_unprinted(db::Connection& conn, const UnprintedKey& key, std::int64_t claim,
                                     std::span<const std::int64_t> lines, std::string_view reason,
                                     std::string_view said, const PrintDoubt& doubt) {
  const std::string why(reason);
  TRY(core::check_value("unprinted_jobs", "reason", why));
  auto tx = TRY(db::Transaction::begin(conn));
  const std::vector<std::int64_t> places = key.kot ? TRY(kot_places(conn, key.id, lines)) : std::vector<std::int64_t>{};
  if (!TRY(end_claim(conn, key, claim))) return false;
  bool changed = false;
  const auto id = TRY(entry_id(conn, key));
  // A press of a print in doubt that did not reach paper leaves it in doubt:
  // the earlier print may have put part of it on paper all the same, and
  // what is taken back from it is to be stopped so; its lines left stay on
  // their way, and the entry says what it said.
  const std::string was = id && key.kot ? TRY(db::query_text(conn, kSaidSql, *id)) : std::string();
  std::vector<std::int64_t> left = places;
  PrintDoubt kept = doubt;
  if (says_in_doubt(was) && doubt.places.empty()) {
    if (left.empty()) {
      const std::int64_t count = TRY(db::query_int64(conn, kKotLineCountSql, key.id));
      for (std::int64_t place = 0; place < count; ++place) left.push_back(place);
    }
    kept.places = left;
  }
  if (id) {
    const std::string sentence = why == "said" ? base::cut_chars(base::utf8_lossy(said), core::kReasonChars) : "";
    TRY(db::execute(conn, kReleaseSql, places_text(places), why, sentence, *id));
    changed = true;
  }
  // The lines not left to print are on the kitchen's paper; those in doubt stay on their way.
  if (key.kot) changed = TRY(end_slip(conn, key.id, std::span<const std::int64_t>(places), kept)) || changed;
  // Its entry waits saying why, by what the program knows of the print, whatever the press said.
  if (id && key.kot && TRY(print_in_doubt(conn, key.id))) {
    const std::string sentence =
        doubt.places.empty() && says_in_doubt(was) ? was : std::string(print_doubt_sentence(doubt.end));
    TRY(db::execute(conn, kInDoubtSql, sentence, *id));
  }
  TRY(tx.commit());
  return changed;
}

base::Result<bool> drop_unprinted(db::Connection& conn, const UnprintedKey& key, bool printed,
                                  std::optional<std::int64_t> claim) {
  auto tx = TRY(db::Transaction::begin(conn));
  const bool held_by_claim = printed && claim && TRY(end_claim(conn, key, *claim));
  // A KOT's press that no longer holds it: its print is another's to decide.
  if (key.kot && printed && !held_by_claim) return false;
  TRY(db::execute(conn, kDropSql, key.kot, key.id));
  bool changed = conn.changes() > 0 || held_by_claim;
  if (key.kot && printed) {
    changed = TRY(end_slip(conn, key.id, std::nullopt)) || changed;
  } else if (key.kot) {
    changed = TRY(dismiss_unknown_print(conn, key.id)) || changed;
  }
  TRY(tx.commit());
  return changed;
}

base::Result<bool> dismiss_unprinted_overflow(db::Connection& conn) {
  TRY(db::execute(conn, kGaveWaySeenSql));
  return conn.changes() > 0;
}

}  // namespace orders
