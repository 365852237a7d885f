#include "core/schema.h"

namespace core {

const std::string_view kSchemaBase = R"sql(
CREATE TABLE IF NOT EXISTS settings (
  key TEXT PRIMARY KEY,
  value TEXT NOT NULL
);

CREATE TABLE IF NOT EXISTS areas (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  name TEXT NOT NULL,
  sort INTEGER NOT NULL DEFAULT 0
);

CREATE TABLE IF NOT EXISTS dining_tables (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  area_id INTEGER NOT NULL REFERENCES areas(id) ON DELETE CASCADE,
  name TEXT NOT NULL,
  seats INTEGER NOT NULL DEFAULT 4,
  sort INTEGER NOT NULL DEFAULT 0
);

CREATE TABLE IF NOT EXISTS categories (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  name TEXT NOT NULL,
  sort INTEGER NOT NULL DEFAULT 0,
  active INTEGER NOT NULL DEFAULT 1
);

CREATE TABLE IF NOT EXISTS items (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  category_id INTEGER NOT NULL REFERENCES categories(id),
  name TEXT NOT NULL,
  short_code TEXT NOT NULL DEFAULT '',
  price INTEGER NOT NULL,
  tax_rate REAL NOT NULL DEFAULT 5,
  is_veg INTEGER NOT NULL DEFAULT 1,
  available INTEGER NOT NULL DEFAULT 1,
  sort INTEGER NOT NULL DEFAULT 0
);

CREATE TABLE IF NOT EXISTS orders (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  order_type TEXT NOT NULL,
  table_id INTEGER REFERENCES dining_tables(id) ON DELETE SET NULL,
  status TEXT NOT NULL DEFAULT 'running',
  customer_name TEXT NOT NULL DEFAULT '',
  customer_phone TEXT NOT NULL DEFAULT '',
  customer_address TEXT NOT NULL DEFAULT '',
  pax INTEGER NOT NULL DEFAULT 0,
  note TEXT NOT NULL DEFAULT '',
  discount_type TEXT NOT NULL DEFAULT 'percent',
  discount_value REAL NOT NULL DEFAULT 0,
  subtotal INTEGER NOT NULL DEFAULT 0,
  discount_amount INTEGER NOT NULL DEFAULT 0,
  service_charge INTEGER NOT NULL DEFAULT 0,
  tax_amount INTEGER NOT NULL DEFAULT 0,
  round_off INTEGER NOT NULL DEFAULT 0,
  total INTEGER NOT NULL DEFAULT 0,
  bill_no TEXT,
  payment_mode TEXT,
  cancel_reason TEXT NOT NULL DEFAULT '',
  created_at TEXT NOT NULL DEFAULT (datetime('now','localtime')),
  billed_at TEXT,
  settled_at TEXT
);

CREATE TABLE IF NOT EXISTS order_items (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  order_id INTEGER NOT NULL REFERENCES orders(id) ON DELETE CASCADE,
  item_id INTEGER,
  name TEXT NOT NULL,
  price INTEGER NOT NULL,
  tax_rate REAL NOT NULL,
  qty INTEGER NOT NULL,
  kot_qty INTEGER NOT NULL DEFAULT 0,
  note TEXT NOT NULL DEFAULT ''
);

CREATE TABLE IF NOT EXISTS kots (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  order_id INTEGER NOT NULL REFERENCES orders(id) ON DELETE CASCADE,
  kot_no INTEGER NOT NULL,
  created_at TEXT NOT NULL DEFAULT (datetime('now','localtime'))
);

CREATE TABLE IF NOT EXISTS kot_items (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  kot_id INTEGER NOT NULL REFERENCES kots(id) ON DELETE CASCADE,
  name TEXT NOT NULL,
  qty INTEGER NOT NULL,
  note TEXT NOT NULL DEFAULT ''
);

CREATE TABLE IF NOT EXISTS payments (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  order_id INTEGER NOT NULL REFERENCES orders(id) ON DELETE CASCADE,
  mode TEXT NOT NULL,
  amount INTEGER NOT NULL
);

CREATE INDEX IF NOT EXISTS idx_orders_status ON orders(status);
CREATE INDEX IF NOT EXISTS idx_orders_created ON orders(created_at);
CREATE INDEX IF NOT EXISTS idx_order_items_order ON order_items(order_id);
)sql";

