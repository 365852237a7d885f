#pragma once
// The database's tables and indexes, kept as the batches in which the schema
// grew. Older installations are upgraded in place, so each batch holds only what
// its step introduced: columns that later steps added to an existing table are
// added by the migration, never written into an earlier CREATE.
// Every statement uses IF NOT EXISTS, so running a batch again changes nothing.

#include <string_view>

namespace core {

// The value of PRAGMA user_version once every step has run. Raised with every
// change to the tables, columns, indexes or triggers a release makes: an
// older release refuses a file, or a backup, of a newer version, and it
// would take one of a changed schema under its own version for its own
// (the schema's fingerprint, recorded in schema_test.cpp, holds the two together).
inline constexpr int kSchemaVersion = 10;

// Ten tables (settings, floor, menu, orders, KOTs, payments) and their three indexes.
extern const std::string_view kSchemaBase;
// item_variants and its index.
extern const std::string_view kSchemaVersion2;
// Staff, audit, add-ons, customers, offers, cash, stock, purchases, printers,
// loyalty and credit: 21 tables and the loyalty index. users.permissions is not
// here; it arrives through the add-column step like the other late columns.
extern const std::string_view kSchemaVersion3;
// The indexes of a customer's bills (and of the customers' latest paid
// visits), of the credit bills and of the audit entries by day.
extern const std::string_view kSchemaVersion5;
// Reports waiting for the page to send them.
extern const std::string_view kSchemaTelemetryQueue;
// The keys of the devices that signed in on the restaurant network, and
// their index by staff member.
extern const std::string_view kSchemaDeviceKeys;
// The PIN lock-out's counts, kept across restarts.
extern const std::string_view kSchemaPinCounts;
// The KOTs and bills the bill printer did not take, and the count of those
// that gave way to newer ones in a full list.
extern const std::string_view kSchemaUnprinted;
// The waiters' KOTs waiting for a counter window to print them.
extern const std::string_view kSchemaPhoneKotPrints;
extern const std::string_view kSchemaCustomerNotices;
// Who holds each sent dish: a KOT line's parts and the order lines holding
// them, with the index by order line.
extern const std::string_view kSchemaKotHoldings;
// What each take-back ended of which sent KOT line, with its indexes.
extern const std::string_view kSchemaKotTakebacks;
extern const std::string_view kSchemaKotPaper;
// The prints on their way, each held by one window's claim, and the index of
// the KOT lines on their way to paper.
extern const std::string_view kSchemaPrintClaims;
// How far the paper record reaches: the newest KOT this program made or
// accounted for.
extern const std::string_view kSchemaKotPaperKept;
// Whether the KOT line `ki` waits to print, as SQL: its ticket waits for a
// counter window, or waits in the failed prints with this line among those
// still to print (a list that is no list of places keeps the whole ticket).
inline constexpr char kKotLineWaitsSql[] =
    "(EXISTS (SELECT 1 FROM phone_kot_prints wp WHERE wp.kot_id = ki.kot_id) OR EXISTS (SELECT 1 FROM "
    "unprinted_jobs wu WHERE wu.kot_id = ki.kot_id AND CASE WHEN json_valid(wu.lines) AND "
    "json_type(wu.lines) = 'array' AND json_array_length(wu.lines) > 0 THEN EXISTS (SELECT 1 FROM "
    "json_each(wu.lines) wj WHERE wj.value = (SELECT COUNT(*) FROM kot_items we WHERE we.kot_id = ki.kot_id AND "
    "we.id < ki.id)) ELSE 1 END))";
// One order per bill number; only possible while no two orders share one.
extern const std::string_view kBillNoUniqueIndex;
// The name of that index.
inline constexpr std::string_view kBillNoUniqueIndexName = "idx_orders_bill_no";
// Indexes for the order and KOT lookups, created on every open.
extern const std::string_view kLookupIndexes;
// Indexes on the day of settlement and of creation, for the day close and the
// figures of the header and the reports.
extern const std::string_view kFigureIndexes;

}  // namespace core
