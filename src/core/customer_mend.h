#pragma once
// The customers that the upgrade of the releases before the column rules'
// fix mixed up, mended once. That upgrade cut the phones that ran past the
// rule's 50 characters, each on its own: a customer whose cut phone became
// another's took it cut to its first 46 characters with an ending " (2)",
// " (3)", ..., while her orders' phones were cut, with any blank around
// them, to the other customer's phone or to nobody's. Each save of such an
// order then filed it under that other customer (with its spend and its
// points) and wrote her name into his record, or made a second record of
// her. The copy that upgrade kept of the file holds every order with the
// customer and the phone it was taken with.
//
// The mend gives an order back to its own customer (her phone, her spend,
// her points) where the file and that copy show it beyond doubt, names the
// customer's record back where such a save renamed it, and names to the
// owner every order it cannot tell. Every other order stays as it was taken.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "core/db.h"

namespace core {

class AppState;

// Where the copy named `name`, which an upgrade kept of this database, lies
// now; nothing when it is not where the caller may look. The start looks
// only beside the database: nothing on the way to a usable till waits on
// the backup folder.
using FindKeptCopy = std::function<std::optional<std::filesystem::path>(std::string_view name)>;

// Keeps a copy of the database as it is and answers where it went; called
// before rows are rewritten, and only then, with the digest of what is about
// to be rewritten: a step cut off before it committed finds that copy again.
using KeepCopy = std::function<base::Result<std::filesystem::path>(db::Connection&, std::string_view outside)>;

// The audit log's action for each order given back and each record named back.
inline constexpr std::string_view kCustomerMendedAction = "customer_mended";

struct RefiledOrder {
  std::int64_t id = 0;
  std::optional<std::string> bill_no;
  std::int64_t revision = 0;
  std::int64_t from_customer = 0;
  std::int64_t to_customer = 0;
  std::string phone_before;
  std::string phone;  // the one it is given: its customer's, or the one it was taken with
  std::string customer_name;
  std::int64_t points = 0;  // earned on it, moved with it
};

struct RenamedCustomer {
  std::int64_t id = 0;
  std::string name_before;
  std::string name;
  std::string address_before;
  std::string address;
};

struct UndecidedOrder {
  std::int64_t id = 0;
  std::string reason;                   // kCustomerNoticeReasons
  std::vector<std::int64_t> customers;  // it may be of, the one it is filed under first
  bool operator==(const UndecidedOrder&) const = default;
};

struct CustomerMend {
  bool due = false;  // not yet done on this file
  // The copy the mixing upgrade kept, as the audit log names it; empty
  // when it named none.
  std::string copy_name;
  bool copy_read = false;  // found and read
  // The copies named for the mend that were not where the start looked:
  // the mend with them is due later (mend_customers_with_copies).
  std::vector<std::string> copies_missing;
  std::vector<RefiledOrder> orders;
  std::vector<RenamedCustomer> customers;
  std::vector<UndecidedOrder> undecided;
  // Of the mend with the copies only: notices the copies decide, which go,
  // and notices they tell otherwise, which say it in their place.
  std::vector<std::int64_t> resolved;
  std::vector<UndecidedOrder> restated;
  bool writes() const {
    return !orders.empty() || !customers.empty() || !undecided.empty() || !resolved.empty() || !restated.empty();
  }
};

// Decides the mend, reading only: the file, and the copy the mixing upgrade
// kept where `find_copy` finds it. Due once, on a file that a release with
// the column rules opened (versions 6 and 7), and only where the audit log
// holds that an upgrade cut a customer's phone or an order's: a file without
// such a line was never mixed up, and nothing of it is changed.
base::Result<CustomerMend> plan_customer_mend(db::Connection& conn, const FindKeptCopy& find_copy);

// What a copy kept before the mend is recorded against: a start cut off
// before the mend committed plans the same and finds that copy.
std::string customer_mend_digest(const CustomerMend& mend);

// Writes the mend in one transaction with the step's version: each order
// given back, with its earned points, and listed in the audit log by its
// bill number; each record named back; a notice for each order left as it
// was. `kept_in` names the copy kept before. Where copies were missing and
// a copy was kept, the mark that the mend with them is due goes in with it.
// Answers how many orders and records it changed.
base::Result<std::int64_t> apply_customer_mend(db::Connection& conn, const CustomerMend& mend,
                                               std::string_view kept_in);

// The mend an open held back because it could not keep its copy first (a
// disk too full for one): named to the owner and managers, by why, until an
// open has done it. The setting holds kMendWaitsForSpace, or
// kMendWaitsForCopy for any other reason the copy failed.
inline constexpr std::string_view kCustomerMendWaitsSetting = "customer_mend_waits";
inline constexpr std::string_view kMendWaitsForSpace = "disk_full";
inline constexpr std::string_view kMendWaitsForCopy = "no_copy";
// Records, on every open, whether the mend waits and why: `why` is the
// copy's failure, or null once nothing waits.
base::Status note_customer_mend_waits(db::Connection& conn, const base::Error* why);

// ---- the mend with the copies the start did not find ----
// The start mends what the file alone shows and marks the rest as due; the
// backup thread, which may wait on the backup folder, finds the copies
// there and finishes it. The mark (a setting) names the copy the start kept
// before it mended, which holds the file the mend decided on, and the copies
// it did not find.
inline constexpr std::string_view kCustomerMendDueSetting = "customer_mend_due";
// How many checks, each finding the backup folder answering without the
// copies, before the mend gives up and the notices stay as they are: a week
// of hourly checks, time for a backup drive to be plugged in again.
inline constexpr std::int64_t kCustomerMendLooks = 168;

enum class LaterMend {
  NotDue,   // no mark
  Waiting,  // a copy not found yet, or the rows changed while a copy was kept
  GaveUp,   // not found in kCustomerMendLooks looks: the mark is gone, the rest stays
  Done,     // mended and the mark gone
};

struct LaterMended {
  LaterMend outcome = LaterMend::NotDue;
  std::int64_t changed = 0;    // orders and records changed, notices resolved or told
  std::filesystem::path copy;  // kept before, when rows were rewritten
};

// The mend with the copies, on the data as it is now: what the start would
// have done had it found them, on every order not saved since the start (a
// save since, on this release, is the counter's or the owner's own choice,
// which no mend overrides; such an order and its notice stay as they are).
// `find` looks where the copies may lie now and may wait; it is called
// without any lock. `keep` keeps a copy of the database, through a reader,
// before any row is rewritten. The writer is held only to read the mark and
// to write, in one transaction, the orders given back (in the audit log by
// bill number, naming the copy kept), the records named back, the notices
// the copies decide, and the mark's removal.
base::Result<LaterMended> mend_customers_with_copies(AppState& state, const FindKeptCopy& find, const KeepCopy& keep);

}  // namespace core