const std::string_view kSchemaVersion2 = R"sql(
CREATE TABLE IF NOT EXISTS item_variants (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  item_id INTEGER NOT NULL REFERENCES items(id) ON DELETE CASCADE,
  name TEXT NOT NULL,
  price INTEGER NOT NULL,
  sort INTEGER NOT NULL DEFAULT 0,
  available INTEGER NOT NULL DEFAULT 1
);

CREATE INDEX IF NOT EXISTS idx_item_variants_item ON item_variants(item_id);
)sql";

const std::string_view kSchemaVersion3 = R"sql(
CREATE TABLE IF NOT EXISTS users (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  name TEXT NOT NULL,
  pin_hash TEXT NOT NULL,
  role TEXT NOT NULL,
  active INTEGER NOT NULL DEFAULT 1
);

CREATE TABLE IF NOT EXISTS audit_log (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  created_at TEXT NOT NULL DEFAULT (datetime('now','localtime')),
  user_id INTEGER,
  approved_by INTEGER,
  action TEXT NOT NULL,
  order_id INTEGER,
  amount INTEGER NOT NULL DEFAULT 0,
  detail TEXT NOT NULL DEFAULT ''
);

CREATE TABLE IF NOT EXISTS addon_groups (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  name TEXT NOT NULL,
  min_select INTEGER NOT NULL DEFAULT 0,
  max_select INTEGER NOT NULL DEFAULT 0
);

CREATE TABLE IF NOT EXISTS addons (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  group_id INTEGER NOT NULL REFERENCES addon_groups(id) ON DELETE CASCADE,
  name TEXT NOT NULL,
  price INTEGER NOT NULL DEFAULT 0,
  available INTEGER NOT NULL DEFAULT 1,
  sort INTEGER NOT NULL DEFAULT 0
);

CREATE TABLE IF NOT EXISTS item_addon_groups (
  item_id INTEGER NOT NULL REFERENCES items(id) ON DELETE CASCADE,
  group_id INTEGER NOT NULL REFERENCES addon_groups(id) ON DELETE CASCADE,
  PRIMARY KEY (item_id, group_id)
);

CREATE TABLE IF NOT EXISTS customers (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  phone TEXT NOT NULL UNIQUE,
  name TEXT NOT NULL DEFAULT '',
  address TEXT NOT NULL DEFAULT '',
  notes TEXT NOT NULL DEFAULT '',
  created_at TEXT NOT NULL DEFAULT (datetime('now','localtime'))
);

CREATE TABLE IF NOT EXISTS coupons (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  code TEXT NOT NULL,
  kind TEXT NOT NULL DEFAULT 'percent',
  value REAL NOT NULL DEFAULT 0,
  min_bill INTEGER NOT NULL DEFAULT 0,
  auto_apply INTEGER NOT NULL DEFAULT 0,
  start_time TEXT NOT NULL DEFAULT '',
  end_time TEXT NOT NULL DEFAULT '',
  days TEXT NOT NULL DEFAULT '',
  valid_from TEXT NOT NULL DEFAULT '',
  valid_to TEXT NOT NULL DEFAULT '',
  active INTEGER NOT NULL DEFAULT 1
);

CREATE TABLE IF NOT EXISTS day_closes (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  business_date TEXT NOT NULL,
  opening_cash INTEGER NOT NULL DEFAULT 0,
  expected_cash INTEGER NOT NULL DEFAULT 0,
  counted_cash INTEGER NOT NULL DEFAULT 0,
  difference INTEGER NOT NULL DEFAULT 0,
  total_sales INTEGER NOT NULL DEFAULT 0,
  note TEXT NOT NULL DEFAULT '',
  user_id INTEGER,
  closed_at TEXT NOT NULL DEFAULT (datetime('now','localtime'))
);

