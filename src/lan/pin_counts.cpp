/*
 * Keeps the PIN lock-out's counts across restarts: it turns them into JSON text and back, holds
 * that text in one database row, and words the audit log's lines about wrong PINs, lock-outs and
 * let-ins. PinCountsKeeper loads the row before its thread starts, and the thread then saves what
 * has changed after each wait. That thread and the counter's let-in share one path:
 * PinLockout::take_changes hands over what is to be kept, and write_kept stores it in one
 * transaction. When that fails, the audit lines go back to the lock-out for a later try.
 */
#include "lan/pin_counts.h"

#include <fmt/chrono.h>
#include <fmt/format.h>
#include <fmt/ranges.h>
#include <nlohmann/json.hpp>

#include <ctime>
#include <string>
#include <utility>
#include <vector>

#include "base/fatal.h"
#include "core/audit_log.h"

namespace lan {

namespace {

using nlohmann::json;
using WallTime = PinCounts::WallTime;

// The table is used as a single slot: reader and writer both name id 1, so a save replaces the
// counts as a whole and no older ones pile up.
constexpr const char* kReadCountsSql = "SELECT counts FROM pin_counts WHERE id = 1";
// The first save inserts the row and later ones run into its id and update it instead; `excluded`
// is SQLite's name for the row that the insert would have added.
constexpr const char* kWriteCountsSql =
    "INSERT INTO pin_counts (id, counts, saved_at) VALUES (1, ?1, datetime('now','localtime')) "
    "ON CONFLICT(id) DO UPDATE SET counts = excluded.counts, saved_at = excluded.saved_at";
constexpr const char* kStaffNameSql = "SELECT name FROM users WHERE id = ?1";

// Milliseconds of the Unix epoch: the wall clock's, the same for every run.
std::int64_t millis(WallTime at) {
  // The cast drops what is finer than a millisecond, so a time that is saved and loaded again may
  // come back slightly off, by less than one millisecond.
  return std::chrono::duration_cast<std::chrono::milliseconds>(at.time_since_epoch()).count();
}
WallTime wall_time(std::int64_t ms) {
  return WallTime(std::chrono::duration_cast<WallTime::duration>(std::chrono::milliseconds(ms)));
}

// These words are stored in the counts and must stay in step with lane_named: a lane written under
// a word that function does not know would come back as Keyless.
std::string_view lane_name(Lane lane) {
  switch (lane) {
    case Lane::Keyed: return "keyed";
    case Lane::Admitted: return "admitted";
    case Lane::Keyless: break;
  }
  return "keyless";
}
Lane lane_named(std::string_view name) {
  if (name == "keyed") return Lane::Keyed;
  if (name == "admitted") return Lane::Admitted;
  // An unknown word raises no error, unlike a field of the wrong type, which makes
  // pin_counts_from_json drop all the counts.
  return Lane::Keyless;
}

// Each wrong PIN becomes a pair, the time first and then the address. wrong_pins_from reads them
// by position, so the order here is part of the stored format.
json wrong_pins_json(const std::vector<PinCounts::Wrong>& wrong) {
  json out = json::array();
  for (const auto& pin : wrong) out.push_back(json::array({millis(pin.at), pin.address}));
  return out;
}
std::vector<PinCounts::Wrong> wrong_pins_from(const json& in) {
  std::vector<PinCounts::Wrong> wrong;
  // A value that is no array counts as no wrong PINs. A bad entry inside an array is treated more
  // strictly: `at` or `get` throws, and pin_counts_from_json catches it.
  if (!in.is_array()) return wrong;
  for (const auto& pin : in) wrong.push_back({wall_time(pin.at(0).get<std::int64_t>()), pin.at(1).get<std::string>()});
  return wrong;
}

// No lock-out is written as null, which day_lock_from reads back as none. A lock-out of one hour
// is stored with 3600 as its `seconds`, beside the time it began, so its end is worked out and not
// stored.
json day_lock_json(const std::optional<PinCounts::DayLock>& lock) {
  if (!lock) return nullptr;
  return json{{"began", millis(lock->began)}, {"seconds", lock->length.count()}};
}
std::optional<PinCounts::DayLock> day_lock_from(const json& in) {
  if (!in.is_object()) return std::nullopt;
  return PinCounts::DayLock{wall_time(in.at("began").get<std::int64_t>()),
                            std::chrono::seconds(in.at("seconds").get<std::int64_t>())};
}

// The local time of day of `at`.
std::string time_of_day(WallTime at) {
  const std::time_t t = std::chrono::system_clock::to_time_t(at);
  // localtime_r fills this function's own `local`, where std::localtime would use a buffer shared
  // by all threads, and audit lines are worded both on the keeper's thread and for the counter.
  // The text has no date, so a span over midnight reads like "between 23:58:10 and 00:01:30".
  std::tm local{};
  localtime_r(&t, &local);
  return fmt::format("{:%H:%M:%S}", local);
}

}  // namespace

// The field names here are the ones pin_counts_from_json looks up, so a change of one must be made
// in both. Optional parts are written as null and not left out.
std::string pin_counts_json(const PinCounts& counts) {
  json out = json::object();
  json holders = json::array();
  for (const auto& holder : counts.holders) {
    holders.push_back({{"holder", holder.holder},
                       {"failures", holder.failures},
                       {"firstFailure", millis(holder.first_failure)},
                       {"hourStrikes", holder.hour_strikes},
                       {"hourBegan", millis(holder.hour_began)},
                       {"noPin", holder.no_pin},
                       {"dayWrong", wrong_pins_json(holder.day_wrong)},
                       {"dayLock", day_lock_json(holder.day_lock)},
                       {"wrongInWait", holder.wrong_in_wait}});
  }
  out["holders"] = std::move(holders);
  out["recentWrong"] = wrong_pins_json(counts.recent_wrong);
  out["keylessWrong"] = wrong_pins_json(counts.keyless_wrong);
  out["keylessLock"] = day_lock_json(counts.keyless_lock);
  out["spell"] = counts.spell
                     ? json{{"began", millis(counts.spell->began)}, {"lastWrong", millis(counts.spell->last_wrong)}}
                     : json(nullptr);
  json clean = json::array();
  for (const auto& [key, since] : counts.clean_keys) clean.push_back(json::array({key, millis(since)}));
  out["cleanKeys"] = std::move(clean);
  json gathered = json::array();
  for (const auto& g : counts.gathered) {
    // `staff` is null for a line that belongs to no staff member; both arms are spelled out as
    // json because the two sides of `?:` need one common type.
    gathered.push_back({{"holder", g.holder},
                        {"lane", lane_name(g.lane)},
                        {"staff", g.staff ? json(*g.staff) : json(nullptr)},
                        {"wrong", g.wrong},
                        {"first", millis(g.first)},
                        {"last", millis(g.last)},
                        {"addresses", g.addresses},
                        {"moreAddresses", g.more_addresses}});
  }
  out["gathered"] = std::move(gathered);
  if (const auto& l = counts.lockouts) {
    out["lockouts"] = {{"count", l->count},
                       {"wrong", l->wrong},
                       {"noPin", l->no_pin},
                       {"first", millis(l->first)},
                       {"last", millis(l->last)},
                       {"addresses", l->addresses},
                       {"moreAddresses", l->more_addresses}};
  } else {
    out["lockouts"] = nullptr;
  }
  json alerts = json::array();
  for (const auto& alert : counts.alerts) {
    alerts.push_back({{"holder", alert.holder},
                      {"staff", alert.staff ? json(*alert.staff) : json(nullptr)},
                      {"quietFrom", millis(alert.quiet_from)}});
  }
  out["alerts"] = std::move(alerts);
  return out.dump();
}

PinCounts pin_counts_from_json(std::string_view text) {
  // The last argument turns off the parser's exceptions: text that is no JSON gives a discarded
  // value, which is no object, and so ends in empty counts on the next line.
  const json in = json::parse(text, nullptr, false);
  if (!in.is_object()) return {};
  // Written by this program alone: a value of another shape is a damaged
  // row, and the counts start again rather than the service not at all.
  try {
    // Filled inside the try, so a throw half-way discards what was read so far: the caller gets
    // all the counts or none. Fields read with `at` must be there, while those read with `value`
    // fall back to a default when absent.
    PinCounts counts;
    // The counts of a release before carry no day of a staff member's keys
    // or of the admission codes: theirs starts now.
    for (const auto& holder : in.value("holders", json::array())) {
      counts.holders.push_back(PinCounts::Holder{
          holder.at("holder").get<std::string>(), holder.at("failures").get<std::uint32_t>(),
          wall_time(holder.at("firstFailure").get<std::int64_t>()), holder.at("hourStrikes").get<std::uint32_t>(),
          wall_time(holder.at("hourBegan").get<std::int64_t>()), holder.value("noPin", std::uint32_t{0}),
          wrong_pins_from(holder.value("dayWrong", json::array())), day_lock_from(holder.value("dayLock", json())),
          holder.value("wrongInWait", std::uint32_t{0})});
    }
    counts.recent_wrong = wrong_pins_from(in.value("recentWrong", json::array()));
    counts.keyless_wrong = wrong_pins_from(in.value("keylessWrong", json::array()));
    counts.keyless_lock = day_lock_from(in.value("keylessLock", json()));
    if (const auto spell = in.value("spell", json()); spell.is_object()) {
      counts.spell = PinCounts::Spell{wall_time(spell.at("began").get<std::int64_t>()),
                                      wall_time(spell.at("lastWrong").get<std::int64_t>())};
    }
    for (const auto& clean : in.value("cleanKeys", json::array())) {
      counts.clean_keys.emplace_back(clean.at(0).get<std::string>(), wall_time(clean.at(1).get<std::int64_t>()));
    }
    for (const auto& g : in.value("gathered", json::array())) {
      const auto staff = g.value("staff", json());
      counts.gathered.push_back(
          PinCounts::Gathered{g.at("holder").get<std::string>(), lane_named(g.at("lane").get<std::string>()),
                              staff.is_number() ? std::optional(staff.get<std::int64_t>()) : std::nullopt,
                              g.at("wrong").get<std::uint32_t>(), wall_time(g.at("first").get<std::int64_t>()),
                              wall_time(g.at("last").get<std::int64_t>()),
                              g.at("addresses").get<std::vector<std::string>>(), g.value("moreAddresses", false)});
    }
    if (const auto l = in.value("lockouts", json()); l.is_object()) {
      counts.lockouts = PinCounts::Lockouts{l.at("count").get<std::uint32_t>(),
                                            l.at("wrong").get<std::uint32_t>(),
                                            l.at("noPin").get<std::uint32_t>(),
                                            wall_time(l.at("first").get<std::int64_t>()),
                                            wall_time(l.at("last").get<std::int64_t>()),
                                            l.at("addresses").get<std::vector<std::string>>(),
                                            l.value("moreAddresses", false)};
    }
    for (const auto& alert : in.value("alerts", json::array())) {
      const auto staff = alert.value("staff", json());
      counts.alerts.push_back(
          PinCounts::HolderAlert{alert.at("holder").get<std::string>(),
                                 staff.is_number() ? std::optional(staff.get<std::int64_t>()) : std::nullopt,
                                 wall_time(alert.at("quietFrom").get<std::int64_t>())});
    }
    return counts;
  } catch (const json::exception&) {
    return {};
  }
}

// Builds the line from a count, a source and a time. Two wrong PINs in the Admitted lane from
// addresses A and B, with `more_addresses` set, read "2 wrong PINs with the admission code, from
// A, B and others, between 12:00:05 and 12:03:40". `staff_name` is used for the Keyed lane alone.
std::string wrong_pins_detail(const PinCounts::Gathered& gathered, std::string_view staff_name) {
  const std::string count = fmt::format("{} wrong PIN{}", gathered.wrong, gathered.wrong == 1 ? "" : "s");
  std::string from;
  for (std::size_t i = 0; i < gathered.addresses.size(); ++i) {
    from += fmt::format("{}{}", i == 0 ? "" : ", ", gathered.addresses[i]);
  }
  if (gathered.more_addresses) from += " and others";
  std::string who;
  switch (gathered.lane) {
    case Lane::Keyed: who = fmt::format("with the device keys of {}, from {}", staff_name, from); break;
    case Lane::Admitted: who = fmt::format("with the admission code, from {}", from); break;
    case Lane::Keyless:
      // A `holder` of "*" stands for several devices put together in one line, so it is not worded
      // as a single device.
      who = gathered.holder == "*" ? fmt::format("from other devices, from {}", from)
                                   : fmt::format("from {}, a device without a key", from);
      break;
  }
  const std::string when =
      gathered.wrong == 1 || gathered.first == gathered.last
          ? fmt::format("at {}", time_of_day(gathered.first))
          : fmt::format("between {} and {}", time_of_day(gathered.first), time_of_day(gathered.last));
  return fmt::format("{} {}, {}", count, who, when);
}

// With `count` 2, `wrong` 9, `no_pin` 1 and addresses A and B, the line begins "2 devices without
// a key locked out, A, B: 9 wrong PINs and 1 request without a PIN". A part whose number is 0 is
// left out.
std::string lockouts_detail(const PinCounts::Lockouts& lockouts) {
  std::vector<std::string> what;
  const auto counted = [](std::uint32_t n, std::string_view one, std::string_view many) {
    return fmt::format("{} {}", n, n == 1 ? one : many);
  };
  if (lockouts.wrong > 0) what.push_back(counted(lockouts.wrong, "wrong PIN", "wrong PINs"));
  if (lockouts.no_pin > 0) {
    what.push_back(counted(lockouts.no_pin, "request without a PIN", "requests without a PIN"));
  }
  std::string from;
  for (std::size_t i = 0; i < lockouts.addresses.size(); ++i) {
    from += fmt::format("{}{}", i == 0 ? "" : ", ", lockouts.addresses[i]);
  }
  if (lockouts.more_addresses) from += " and others";
  const std::string who = lockouts.count == 1
                              ? fmt::format("{}, a device without a key, locked out", from)
                              : fmt::format("{} devices without a key locked out, {}", lockouts.count, from);
  const std::string when =
      lockouts.first == lockouts.last
          ? fmt::format("at {}", time_of_day(lockouts.first))
          : fmt::format("between {} and {}", time_of_day(lockouts.first), time_of_day(lockouts.last));
  return fmt::format("{}: {}, {}", who, fmt::join(what, " and "), when);
}

// Says who was let in, how, and which waits ended by it. The addresses' lock-outs are mentioned
// for the Keyless holder alone.
std::string let_in_detail(const LetIn& let_in, std::string_view staff_name) {
  std::string who;
  switch (let_in.holder) {
    case Holder::MemberKeys: who = fmt::format("The device keys of {}", staff_name); break;
    case Holder::AdmissionCodes: who = "The admission codes"; break;
    case Holder::Keyless: who = "Every device without a key"; break;
    case Holder::Address: who = "Every address of a device without a key"; break;
  }
  std::vector<std::string> what;
  if (let_in.locked_for) what.push_back(fmt::format("a lock-out with {} left", wait_words(*let_in.locked_for)));
  if (let_in.addresses > 0 && let_in.holder == Holder::Keyless) {
    what.push_back(fmt::format("the lock-outs of {} address{}", let_in.addresses, let_in.addresses == 1 ? "" : "es"));
  }
  std::string detail =
      fmt::format("{} let in {}: {} ended", who, let_in.new_pin ? "by a change of their PIN" : "at the counter",
                  fmt::join(what, " and "));
  // The wrong PINs of the day are never let off: they bound what comes next.
  if (const std::uint32_t most = pin_bounds(let_in.holder).day.most; most > 0) {
    detail +=
        fmt::format("; the {} wrong PIN{} of the last 24 hours still count{}, of the {} a day allows",
                    let_in.wrong_pins, let_in.wrong_pins == 1 ? "" : "s", let_in.wrong_pins == 1 ? "s" : "", most);
  }
  return detail;
}

base::Status load_pin_counts(db::Connection& conn, PinLockout& lockout) {
  const auto kept = TRY(db::query_optional_text(conn, kReadCountsSql));
  // Without a row, as before the first save, the lock-out stays as it is. A damaged row restores
  // empty counts and is no error; a failed query is returned to the caller.
  if (kept) lockout.restore(pin_counts_from_json(*kept));
  return {};
}

namespace {

// The staff member whose keys they are, as the audit log names them; empty
// for no member.
base::Result<std::string> staff_name(db::Connection& conn, std::optional<std::int64_t> staff) {
  if (!staff) return std::string();
  // A member whose row in `users` is gone is named by number, such as "staff member 7", so the
  // audit line can still be written.
  return TRY(db::query_optional_text(conn, kStaffNameSql, *staff)).value_or(fmt::format("staff member {}", *staff));
}

// Takes `keep` by value because it has already left the lock-out: from here on this function
// either stores its audit lines or hands them back.
base::Status write_kept(db::Connection& conn, PinLockout& lockout, PinLockout::ToKeep keep) {
  // A lambda, so that a TRY failing anywhere inside returns to `written` below and not straight to
  // the caller, which would skip not_kept and lose the lines.
  const auto write = [&]() -> base::Status {
    // Audit lines and counts are committed together. Written separately, a stop between the two
    // could leave lines in the log that the stored counts still hold as unwritten, or the reverse.
    auto transaction = TRY(db::Transaction::begin(conn));
    for (const auto& line : keep.lines) {
      TRY(core::insert_audit_entry(
          conn, core::AuditInput{.action = std::string(kWrongPinsAuditAction),
                                 .detail = wrong_pins_detail(line, TRY(staff_name(conn, line.staff)))}));
    }
    for (const auto& line : keep.lockouts) {
      TRY(core::insert_audit_entry(
          conn, core::AuditInput{.action = std::string(kLockoutAuditAction), .detail = lockouts_detail(line)}));
    }
    for (const auto& let_in : keep.let_ins) {
      TRY(core::insert_audit_entry(
          conn, core::AuditInput{.action = std::string(kLetInAuditAction),
                                 .detail = let_in_detail(let_in, TRY(staff_name(conn, let_in.staff))),
                                 .user_id = let_in.by,
                                 .approved_by = let_in.approved_by}));
    }
    TRY(db::execute(conn, kWriteCountsSql, pin_counts_json(keep.counts)));
    return transaction.commit();
  };
  auto written = write();
  // Moving out of `keep` is fine here, as `write` refers to it but has already run. The counts
  // themselves are not handed back, only the lines.
  if (!written) lockout.not_kept(std::move(keep.lines), std::move(keep.lockouts), std::move(keep.let_ins));
  return written;
}

}  // namespace

// Does nothing and succeeds when there is no change to take, so it may be called after any request
// without costing a write.
base::Status save_pin_counts(db::Connection& conn, PinLockout& lockout) {
  auto keep = lockout.take_changes();
  if (!keep) return {};
  return write_kept(conn, lockout, std::move(*keep));
}

base::Status let_in_and_keep(db::Connection& conn, PinLockout& lockout, Admission& admission, const LetIn& whom) {
  // A refusal, when the day's wrong PINs are spent, returns before anything else happens: the
  // admission code is not retired and nothing is saved.
  if (const auto let_in = lockout.let_in(whom); !let_in) return base::fail(day_spent_text(let_in.error()));
  // A device that still comes with the old code is one without a key from
  // now on: the codes' let-in is no way in for it.
  if (whom.holder == Holder::AdmissionCodes) admission.retire();
  // An error from here concerns the saving alone: the let-in already holds in `lockout`, and
  // write_kept has given its audit line back for a later save.
  return save_pin_counts(conn, lockout);
}

PinCountsKeeper::PinCountsKeeper(PinLockout& lockout, std::chrono::milliseconds gap) : lockout_(lockout), gap_(gap) {}

// The thread uses this object's members, and destroying a std::thread that is still joinable ends
// the program, so it must be joined first.
PinCountsKeeper::~PinCountsKeeper() { stop(); }

// Starts the keeper once: a null state, a second call or a call after stop() changes nothing. The
// mutex is held to the end, so a stop() at the same moment waits until `thread_` is set and can
// join it.
void PinCountsKeeper::keep_in(const std::shared_ptr<core::AppState>& state) {
  if (!state) return;
  std::lock_guard lock(mutex_);
  if (started_ || stopping_) return;
  started_ = true;
  state_ = state;
  {
    auto db = state->lock();
    // Counts that cannot be read leave the service as a fresh start would:
    // it serves all the same.
    if (auto loaded = load_pin_counts(*db, lockout_); !loaded) {
      base::report_fatal(loaded.error().text, "reading the PIN counts");
    }
  }
  thread_ = std::thread([this] { run(); });
}

// Must not be called by a thread that holds the database's lock: the join waits for a write that
// may itself be waiting for that lock.
void PinCountsKeeper::stop() {
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    // Set under the mutex, so that the thread cannot check the flag, miss the change and then
    // sleep through the notification.
    stopping_ = true;
  }
  wake_.notify_all();
  // Joined after the mutex is released, since run() has to take it again before it can leave its
  // loop.
  if (thread_.joinable()) thread_.join();
}

