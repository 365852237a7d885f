#include "core/customer_mend.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <map>
#include <set>
#include <utility>

#include "base/console.h"
#include "base/json_parse.h"
#include "base/json_write.h"
#include "base/text.h"
#include "core/app_state.h"
#include "core/pin.h"
#include "core/settings.h"
#include "core/stored_values.h"

namespace core {

namespace {

constexpr const char* kUserVersionSql = "PRAGMA user_version";
constexpr const char* kSetVersion8Sql = "PRAGMA user_version = 8;";
// The copy the mixing upgrade kept, as it named it beside each customer's
// phone it cut: the last such upgrade's.
constexpr const char* kMixingCopySql =
    "SELECT detail FROM audit_log WHERE action = ?1 AND detail LIKE 'customers row %, column phone; the value "
    "before is in %' ORDER BY id DESC LIMIT 1";
constexpr std::string_view kCopyNamedAfter = "; the value before is in ";
// Whether an upgrade cut a customer's phone or an order's: the marks the
// upgrade that mixed customers up left in the file.
constexpr const char* kPhonesCutSql =
    "SELECT EXISTS (SELECT 1 FROM audit_log WHERE action = ?1 AND (detail LIKE 'customers row %, column phone%' "
    "OR detail LIKE 'orders row %, column customer_phone%'))";
// The orders whose phone the mend of version 7 rewrote, with the copy it
// kept before: each line names that copy, not the mixing upgrade's.
constexpr const char* kVersion7MendSql =
    "SELECT detail FROM audit_log WHERE action = ?1 AND detail LIKE 'orders row %, column customer_phone; the value "
    "before is in %' ORDER BY id";
constexpr std::string_view kVersion7Row = "orders row ";
constexpr const char* kCopyPhoneSql = "SELECT customer_phone FROM orders WHERE id = ?1";
constexpr const char* kCustomersSql = "SELECT id, phone, name, address FROM customers";
// An order whose phone is not its customer's, as the save compares them or
// with a blank around it.
constexpr const char* kOrdersOffTheirPhoneSql =
    "SELECT o.id FROM orders o JOIN customers c ON c.id = o.customer_id WHERE o.customer_phone <> c.phone";
constexpr const char* kOrdersOfCustomerSql = "SELECT id FROM orders WHERE customer_id = ?1";
constexpr const char* kOrderSql =
    "SELECT customer_id, customer_phone, customer_name, customer_address, bill_no, revision, created_at "
    "FROM orders WHERE id = ?1";
// The orders to look at are read in one pass over the table, as are those of
// the copy: on a year's customers, asked for one by one, they held the start
// for seconds.
constexpr const char* kOrdersSql =
    "SELECT id, customer_id, customer_phone, customer_name, customer_address, bill_no, revision, created_at "
    "FROM orders ORDER BY id";
// With whether that upgrade cut its phone: only such an order can it have
// mixed up.
constexpr const char* kCopyOrdersSql =
    "SELECT id, customer_id, customer_phone, created_at, customer_id IS NOT NULL AND length(customer_phone) > ?1 "
    "FROM orders ORDER BY id";
// The orders paid with points. Read once, for the same reason as the
// points below: asked order by order on a year of moves, the mend of
// thousands of orders held the start for many seconds.
constexpr const char* kRedeemingOrdersSql =
    "SELECT DISTINCT order_id FROM loyalty_moves WHERE kind = 'redeem' AND order_id IS NOT NULL ORDER BY order_id";
// One order's, on the file as it is now, found through the index by order:
// the customer's side is written `+customer_id`, which no index serves, as
// SQLite would otherwise take either index, by the order they were made in.
constexpr const char* kPointsOfSql =
    "SELECT COALESCE(SUM(points), 0) FROM loyalty_moves WHERE order_id = ?1 AND +customer_id = ?2";
// The points of every order, by the customer they are filed under, read in
// one pass for the orders that move. The mend decides on the file as the
// release before left it, before any step of the upgrade writes (and later
// on the copy kept of it then), without the index of the moves by order:
// asked order by order, each question read every move of the order's
// customer, and where a few customers hold most of the bills, thousands of
// such questions held the first start for more than a minute.
constexpr const char* kPointsByOrderSql =
    "SELECT order_id, customer_id, SUM(points) FROM loyalty_moves WHERE order_id IS NOT NULL "
    "GROUP BY order_id, customer_id ORDER BY order_id, customer_id";

constexpr const char* kRefileSql =
    "UPDATE orders SET customer_id = ?1, customer_phone = ?2, revision = revision + 1 WHERE id = ?3 AND revision = ?4";
// The same, through the index by order, which the upgrade makes before the mend writes.
constexpr const char* kMovePointsSql =
    "UPDATE loyalty_moves SET customer_id = ?1 WHERE order_id = ?2 AND +customer_id = ?3";
constexpr const char* kRenameSql =
    "UPDATE customers SET name = ?1, address = ?2 WHERE id = ?3 AND name = ?4 AND address = ?5";
constexpr const char* kAuditSql = "INSERT INTO audit_log (action, order_id, detail) VALUES (?1, ?2, ?3)";
constexpr const char* kNoticeSql =
    "INSERT INTO customer_notices (order_id, reason, customers) VALUES (?1, ?2, ?3) ON CONFLICT(order_id) DO NOTHING";

struct Customer {
  std::string phone;
  std::string name;
  std::string address;
};

struct KeptOrder {
  std::optional<std::int64_t> customer;
  std::string phone;
  std::string created_at;
};

struct Order {
  std::int64_t id = 0;
  std::int64_t customer = 0;
  std::string phone;
  std::string name;
  std::string address;
  std::optional<std::string> bill_no;
  std::int64_t revision = 0;
  std::string created_at;
};

// What the copy shows, read whole before anything is decided from it.
struct Kept {
  std::map<std::int64_t, Customer> customers;
  std::map<std::int64_t, KeptOrder> orders;
};

// The mark that the mend with the copies is due: the copy the start kept
// before it mended, the copies it did not find, and how often the backup
// thread has looked for them since.
struct DueMark {
  std::string decided_on;
  std::vector<std::string> copies;
  std::int64_t looks = 0;
  bool operator==(const DueMark&) const = default;
};

std::string due_text(const DueMark& due) {
  nlohmann::ordered_json json;
  json["decidedOn"] = base::utf8_lossy(due.decided_on);
  json["copies"] = nlohmann::ordered_json::array();
  for (const std::string& copy : due.copies) json["copies"].push_back(base::utf8_lossy(copy));
  json["looks"] = due.looks;
  return base::write_json(json);
}

std::size_t chars_of(std::string_view text) {
  return static_cast<std::size_t>(
      std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

std::string trimmed(std::string_view text) { return std::string(base::trim(text)); }

// The phone without the ending " (n)" that upgrade gave a cut phone already
// taken, when it has one and the length it left: its stem.
std::optional<std::string_view> stem_of_ending(std::string_view phone) {
  if (chars_of(phone) != kPhoneChars || !phone.ends_with(')')) return std::nullopt;
  const auto open = phone.rfind(" (");
  if (open == std::string_view::npos || open == 0) return std::nullopt;
  const std::string_view number = phone.substr(open + 2, phone.size() - open - 3);
  if (number.empty() || number.front() == '0' || number.size() > 3 ||
      !std::ranges::all_of(number, [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  if (number == "1") return std::nullopt;
  return phone.substr(0, open);
}

// What that upgrade made of a phone as an order held it: its first 50
// characters, blanks and all.
std::string cut_as_mixed(std::string_view phone) {
  std::size_t chars = 0;
  for (std::size_t pos = 0; pos < phone.size(); ++pos) {
    if ((static_cast<unsigned char>(phone[pos]) & 0xC0) != 0x80 && chars++ == kPhoneChars) {
      return std::string(phone.substr(0, pos));
    }
  }
  return std::string(phone);
}

base::Result<std::map<std::int64_t, Customer>> read_customers(db::Connection& conn) {
  std::map<std::int64_t, Customer> customers;
  auto stmt = TRY(conn.prepare(kCustomersSql));
  while (TRY(stmt.step())) {
    customers[TRY(stmt.get_int64(0))] = {TRY(stmt.get_text(1)), TRY(stmt.get_text(2)), TRY(stmt.get_text(3))};
  }
  return customers;
}

// The copy an audit line of the upgrade names.
std::optional<std::string> copy_named(std::string_view detail) {
  const auto at = detail.rfind(kCopyNamedAfter);
  if (at == std::string_view::npos) return std::nullopt;
  std::string name(detail.substr(at + kCopyNamedAfter.size()));
  // A name the audit line cut short names no file.
  if (name.empty() || !name.ends_with(".db") || name.find('/') != std::string::npos) return std::nullopt;
  return name;
}

base::Result<std::optional<std::string>> mixing_copy_name(db::Connection& conn) {
  const auto detail = TRY(db::query_optional_text(conn, kMixingCopySql, kValueChangedAction));
  if (!detail) return std::optional<std::string>{};
  return copy_named(*detail);
}

// The orders the mend of version 7 gave a phone, by the copy kept before it.
base::Result<std::map<std::string, std::vector<std::int64_t>>> version_7_mends(db::Connection& conn,
                                                                               std::string_view mixing_copy) {
  std::map<std::string, std::vector<std::int64_t>> mended;
  auto stmt = TRY(conn.prepare(kVersion7MendSql));
  TRY(stmt.bind(1, kValueChangedAction));
  while (TRY(stmt.step())) {
    const std::string detail = TRY(stmt.get_text(0));
    const auto copy = copy_named(detail);
    if (!copy || *copy == mixing_copy) continue;
    const char* row = detail.data() + kVersion7Row.size();
    std::int64_t id = 0;
    const auto [end, error] = std::from_chars(row, detail.data() + detail.size(), id);
    if (error == std::errc() && end != row) mended[*copy].push_back(id);
  }
  return mended;
}

base::Result<Kept> read_kept(db::Connection& copy, const std::set<std::int64_t>& examined,
                             std::set<std::int64_t>& long_phones) {
  Kept kept;
  kept.customers = TRY(read_customers(copy));
  auto stmt = TRY(copy.prepare(kCopyOrdersSql));
  TRY(stmt.bind(1, static_cast<std::int64_t>(kPhoneChars)));
  while (TRY(stmt.step())) {
    const std::int64_t id = TRY(stmt.get_int64(0));
    const bool cut = TRY(stmt.get_int64(4)) != 0;
    if (cut) long_phones.insert(id);
    if (!cut && !examined.contains(id)) continue;
    kept.orders[id] = {TRY(stmt.get_opt_int64(1)), TRY(stmt.get_text(2)), TRY(stmt.get_text(3))};
  }
  return kept;
}

std::string customer_list(const std::vector<std::int64_t>& customers) {
  std::string list = "[";
  for (std::size_t i = 0; i < customers.size(); ++i) list += fmt::format("{}{}", i ? "," : "", customers[i]);
  return list + "]";
}

std::string order_label(const RefiledOrder& order) {
  if (order.bill_no) return fmt::format("Bill {}", *order.bill_no);
  return fmt::format("Order {} (no bill yet)", order.id);
}

// Gives each order that moves to another customer the points it earned
// under the one it is filed under.
base::Status read_points_moved(db::Connection& conn, std::vector<RefiledOrder>& orders) {
  std::map<std::pair<std::int64_t, std::int64_t>, RefiledOrder*> moving;
  for (RefiledOrder& order : orders) {
    if (order.from_customer != order.to_customer) moving[{order.id, order.from_customer}] = &order;
  }
  if (moving.empty()) return {};
  auto stmt = TRY(conn.prepare(kPointsByOrderSql));
  while (TRY(stmt.step())) {
    const auto found = moving.find({TRY(stmt.get_int64(0)), TRY(stmt.get_int64(1))});
    if (found != moving.end()) found->second->points = TRY(stmt.get_int64(2));
  }
  return {};
}

}  // namespace

base::Result<CustomerMend> plan_customer_mend(db::Connection& conn, const FindKeptCopy& find_copy) {
  CustomerMend mend;
  const std::int64_t version = TRY(db::query_int64(conn, kUserVersionSql));
  if (version >= 8) return mend;
  mend.due = true;
  // Only a release with the column rules cut phones; an older file is
  // brought inside them by this release's own upgrade, which mixes nothing.
  if (version < 6) return mend;
  // That upgrade listed every phone it cut in the audit log, naming the copy
  // it kept: a file without such a line was never mixed up, however its
  // customers' phones happen to read.
  if (!TRY(db::query_bool(conn, kPhonesCutSql, kValueChangedAction))) return mend;

  const std::map<std::int64_t, Customer> customers = TRY(read_customers(conn));
  // Phones that name two customers since that upgrade: the holder of the
  // cut, and each customer whose phone is the same cut with an ending.
  std::map<std::int64_t, std::vector<std::int64_t>> endings_of_holder;
  {
    // The phones of the rule's whole length, sorted: those that begin with
    // a stem lie together from where the stem would stand, so each stem
    // finds its holders in a few steps, however many such phones the file has.
    struct Full {
      std::string_view phone;
      std::int64_t id = 0;
      std::optional<std::string_view> stem;
    };
    std::vector<std::pair<std::int64_t, std::string_view>> stems;
    std::vector<Full> full;
    for (const auto& [id, customer] : customers) {
      if (chars_of(customer.phone) != kPhoneChars) continue;
      const auto stem = stem_of_ending(customer.phone);
      full.push_back({customer.phone, id, stem});
      if (stem) stems.emplace_back(id, *stem);
    }
    std::ranges::sort(full, {}, &Full::phone);
    for (const auto& [ending, stem] : stems) {
      for (auto holder = std::ranges::lower_bound(full, stem, {}, &Full::phone);
           holder != full.end() && holder->phone.starts_with(stem); ++holder) {
        if (holder->id == ending || holder->stem == stem) continue;
        endings_of_holder[holder->id].push_back(ending);
      }
    }
  }

  std::set<std::int64_t> examined;
  for (const std::int64_t id : TRY(db::query_int64s(conn, kOrdersOffTheirPhoneSql))) examined.insert(id);
  {
    auto stmt = TRY(conn.prepare(kOrdersOfCustomerSql));
    for (const auto& [holder, endings] : endings_of_holder) {
      stmt.reset();
      TRY(stmt.bind(1, holder));
      while (TRY(stmt.step())) examined.insert(TRY(stmt.get_int64(0)));
    }
  }

  // A copy the caller looked for and did not find: the mend with it is due later.
  const auto find = [&](const std::string& name) -> std::optional<std::filesystem::path> {
    if (!find_copy) return std::nullopt;
    auto path = find_copy(name);
    if (!path && std::ranges::find(mend.copies_missing, name) == mend.copies_missing.end()) {
      mend.copies_missing.push_back(name);
    }
    return path;
  };

  // The copy, where it can be had; read whole or not at all.
  std::optional<Kept> kept;
  if (const auto name = TRY(mixing_copy_name(conn))) {
    mend.copy_name = *name;
    if (const auto path = find(*name)) {
      std::set<std::int64_t> long_phones;
      auto read = [&]() -> base::Result<Kept> {
        auto copy = TRY(db::Connection::open_read_only(*path));
        return read_kept(copy, examined, long_phones);
      }();
      if (read) {
        kept = std::move(*read);
        examined.insert(long_phones.begin(), long_phones.end());
        mend.copy_read = true;
      } else {
        base::print_line(stderr, "The copy {} could not be read for the customers' mend: {}", *name, read.error());
      }
    }
  }

  const auto true_name = [&](std::int64_t id) {
    if (kept) {
      if (const auto found = kept->customers.find(id); found != kept->customers.end())
        return trimmed(found->second.name);
    }
    return trimmed(customers.at(id).name);
  };

  std::map<std::int64_t, std::vector<const RefiledOrder*>> moved_from;
  std::optional<std::set<std::int64_t>> redeeming;  // read once an order is to move
  auto order_rows = TRY(conn.prepare(kOrdersSql));
  while (TRY(order_rows.step())) {
    const std::int64_t id = TRY(order_rows.get_int64(0));
    if (!examined.contains(id)) continue;
    const auto customer_id = TRY(order_rows.get_opt_int64(1));
    if (!customer_id || !customers.contains(*customer_id)) continue;
    const Order order{id,
                      *customer_id,
                      TRY(order_rows.get_text(2)),
                      TRY(order_rows.get_text(3)),
                      TRY(order_rows.get_text(4)),
                      TRY(order_rows.get_opt_text(5)),
                      TRY(order_rows.get_int64(6)),
                      TRY(order_rows.get_text(7))};
    const Customer& filed = customers.at(order.customer);
    const std::string phone = trimmed(order.phone);

    std::optional<std::int64_t> own;
    const KeptOrder* before = nullptr;
    if (kept) {
      const auto found = kept->orders.find(id);
      if (found != kept->orders.end() && found->second.created_at == order.created_at) before = &found->second;
    }
    if (before) {
      // Taken before that upgrade: the copy tells whose it is, where that
      // upgrade cut its phone and no one has typed another since.
      if (!before->customer || chars_of(before->phone) <= kPhoneChars) continue;
      const auto then = kept->customers.find(*before->customer);
      if (then == kept->customers.end() || trimmed(before->phone) != then->second.phone) continue;
      const std::string cut = cut_as_mixed(before->phone);
      if (order.phone != cut && phone != trimmed(cut)) continue;
      if (!customers.contains(*before->customer)) continue;
      own = *before->customer;
    } else if (phone != filed.phone) {
      // Never saved since that upgrade cut both phones, each on its own:
      // the order's, blanks and all, and its customer's, with an ending
      // where the cut was taken.
      if (chars_of(order.phone) != kPhoneChars || chars_of(filed.phone) != kPhoneChars || phone.empty()) continue;
      const std::string_view stem = stem_of_ending(filed.phone).value_or(filed.phone);
      if (!phone.starts_with(stem) && !stem.starts_with(phone)) continue;
      own = order.customer;
    } else if (const auto endings = endings_of_holder.find(order.customer); endings != endings_of_holder.end()) {
      // Filed by a phone that names two customers since: the name it was
      // taken with tells them apart, or nothing does.
      std::vector<std::int64_t> candidates{order.customer};
      candidates.insert(candidates.end(), endings->second.begin(), endings->second.end());
      const std::string name = trimmed(order.name);
      std::vector<std::int64_t> named;
      for (const std::int64_t candidate : candidates) {
        if (!name.empty() && true_name(candidate) == name) named.push_back(candidate);
      }
      if (named.size() != 1) {
        mend.undecided.push_back({id, "customer", std::move(candidates)});
        continue;
      }
      own = named.front();
    }
    if (!own) continue;
    const Customer& owner = customers.at(*own);
    if (*own == order.customer && phone == owner.phone) continue;
    if (*own != order.customer && !redeeming) {
      const std::vector<std::int64_t> ids = TRY(db::query_int64s(conn, kRedeemingOrdersSql));
      redeeming.emplace(ids.begin(), ids.end());
    }
    if (*own != order.customer && redeeming->contains(id)) {
      // Points paid it from the balance it was filed under: whose they
      // were to spend is the owner's to say.
      mend.undecided.push_back({id, "points", {order.customer, *own}});
      continue;
    }
    // Its points are read below, with those of every other order that moves.
    mend.orders.push_back(
        {id, order.bill_no, order.revision, order.customer, *own, order.phone, owner.phone, owner.name, 0});
  }
  // The mend of version 7 gave an order its customer's phone wherever that
  // phone was the order's cut shorter with an ending, a short phone of that
  // shape among them: such an order takes back the phone it was taken with,
  // as the copy kept before that mend holds it.
  if (version == 7) {
    auto order_stmt = TRY(conn.prepare(kOrderSql));
    for (const auto& [copy_name, ids] : TRY(version_7_mends(conn, mend.copy_name))) {
      const auto path = find(copy_name);
      if (!path) continue;
      auto copy = db::Connection::open_read_only(*path);
      if (!copy) continue;
      for (const std::int64_t id : ids) {
        order_stmt.reset();
        TRY(order_stmt.bind(1, id));
        if (!TRY(order_stmt.step())) continue;
        const auto customer_id = TRY(order_stmt.get_opt_int64(0));
        if (!customer_id || !customers.contains(*customer_id)) continue;
        const Customer& owner = customers.at(*customer_id);
        const std::string phone = TRY(order_stmt.get_text(1));
        if (phone != owner.phone || stem_of_ending(owner.phone)) continue;
        const auto taken_with = db::query_optional_text(*copy, kCopyPhoneSql, id);
        if (!taken_with || !*taken_with || **taken_with == phone) continue;
        mend.orders.push_back({id, TRY(order_stmt.get_opt_text(4)), TRY(order_stmt.get_int64(5)), *customer_id,
                               *customer_id, phone, **taken_with, owner.name, 0});
      }
    }
  }
  TRY(read_points_moved(conn, mend.orders));
  for (const RefiledOrder& order : mend.orders) {
    if (order.from_customer != order.to_customer) moved_from[order.from_customer].push_back(&order);
  }

  // A record that a save of another customer's order renamed takes back the
  // name and address the copy holds; one named again since keeps its own.
  if (kept) {
    std::map<std::int64_t, std::pair<std::set<std::string>, std::set<std::string>>> written;
    auto stmt = TRY(conn.prepare(kOrderSql));
    for (const auto& [holder, orders] : moved_from) {
      for (const RefiledOrder* order : orders) {
        stmt.reset();
        TRY(stmt.bind(1, order->id));
        if (!TRY(stmt.step())) continue;
        written[holder].first.insert(trimmed(TRY(stmt.get_text(2))));
        written[holder].second.insert(trimmed(TRY(stmt.get_text(3))));
      }
    }
    for (const auto& [holder, texts] : written) {
      const auto then = kept->customers.find(holder);
      if (then == kept->customers.end()) continue;
      const Customer& now = customers.at(holder);
      RenamedCustomer renamed{holder, now.name, now.name, now.address, now.address};
      if (now.name != then->second.name && !now.name.empty() && texts.first.contains(now.name)) {
        renamed.name = then->second.name;
      }
      if (now.address != then->second.address && !now.address.empty() && texts.second.contains(now.address)) {
        renamed.address = then->second.address;
      }
      if (renamed.name != now.name || renamed.address != now.address) mend.customers.push_back(std::move(renamed));
    }
  }
  return mend;
}

std::string customer_mend_digest(const CustomerMend& mend) {
  std::string listed;
  for (const RefiledOrder& order : mend.orders) {
    listed += fmt::format("order {} {} {} {} {}\n", order.id, order.revision, order.from_customer, order.to_customer,
                          order.phone);
  }
  for (const RenamedCustomer& customer : mend.customers) {
    listed += fmt::format("customer {}\n{}\n{}\n", customer.id, customer.name, customer.address);
  }
  for (const UndecidedOrder& order : mend.undecided) {
    listed += fmt::format("notice {} {} {}\n", order.id, order.reason, customer_list(order.customers));
  }
  for (const std::int64_t id : mend.resolved) listed += fmt::format("resolved {}\n", id);
  for (const UndecidedOrder& order : mend.restated) {
    listed += fmt::format("restated {} {} {}\n", order.id, order.reason, customer_list(order.customers));
  }
  for (const std::string& name : mend.copies_missing) listed += fmt::format("due with {}\n", name);
  return prefixed_sha256("customers to mend\n", listed);
}

namespace {

constexpr const char* kRestateSql = "UPDATE customer_notices SET reason = ?2, customers = ?3 WHERE order_id = ?1";
constexpr const char* kResolveSql = "DELETE FROM customer_notices WHERE order_id = ?1";
constexpr const char* kForgetSettingSql = "DELETE FROM settings WHERE key = ?1";

// The rows of a mend, inside the caller's transaction. Answers how many
// orders and records it changed.
base::Result<std::int64_t> write_mend(db::Connection& conn, const CustomerMend& mend, std::string_view kept_in) {
  const std::size_t detail_chars = column_rule("audit_log", "detail").chars;
  const std::string before =
      kept_in.empty() ? std::string() : fmt::format("{}{}", kCopyNamedAfter, base::utf8_lossy(kept_in));
  std::int64_t changed = 0;
  for (const RefiledOrder& order : mend.orders) {
    TRY(db::execute(conn, kRefileSql, order.to_customer, order.phone, order.id, order.revision));
    if (conn.changes() == 0) continue;
    ++changed;
    std::string what;
    if (order.from_customer != order.to_customer) {
      TRY(db::execute(conn, kMovePointsSql, order.to_customer, order.id, order.from_customer));
      what = fmt::format("filed under customer {} ({}) again, from customer {}, with its {} loyalty points; ",
                         order.to_customer, base::trim(order.customer_name), order.from_customer, order.points);
    }
    const std::string detail =
        base::cut_chars(fmt::format("{}: {}phone {} in place of {}; orders row {}{}", order_label(order), what,
                                    order.phone, order.phone_before, order.id, before),
                        detail_chars);
    TRY(db::execute(conn, kAuditSql, kCustomerMendedAction, order.id, detail));
  }
  for (const RenamedCustomer& customer : mend.customers) {
    TRY(db::execute(conn, kRenameSql, customer.name, customer.address, customer.id, customer.name_before,
                    customer.address_before));
    if (conn.changes() == 0) continue;
    ++changed;
    std::string what;
    if (customer.name != customer.name_before) {
      what = fmt::format("named {} again in place of {}", customer.name, customer.name_before);
    }
    if (customer.address != customer.address_before) {
      what += fmt::format("{}address {} again in place of {}", what.empty() ? "" : ", ", customer.address,
                          customer.address_before);
    }
    const std::string detail = base::cut_chars(
        fmt::format("Customer {}: {}; customers row {}{}", customer.id, what, customer.id, before), detail_chars);
    TRY(db::execute(conn, kAuditSql, kCustomerMendedAction, nullptr, detail));
  }
  for (const UndecidedOrder& order : mend.undecided) {
    TRY(db::execute(conn, kNoticeSql, order.id, order.reason, customer_list(order.customers)));
  }
  // A notice the owner dismissed meanwhile stays dismissed.
  for (const UndecidedOrder& order : mend.restated) {
    TRY(db::execute(conn, kRestateSql, order.id, order.reason, customer_list(order.customers)));
  }
  for (const std::int64_t id : mend.resolved) TRY(db::execute(conn, kResolveSql, id));
  return changed;
}

}  // namespace

base::Result<std::int64_t> apply_customer_mend(db::Connection& conn, const CustomerMend& mend,
                                               std::string_view kept_in) {
  auto tx = TRY(db::Transaction::begin(conn));
  const std::int64_t changed = TRY(write_mend(conn, mend, kept_in));
  // Without the copy the start kept, the file it decided on is gone: the
  // mend with the missing copies could not tell what the start did.
  if (!mend.copies_missing.empty() && !kept_in.empty()) {
    TRY(put_setting(conn, kCustomerMendDueSetting, due_text({std::string(kept_in), mend.copies_missing, 0})));
  }
  // A later version stays: its own steps keep it.
  if (TRY(db::query_int64(conn, kUserVersionSql)) < 8) TRY(conn.exec(kSetVersion8Sql));
  TRY(tx.commit());
  return changed;
}

base::Status note_customer_mend_waits(db::Connection& conn, const base::Error* why) {
  if (!why) return db::execute(conn, kForgetSettingSql, kCustomerMendWaitsSetting);
  return put_setting(conn, kCustomerMendWaitsSetting,
                     why->cause == base::Cause::DiskFull ? kMendWaitsForSpace : kMendWaitsForCopy);
}

// ---------------------------------------------------------------------------
// The mend with the copies the start did not find. It decides as the start
// would have, from the copy the start kept before it mended (the file as it
// was then) and the copies found now, and writes the difference between that
// and what the start did on the file alone, order by order, where the order
// is still as the start left it.

namespace {

constexpr const char* kCustomerNameSql = "SELECT name FROM customers WHERE id = ?1";
constexpr const char* kCustomerRecordSql = "SELECT name, address FROM customers WHERE id = ?1";

struct OrderNow {
  std::optional<std::int64_t> customer;
  std::string phone;
  std::optional<std::string> bill_no;
  std::int64_t revision = 0;
};

base::Result<std::optional<OrderNow>> order_now(db::Connection& conn, std::int64_t id) {
  auto stmt = TRY(conn.prepare(kOrderSql));
  TRY(stmt.bind(1, id));
  if (!TRY(stmt.step())) return std::optional<OrderNow>();
  return OrderNow{TRY(stmt.get_opt_int64(0)), TRY(stmt.get_text(1)), TRY(stmt.get_opt_text(4)), TRY(stmt.get_int64(5))};
}

template <class Entry>
const Entry* entry_of(const std::vector<Entry>& entries, std::int64_t id) {
  const auto found = std::ranges::find(entries, id, &Entry::id);
  return found == entries.end() ? nullptr : &*found;
}

// What is left to write on `live`: `by_file` is what the start decided from
// the file alone, `by_copies` what it would have decided with the copies,
// both on `decided_on`, the file as the start found it.
base::Result<CustomerMend> plan_rest(db::Connection& live, db::Connection& decided_on, const CustomerMend& by_file,
                                     const CustomerMend& by_copies) {
  CustomerMend rest;
  std::set<std::int64_t> ids;
  for (const CustomerMend* mend : {&by_file, &by_copies}) {
    for (const RefiledOrder& order : mend->orders) ids.insert(order.id);
    for (const UndecidedOrder& order : mend->undecided) ids.insert(order.id);
  }
  for (const std::int64_t id : ids) {
    const auto then = TRY(order_now(decided_on, id));
    if (!then || !then->customer) continue;
    // As the start left it: each refile raised the revision by one.
    const RefiledOrder* filed = entry_of(by_file.orders, id);
    const std::int64_t left_with = filed ? filed->to_customer : *then->customer;
    const std::string& left_phone = filed ? filed->phone : then->phone;
    const auto now = TRY(order_now(live, id));
    if (!now || now->revision != then->revision + (filed ? 1 : 0) || now->customer != left_with ||
        now->phone != left_phone) {
      continue;
    }
    const RefiledOrder* copied = entry_of(by_copies.orders, id);
    const std::int64_t owner = copied ? copied->to_customer : *then->customer;
    const std::string& phone = copied ? copied->phone : then->phone;
    if (owner != left_with || phone != left_phone) {
      const auto name = TRY(db::query_optional_text(live, kCustomerNameSql, owner));
      if (!name) continue;  // the record is gone
      const std::int64_t points = owner == left_with ? 0 : TRY(db::query_int64(live, kPointsOfSql, id, left_with));
      rest.orders.push_back({id, now->bill_no, now->revision, left_with, owner, left_phone, phone, *name, points});
    }
    const UndecidedOrder* told = entry_of(by_file.undecided, id);
    const UndecidedOrder* undecided = entry_of(by_copies.undecided, id);
    if (told && !undecided) {
      rest.resolved.push_back(id);
    } else if (!told && undecided) {
      rest.undecided.push_back(*undecided);
    } else if (told && undecided && !(*told == *undecided)) {
      rest.restated.push_back(*undecided);
    }
  }
  // A record renamed by a save is named back where it still holds what the
  // start found; one named again since keeps its own.
  auto record = TRY(live.prepare(kCustomerRecordSql));
  for (const RenamedCustomer& customer : by_copies.customers) {
    record.reset();
    TRY(record.bind(1, customer.id));
    if (!TRY(record.step())) continue;
    if (TRY(record.get_text(0)) == customer.name_before && TRY(record.get_text(1)) == customer.address_before) {
      rest.customers.push_back(customer);
    }
  }
  return rest;
}

base::Result<std::optional<DueMark>> read_due(db::Connection& conn) {
  const std::string text = TRY(get_setting(conn, kCustomerMendDueSetting));
  if (text.empty()) return std::optional<DueMark>();
  const auto parsed = base::json_read::parse_json(text);
  // Only this program writes the mark; one it cannot read names nothing to look for.
  if (!parsed || !parsed->is_object()) return std::optional<DueMark>();
  const nlohmann::json& json = *parsed;
  const auto decided_on = json.find("decidedOn");
  const auto copies = json.find("copies");
  const auto looks = json.find("looks");
  if (decided_on == json.end() || !decided_on->is_string() || copies == json.end() || !copies->is_array() ||
      looks == json.end() || !looks->is_number_integer()) {
    return std::optional<DueMark>();
  }
  DueMark due{decided_on->get<std::string>(), {}, looks->get<std::int64_t>()};
  for (const auto& copy : *copies) {
    if (!copy.is_string()) return std::optional<DueMark>();
    due.copies.push_back(copy.get<std::string>());
  }
  return std::optional<DueMark>(std::move(due));
}

LaterMended ended(LaterMend outcome) {
  LaterMended ended;
  ended.outcome = outcome;
  return ended;
}

// The looks are over: the notices stay as they are, and the audit log says why.
base::Status give_up(db::Connection& conn, const DueMark& due, const std::vector<std::string>& lost) {
  std::string names;
  for (const std::string& name : lost) names += fmt::format("{}{}", names.empty() ? "" : ", ", name);
  const std::string detail =
      base::cut_chars(fmt::format("Customers: {} not found in {} looks; the orders stay as the file alone showed them",
                                  names, due.looks),
                      column_rule("audit_log", "detail").chars);
  auto tx = TRY(db::Transaction::begin(conn));
  TRY(db::execute(conn, kAuditSql, kCustomerMendedAction, nullptr, detail));
  TRY(db::execute(conn, kForgetSettingSql, kCustomerMendDueSetting));
  return tx.commit();
}

}  // namespace

base::Result<LaterMended> mend_customers_with_copies(AppState& state, const FindKeptCopy& find, const KeepCopy& keep) {
  std::optional<DueMark> due;
  {
    auto locked = state.lock();
    due = TRY(read_due(locked.db()));
  }
  if (!due) return LaterMended{};
  // Looked for without any lock: the backup folder may make this wait.
  const auto decided_on_file = find(due->decided_on);
  std::vector<std::string> lost;
  if (!decided_on_file) lost.push_back(due->decided_on);
  for (const std::string& name : due->copies) {
    if (!find(name)) lost.push_back(name);
  }
  if (!lost.empty()) {
    auto locked = state.lock();
    // A restore may have brought a file with a mark of its own meanwhile.
    if (TRY(read_due(locked.db())) != due) return ended(LaterMend::Waiting);
    DueMark looked = *due;
    ++looked.looks;
    if (looked.looks < kCustomerMendLooks) {
      TRY(put_setting(locked.db(), kCustomerMendDueSetting, due_text(looked)));
      return ended(LaterMend::Waiting);
    }
    TRY(give_up(locked.db(), looked, lost));
    return ended(LaterMend::GaveUp);
  }

  // Both decisions on the file the start decided on, reading only copies:
  // with what the start found, and with everything found now.
  auto decided_on = TRY(db::Connection::open_read_only(*decided_on_file));
  const FindKeptCopy found_at_start = [&](std::string_view name) -> std::optional<std::filesystem::path> {
    if (std::ranges::find(due->copies, name) != due->copies.end()) return std::nullopt;
    return find(name);
  };
  const CustomerMend by_file = TRY(plan_customer_mend(decided_on, found_at_start));
  const CustomerMend by_copies = TRY(plan_customer_mend(decided_on, find));

  LaterMended done = ended(LaterMend::Done);
  std::string digest;
  {
    auto reading = state.read();
    const CustomerMend rest = TRY(plan_rest(reading.db(), decided_on, by_file, by_copies));
    digest = customer_mend_digest(rest);
    // As any step that rewrites rows: a copy first, through the reader, so
    // that no save waits for it however slow the disk it goes to.
    if (rest.writes()) done.copy = TRY(keep(reading.db(), digest));
  }
  auto locked = state.lock();
  if (TRY(read_due(locked.db())) != due) return ended(LaterMend::Waiting);
  const CustomerMend rest = TRY(plan_rest(locked.db(), decided_on, by_file, by_copies));
  // Saved while the copy was kept: the next check keeps one of the rows as
  // they are then.
  if (customer_mend_digest(rest) != digest) return ended(LaterMend::Waiting);
  auto tx = TRY(db::Transaction::begin(locked.db()));
  done.changed = TRY(write_mend(locked.db(), rest, done.copy.filename().native()));
  TRY(db::execute(locked.db(), kForgetSettingSql, kCustomerMendDueSetting));
  TRY(tx.commit());
  return done;
}

}  // namespace core