CREATE TABLE IF NOT EXISTS expenses (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  date TEXT NOT NULL DEFAULT (date('now','localtime')),
  category TEXT NOT NULL DEFAULT 'Other',
  amount INTEGER NOT NULL,
  mode TEXT NOT NULL DEFAULT 'cash',
  note TEXT NOT NULL DEFAULT '',
  user_id INTEGER
);

CREATE TABLE IF NOT EXISTS attendance (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  check_in TEXT NOT NULL DEFAULT (datetime('now','localtime')),
  check_out TEXT
);

CREATE TABLE IF NOT EXISTS reservations (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  customer_name TEXT NOT NULL,
  phone TEXT NOT NULL DEFAULT '',
  pax INTEGER NOT NULL DEFAULT 2,
  table_id INTEGER REFERENCES dining_tables(id) ON DELETE SET NULL,
  reserved_for TEXT NOT NULL,
  note TEXT NOT NULL DEFAULT '',
  status TEXT NOT NULL DEFAULT 'booked'
);

CREATE TABLE IF NOT EXISTS stock_items (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  name TEXT NOT NULL,
  unit TEXT NOT NULL DEFAULT 'kg',
  qty REAL NOT NULL DEFAULT 0,
  min_qty REAL NOT NULL DEFAULT 0,
  cost INTEGER NOT NULL DEFAULT 0
);

CREATE TABLE IF NOT EXISTS recipes (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  item_id INTEGER NOT NULL REFERENCES items(id) ON DELETE CASCADE,
  variant_id INTEGER,
  stock_item_id INTEGER NOT NULL REFERENCES stock_items(id) ON DELETE CASCADE,
  qty REAL NOT NULL
);

CREATE TABLE IF NOT EXISTS stock_moves (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  stock_item_id INTEGER NOT NULL REFERENCES stock_items(id) ON DELETE CASCADE,
  qty REAL NOT NULL,
  reason TEXT NOT NULL,
  ref_id INTEGER,
  note TEXT NOT NULL DEFAULT '',
  created_at TEXT NOT NULL DEFAULT (datetime('now','localtime'))
);

CREATE TABLE IF NOT EXISTS vendors (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  name TEXT NOT NULL,
  phone TEXT NOT NULL DEFAULT '',
  gstin TEXT NOT NULL DEFAULT '',
  address TEXT NOT NULL DEFAULT ''
);

CREATE TABLE IF NOT EXISTS purchases (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  vendor_id INTEGER REFERENCES vendors(id) ON DELETE SET NULL,
  bill_no TEXT NOT NULL DEFAULT '',
  date TEXT NOT NULL DEFAULT (date('now','localtime')),
  total INTEGER NOT NULL DEFAULT 0,
  paid INTEGER NOT NULL DEFAULT 0,
  note TEXT NOT NULL DEFAULT ''
);

CREATE TABLE IF NOT EXISTS purchase_items (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  purchase_id INTEGER NOT NULL REFERENCES purchases(id) ON DELETE CASCADE,
  stock_item_id INTEGER NOT NULL REFERENCES stock_items(id),
  qty REAL NOT NULL,
  rate INTEGER NOT NULL
);

CREATE TABLE IF NOT EXISTS printers (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  name TEXT NOT NULL,
  host TEXT NOT NULL,
  port INTEGER NOT NULL DEFAULT 9100,
  paper_width INTEGER NOT NULL DEFAULT 48
);

CREATE TABLE IF NOT EXISTS loyalty_moves (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  customer_id INTEGER NOT NULL REFERENCES customers(id) ON DELETE CASCADE,
  order_id INTEGER,
  points INTEGER NOT NULL,
  kind TEXT NOT NULL,
  note TEXT NOT NULL DEFAULT '',
  created_at TEXT NOT NULL DEFAULT (datetime('now','localtime'))
);

CREATE TABLE IF NOT EXISTS cash_moves (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  date TEXT NOT NULL DEFAULT (date('now','localtime')),
  kind TEXT NOT NULL,
  amount INTEGER NOT NULL,
  reason TEXT NOT NULL DEFAULT '',
  note TEXT NOT NULL DEFAULT '',
  user_id INTEGER,
  created_at TEXT NOT NULL DEFAULT (datetime('now','localtime'))
);