void PinCountsKeeper::run() {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    // Ends after `gap_`, or at once when stop() sets the flag. Either way a write follows, so a
    // stop during the wait still saves what had changed.
    wake_.wait_for(lock, gap_, [&] { return stopping_; });
    // The mutex is free during the write, which may wait for the database; holding it would keep
    // stop() from even setting its flag.
    lock.unlock();
    write();
    lock.lock();
  }
}

void PinCountsKeeper::write() {
  // The keeper does not keep the application's state alive: once that is gone there is no database
  // to write to, and the write is skipped.
  const auto state = state_.lock();
  if (!state) return;
  // The database is not even locked while nothing changed; what changed is
  // taken under its lock, as the counter's let-in takes it.
  if (!lockout_.has_changes()) return;
  auto db = state->lock();
  // Taking the changes only once the database is locked keeps saves in the order of their
  // snapshots: an older one cannot overwrite a newer one. Since has_changes() was asked before the
  // lock, a let-in may have saved everything meanwhile, and then nothing is left to take.
  auto keep = lockout_.take_changes();
  if (!keep) return;
  auto saved = write_kept(*db, lockout_, std::move(*keep));
  // A failure is reported once, not at every try; a database closed by the
  // program's end is no failure.
  std::string failed = saved ? std::string() : saved.error().text;
  if (!failed.empty() && failed != last_failure_ && failed != db::kClosed) {
    base::report_fatal(failed, "keeping the PIN counts");
  }
  // A successful save leaves this empty, so the same failure is reported again if it returns after
  // one.
  last_failure_ = std::move(failed);
}

}  // namespace lan
