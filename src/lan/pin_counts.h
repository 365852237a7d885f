#pragma once
// The PIN lock-out's counts kept where the program keeps its data: the
// strikes of each holder, the hour and the day of a staff member's keys and
// of the admission codes, the day of all devices without a key, the spell
// of the counter's alert and the alerts of staff members' keys, of the
// codes and of devices without a key, the keys judged while their member
// waits, and the wrong PINs and addresses' lock-outs gathered for the audit
// log. A restart is then no fresh start for someone guessing, and a
// kitchen screen that was being answered goes on being answered.
//
// The answers never wait on the writing: a request only changes memory,
// and a thread of its own writes what changed a moment later, at most once
// every kCountsWriteGap, all of it in one row and one transaction, so that
// a flood costs the database one small write every few seconds however
// many PINs it sends. What is kept is bounded by the lock-out's own caps. A
// power cut loses the last few seconds; a program that closes writes them
// first.

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "base/result.h"
#include "core/app_state.h"
#include "core/db.h"
#include "lan/pin_auth.h"

namespace lan {

inline constexpr std::chrono::seconds kCountsWriteGap{2};

// The counts as the database keeps them, and back; a text that is not such
// counts reads as none.
std::string pin_counts_json(const PinCounts& counts);
PinCounts pin_counts_from_json(std::string_view text);

// The audit log's sentence for the wrong PINs of one holder gathered;
// `staff_name` names the staff member whose keys sent them.
std::string wrong_pins_detail(const PinCounts::Gathered& gathered, std::string_view staff_name);
// The audit log's sentence for the lock-outs of addresses gathered.
std::string lockouts_detail(const PinCounts::Lockouts& lockouts);
// The audit log's sentence for a holder let in; `staff_name` names the staff
// member whose keys they are.
std::string let_in_detail(const LetIn& let_in, std::string_view staff_name);

// Takes up into `lockout` what a run before kept. Call it before any PIN is
// checked.
base::Status load_pin_counts(db::Connection& conn, PinLockout& lockout);

// Writes what changed in `lockout` since the last write, with the audit
// lines of its gathered wrong PINs that are due, in one transaction. What
// could not be written is written the next time. `conn` is the writer under
// its lock: what is taken to write is taken under it, so that no counts
// taken earlier are written over those taken later.
base::Status save_pin_counts(db::Connection& conn, PinLockout& lockout);

// Lets the holder `whom` names in, by the counter's decision
// (PinLockout::let_in), and writes at once, in one transaction, the audit
// line of what that ended, with who let them in, and the counts: a restart
// does not bring the lock-out back. What could not be written is written by
// the keeper's next write, and the failure is the answer. A holder whose
// day is spent is refused (day_spent_text) and nothing changes. Letting the
// codes in ends the code of the moment in `admission` with it: no code shown
// before lets anyone in after. `conn` as above.
base::Status let_in_and_keep(db::Connection& conn, PinLockout& lockout, Admission& admission, const LetIn& whom);

// The thread that writes the counts of `lockout` while the service runs.
class PinCountsKeeper {
 public:
  explicit PinCountsKeeper(PinLockout& lockout, std::chrono::milliseconds gap = kCountsWriteGap);
  ~PinCountsKeeper();
  PinCountsKeeper(const PinCountsKeeper&) = delete;
  PinCountsKeeper& operator=(const PinCountsKeeper&) = delete;

  // The first time, takes up what the database of `state` keeps, then
  // writes there what changes, every gap. Later calls change nothing: the
  // counts in memory are the newer.
  void keep_in(const std::shared_ptr<core::AppState>& state);
  // Writes what is left and stops writing; the caller closes the database
  // after.
  void stop();

 private:
  void run();
  void write();

  PinLockout& lockout_;
  std::chrono::milliseconds gap_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::weak_ptr<core::AppState> state_;
  bool started_ = false;
  bool stopping_ = false;
  std::string last_failure_;  // of the keeper's thread
  std::thread thread_;
};

}  // namespace lan