CREATE TABLE IF NOT EXISTS credit_payments (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  order_id INTEGER NOT NULL REFERENCES orders(id) ON DELETE CASCADE,
  mode TEXT NOT NULL,
  amount INTEGER NOT NULL,
  created_at TEXT NOT NULL DEFAULT (datetime('now','localtime'))
);

CREATE INDEX IF NOT EXISTS idx_loyalty_customer ON loyalty_moves(customer_id);
)sql";

const std::string_view kSchemaTelemetryQueue = R"sql(
CREATE TABLE IF NOT EXISTS telemetry_queue (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  payload TEXT NOT NULL,
  created_at TEXT NOT NULL DEFAULT (datetime('now','localtime'))
);
)sql";

// The devices that once signed in with a right PIN, each by a hash of the
// key it holds (never the key), so that the network service tells a
// returning phone from a stranger across restarts and new addresses.
const std::string_view kSchemaDeviceKeys = R"sql(
CREATE TABLE IF NOT EXISTS device_keys (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  key_hash TEXT NOT NULL UNIQUE,
  created_at TEXT NOT NULL DEFAULT (datetime('now','localtime')),
  last_used TEXT NOT NULL DEFAULT (datetime('now','localtime'))
);
CREATE INDEX IF NOT EXISTS idx_device_keys_user ON device_keys(user_id, last_used);
)sql";

// The PIN lock-out's counts of the restaurant-network service, in one row
// that the service writes whole a moment after they change: a restart
// leaves a guesser as slowed and locked out as before, and a kitchen screen
// as trusted.
const std::string_view kSchemaPinCounts = R"sql(
CREATE TABLE IF NOT EXISTS pin_counts (
  id INTEGER PRIMARY KEY,
  counts TEXT NOT NULL DEFAULT '{}',
  saved_at TEXT NOT NULL DEFAULT (datetime('now','localtime'))
);
)sql";

// What the bill printer did not take, kept until it is printed or the cashier
// lets it go: a KOT the kitchen works from on paper and a bill the guest is
// waiting for must not be forgotten by a reload, a restart or a power cut,
// and every counter window shows the same list. An entry names its KOT
// (with the places of its lines still to print, as a KOT partly printed on
// the kitchen stations leaves them) or its order's bill, never both.
// `printing_since` held an entry while a press printed it; a press's hold
// is its claim now (print_claims), and the column is no longer written.
const std::string_view kSchemaUnprinted = R"sql(
CREATE TABLE IF NOT EXISTS unprinted_jobs (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  kot_id INTEGER UNIQUE REFERENCES kots(id) ON DELETE CASCADE,
  order_id INTEGER UNIQUE REFERENCES orders(id) ON DELETE CASCADE,
  lines TEXT NOT NULL DEFAULT '[]',
  reason TEXT NOT NULL DEFAULT 'printer',
  said TEXT NOT NULL DEFAULT '',
  printing_since TEXT,
  created_at TEXT NOT NULL DEFAULT (datetime('now','localtime'))
);
CREATE TABLE IF NOT EXISTS unprinted_overflow (
  id INTEGER PRIMARY KEY,
  gave_way INTEGER NOT NULL DEFAULT 0
);
)sql";

// The KOTs the waiters' phones send, waiting for a counter window to print
// them. The page prints, and the counter may have no window open when a KOT
// comes (reloading, restarting, the program run without one) or several:
// each ticket waits here from the moment it is made until one window has
// claimed it and printed it, or handed what the printer did not take to the
// failed prints. `printing_since` held it while a window printed it; that
// hold is the window's claim now (print_claims), and the column is no
// longer written. `user_id` is the waiter who sent it, so
// that one phone cannot fill the list for the others.
const std::string_view kSchemaPhoneKotPrints = R"sql(
CREATE TABLE IF NOT EXISTS phone_kot_prints (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  kot_id INTEGER NOT NULL UNIQUE REFERENCES kots(id) ON DELETE CASCADE,
  user_id INTEGER REFERENCES users(id) ON DELETE SET NULL,
  printing_since TEXT,
  created_at TEXT NOT NULL DEFAULT (datetime('now','localtime'))
);
)sql";

