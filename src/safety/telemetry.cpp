#include "safety/telemetry.h"

#include <fmt/format.h>

#include <algorithm>

#include "base/console.h"
#include "base/text.h"
#include "build_config.h"
#include "base/json_parse.h"
#include "base/json_write.h"

namespace safety {

namespace {

constexpr const char* kInsertReportSql = "INSERT INTO telemetry_queue (payload) VALUES (?1)";
constexpr const char* kTrimQueueSql =
    "DELETE FROM telemetry_queue WHERE id NOT IN (SELECT id FROM telemetry_queue ORDER BY id DESC LIMIT ?1)";
constexpr const char* kTakeReportsSql = "SELECT id, payload FROM telemetry_queue ORDER BY id LIMIT ?1";
constexpr const char* kAckReportSql = "DELETE FROM telemetry_queue WHERE id = ?1";

// Reports often carry text from exceptions and the C library, which need not
// be UTF-8; repair it first so a cut never lands inside a character.
std::string cut_text(std::string_view text, std::size_t max_chars) {
  return base::cut_chars(base::utf8_lossy(text), max_chars);
}

}  // namespace

base::Status queue_payload(db::Connection& conn, std::string_view payload) {
  return db::execute(conn, kInsertReportSql, payload);
}

std::string unix_time_string(std::chrono::system_clock::time_point when) {
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(when.time_since_epoch()).count();
  return seconds < 0 ? std::string("0") : std::to_string(seconds);
}

std::string unix_now_string() { return unix_time_string(std::chrono::system_clock::now()); }

std::string payload_text(std::string_view kind, std::string_view message, std::string_view stack,
                         const nlohmann::json& context, std::string_view occurred_at) {
  // nlohmann's default object is a sorted map, so the members come out in
  // ascending byte order of their keys, nested objects included.
  nlohmann::json payload = nlohmann::json::object();
  payload["appVersion"] = build_config::kAppVersion;
  payload["context"] = context;
  payload["kind"] = std::string(kind);
  payload["message"] = std::string(message);
  payload["occurredAt"] = std::string(occurred_at);
  payload["stack"] = std::string(stack);
  return base::write_json(payload);
}

void record_telemetry(db::Connection& conn, std::string_view kind, std::string_view message, std::string_view stack,
                      const nlohmann::json& context) {
  const std::string text = payload_text(kind, cut_text(message, kMessageMaxChars), cut_text(stack, kStackMaxChars),
                                        context, unix_now_string());
  // No caller waits on a report, but a lost one is told on standard error.
  if (auto queued = queue_payload(conn, text); !queued) {
    base::print_line(stderr, "A {} report could not be queued: {}", kind, queued.error());
  }
  // Trim even when the insert failed: the queue must not grow without bound
  // while the page is offline for weeks.
  if (auto trimmed = db::execute(conn, kTrimQueueSql, kQueueMaxRows); !trimmed) {
    base::print_line(stderr, "The report queue could not be trimmed: {}", trimmed.error());
  }
}

std::string normalize_kind(std::string_view kind) {
  if (kind == "error" || kind == "crash" || kind == "problem") return std::string(kind);
  return "error";
}

void telemetry_record(db::Connection& conn, std::string_view kind, std::string_view message, std::string_view stack,
                      const nlohmann::json& context) {
  record_telemetry(conn, normalize_kind(kind), message, stack, context);
}

base::Result<nlohmann::json> telemetry_take(db::Connection& conn, std::int64_t limit) {
  limit = std::clamp<std::int64_t>(limit, 1, kTakeMaxRows);
  auto stmt = TRY(conn.prepare(kTakeReportsSql));
  TRY(stmt.bind(1, limit));
  nlohmann::json rows = nlohmann::json::array();
  for (;;) {
    auto more = stmt.step();
    if (!more || !*more) break;  // a failing step ends the list with what was read
    auto id = stmt.get_int64(0);
    auto payload = stmt.get_text(1);
    if (!id || !payload) continue;
    // Invalid payload text, or text nested too deep to answer safely, still
    // gets a row, so the page can acknowledge it away.
    auto parsed = base::json_read::parse_json(*payload);
    nlohmann::json report = parsed ? std::move(*parsed) : nlohmann::json(nullptr);
    nlohmann::json row = nlohmann::json::object();
    row["id"] = *id;
    row["report"] = std::move(report);
    rows.push_back(std::move(row));
  }
  return rows;
}

base::Status telemetry_ack(db::Connection& conn, const std::vector<std::int64_t>& ids) {
  for (const std::int64_t id : ids) TRY(db::execute(conn, kAckReportSql, id));
  return {};
}

}  // namespace safety
