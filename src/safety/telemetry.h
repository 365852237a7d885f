#pragma once
// The queue of diagnostic reports (page errors, crashes, problems the user
// describes, unclean exits). The program only stores and hands out reports;
// the page sends them to the vendor and confirms what it sent.

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "core/db.h"

namespace safety {

inline constexpr std::size_t kMessageMaxChars = 600;
inline constexpr std::size_t kStackMaxChars = 8000;
// The queue keeps only this many newest reports.
inline constexpr std::int64_t kQueueMaxRows = 500;
inline constexpr std::int64_t kTakeMaxRows = 100;

// The current Unix time in whole seconds as decimal text; "0" before 1970.
std::string unix_now_string();
// The same for a given moment.
std::string unix_time_string(std::chrono::system_clock::time_point when);

// One report as the queue and the crash files store it: compact UTF-8 JSON,
// members in ascending byte order of their keys, nothing escaped beyond what
// JSON needs. The texts go in whole; cutting is the caller's business.
std::string payload_text(std::string_view kind, std::string_view message, std::string_view stack,
                         const nlohmann::json& context, std::string_view occurred_at);

// Adds one payload, as it is, to the end of the queue. The caller holds the
// database lock.
base::Status queue_payload(db::Connection& conn, std::string_view payload);

// Queues one report (message and stack cut to their limits) and trims the
// queue to its newest rows. Never fails: a report that cannot be stored is lost.
// The caller holds the database lock.
void record_telemetry(db::Connection& conn, std::string_view kind, std::string_view message, std::string_view stack,
                      const nlohmann::json& context);

// The kinds the page may queue; anything else is filed as "error".
std::string normalize_kind(std::string_view kind);

// The work of the page's commands; the caller holds the database lock.
void telemetry_record(db::Connection& conn, std::string_view kind, std::string_view message, std::string_view stack,
                      const nlohmann::json& context);
// Up to `limit` (clamped to 1..100) queued reports, oldest first, as
// [{"id": n, "report": payload or null}].
base::Result<nlohmann::json> telemetry_take(db::Connection& conn, std::int64_t limit);
// Deletes the given rows one by one; stops at the first failure.
base::Status telemetry_ack(db::Connection& conn, const std::vector<std::int64_t>& ids);

}  // namespace safety