// The orders an upgrade could not tell the customer of, kept until the
// owner has seen each: whose order it is (`customer`), or whose points paid
// it (`points`), among the customers listed by id.
const std::string_view kSchemaCustomerNotices = R"sql(
CREATE TABLE IF NOT EXISTS customer_notices (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  order_id INTEGER NOT NULL UNIQUE REFERENCES orders(id) ON DELETE CASCADE,
  reason TEXT NOT NULL DEFAULT 'customer',
  customers TEXT NOT NULL DEFAULT '[]',
  created_at TEXT NOT NULL DEFAULT (datetime('now','localtime'))
);
)sql";

// Lookups that run on every order load and every KOT: without them each one
// reads the whole history, and the till slows down month after month.
const std::string_view kLookupIndexes = R"sql(
CREATE INDEX IF NOT EXISTS idx_kots_order ON kots(order_id);
CREATE INDEX IF NOT EXISTS idx_kots_created ON kots(created_at);
-- The day's next KOT number is read from the end of that day's entries
-- rather than by looking at every KOT sent since the morning.
CREATE INDEX IF NOT EXISTS idx_kots_day_no ON kots(date(created_at), kot_no);
CREATE INDEX IF NOT EXISTS idx_kot_items_kot ON kot_items(kot_id);
-- Whether a ticket takes a dish back, or holds any line at all, is one step
-- for the kitchen list however many lines the ticket has.
CREATE INDEX IF NOT EXISTS idx_kot_items_kot_qty ON kot_items(kot_id, qty);
CREATE INDEX IF NOT EXISTS idx_payments_order ON payments(order_id);
-- An order's points: a mend that moves them with the order finds them at
-- once, where through their customer it read every move of a customer who
-- holds most of the bills.
CREATE INDEX IF NOT EXISTS idx_loyalty_order ON loyalty_moves(order_id);
)sql";

// The day close finds its bills by the day they were settled on, the header
// today's sales by the day the order was created: without these each of
// them reads a year of orders while the cashier waits.
const std::string_view kFigureIndexes = R"sql(
CREATE INDEX IF NOT EXISTS idx_orders_settled_day ON orders(date(settled_at));
CREATE INDEX IF NOT EXISTS idx_orders_created_day ON orders(date(created_at));
-- The reports and exports pick paid or cancelled orders of a range of days:
-- led by the status, the search stays inside the range instead of reading
-- every paid bill ever taken.
CREATE INDEX IF NOT EXISTS idx_orders_status_day ON orders(status, date(created_at));
)sql";

// A customer's bills, the credit bills still due and the audit entries of a
// range of days: without these the customer book joined every order for each
// customer, and the dues and the audit read the whole history.
const std::string_view kSchemaVersion5 = R"sql(
CREATE INDEX IF NOT EXISTS idx_orders_customer ON orders(customer_id, status, created_at);
CREATE INDEX IF NOT EXISTS idx_orders_paid_customer_created ON orders(created_at, customer_id)
  WHERE status = 'paid' AND customer_id IS NOT NULL;
CREATE INDEX IF NOT EXISTS idx_orders_credit_settled ON orders(settled_at) WHERE is_credit = 1;
CREATE INDEX IF NOT EXISTS idx_audit_day ON audit_log(date(created_at), action);
)sql";

// Who holds each sent dish now: each part of a KOT's line that an order line
// holds, and how many (orders/holdings.h). An order line keeps its id through
// saves, merges and moves, so it names the bill that holds the dishes.
const std::string_view kSchemaKotHoldings = R"sql(
CREATE TABLE IF NOT EXISTS kot_holdings (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  kot_item_id INTEGER NOT NULL REFERENCES kot_items(id) ON DELETE CASCADE,
  order_item_id INTEGER NOT NULL REFERENCES order_items(id) ON DELETE CASCADE,
  qty INTEGER NOT NULL,
  UNIQUE (kot_item_id, order_item_id)
);
CREATE INDEX IF NOT EXISTS idx_kot_holdings_line ON kot_holdings(order_item_id);
)sql";

