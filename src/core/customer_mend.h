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

// Where the copy named `name`, which an upgrade kept of this database, lies
// now; nothing when it cannot be found without waiting on a folder that
// does not answer.
using FindKeptCopy = std::function<std::optional<std::filesystem::path>(db::Connection&, std::string_view name)>;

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
};

struct CustomerMend {
  bool due = false;  // not yet done on this file
  // The copy the mixing upgrade kept, as the audit log names it; empty
  // when it named none.
  std::string copy_name;
  bool copy_read = false;  // found and read
  std::vector<RefiledOrder> orders;
  std::vector<RenamedCustomer> customers;
  std::vector<UndecidedOrder> undecided;
  bool writes() const { return !orders.empty() || !customers.empty() || !undecided.empty(); }
};

// Decides the mend, reading only: the file, and the copy the mixing upgrade
// kept where `find_copy` finds it. Due once, on a file that a release with
// the column rules opened (versions 6 and 7).
base::Result<CustomerMend> plan_customer_mend(db::Connection& conn, const FindKeptCopy& find_copy);

// What a copy kept before the mend is recorded against: a start cut off
// before the mend committed plans the same and finds that copy.
std::string customer_mend_digest(const CustomerMend& mend);

// Writes the mend in one transaction with the step's version: each order
// given back, with its earned points, and listed in the audit log by its
// bill number; each record named back; a notice for each order left as it
// was. `kept_in` names the copy kept before. Answers how many orders and
// records it changed.
base::Result<std::int64_t> apply_customer_mend(db::Connection& conn, const CustomerMend& mend,
                                               std::string_view kept_in);

}  // namespace core