// What each take-back ended: so many dishes of a sent KOT line
// (`from_kot_item_id`; NULL for dishes sent before holdings were kept, which
// no ticket holds), ended by a line taking them back (`kot_item_id`, on a
// take-back or on a cancel's own ticket). The kitchen's notice of a
// take-back names the tickets its dishes came off and leaves off those
// already served; the slips printed late leave off or add back what the
// kitchen's paper needs to add up (orders/kot_paper.h).
// `printed_with_source`: the sent line reached paper after this take-back,
// printed as the bills held it then, so the take-back's own slip leaves
// these dishes off. `slip` (added later): 1 while the take-back's own slip
// carrying these dishes is on its way to paper, 2 once it is there.
const std::string_view kSchemaKotTakebacks = R"sql(
CREATE TABLE IF NOT EXISTS kot_takebacks (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  kot_item_id INTEGER NOT NULL REFERENCES kot_items(id) ON DELETE CASCADE,
  from_kot_item_id INTEGER REFERENCES kot_items(id) ON DELETE SET NULL,
  qty INTEGER NOT NULL,
  printed_with_source INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX IF NOT EXISTS idx_kot_takebacks_line ON kot_takebacks(kot_item_id);
CREATE INDEX IF NOT EXISTS idx_kot_takebacks_from ON kot_takebacks(from_kot_item_id);
)sql";

// What reached the kitchen's paper of each KOT line, so that every slip is
// decided from what the kitchen holds in its hands, never guessed from the
// lists of what waits. `qty` is what the paper says of the line (a dish to
// make counted up, a dish stopped counted down; 0 for a take-back's line
// that had nothing on paper to stop), NULL while its first print is still
// on its way; `printing_qty` is what a print on its way puts there once it
// is reported printed (`printing_since`, the time it went, is no longer
// written: the print's claim holds it, print_claims). A line with no row
// never reached paper: sent without printing, failed, or waiting for a
// counter window.
const std::string_view kSchemaKotPaper = R"sql(
CREATE TABLE IF NOT EXISTS kot_paper (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  kot_item_id INTEGER NOT NULL UNIQUE REFERENCES kot_items(id) ON DELETE CASCADE,
  qty INTEGER,
  printing_qty INTEGER,
  printing_since TEXT
);
)sql";

// A print on its way to paper, by any route (a KOT printed at once, pressed
// in the failed prints, a waiter's KOT a window took, the Orders screen's
// print; a bill pressed in the failed prints), is held by one claim: `id` is
// the number handed to the window that prints, which names it when it
// reports, so a report ends only its own claim; `since` runs the hold, past
// which the print ends without a report (orders/print_claims.h). A claim
// names a KOT or an order's bill, never both, and one of each at a time.
// The index finds the KOT lines on their way at once, however long the
// record of what reached paper has grown.
const std::string_view kSchemaPrintClaims = R"sql(
CREATE TABLE IF NOT EXISTS print_claims (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  kot_id INTEGER UNIQUE REFERENCES kots(id) ON DELETE CASCADE,
  order_id INTEGER UNIQUE REFERENCES orders(id) ON DELETE CASCADE,
  since TEXT NOT NULL DEFAULT (datetime('now','localtime'))
);
CREATE INDEX IF NOT EXISTS idx_kot_paper_printing ON kot_paper(kot_item_id) WHERE printing_qty IS NOT NULL;
)sql";

// How far the paper record reaches: the newest KOT whose paper this program
// accounts for (orders/kot_paper.h), one row. Every KOT it makes moves it on,
// in the transaction that makes the KOT; a KOT past it was written by an
// older release, which keeps no paper record and printed each ticket as
// sent. An older release runs this file's triggers too, so only the
// program's own writes can tell its tickets apart. No reference: the KOT it
// names may go with its order, and the number still holds.
const std::string_view kSchemaKotPaperKept = R"sql(
CREATE TABLE IF NOT EXISTS kot_paper_kept (
  id INTEGER PRIMARY KEY,
  through_kot_id INTEGER NOT NULL DEFAULT 0
);
)sql";

const std::string_view kBillNoUniqueIndex =
    "CREATE UNIQUE INDEX IF NOT EXISTS idx_orders_bill_no ON orders(bill_no) WHERE bill_no IS NOT NULL;";

}  // namespace core
