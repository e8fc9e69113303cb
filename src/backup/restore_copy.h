#pragma once
// The two copy engines of a restore: from a complete database file (also the
// one taken out of an archive) and from the page's portable JSON export. Both
// empty the fourteen business tables of the live database and refill them in
// one transaction on the caller's connection, so a restore either commits
// completely or leaves the live database exactly as it was. Only the known
// tables and the live tables' own columns are ever named in SQL.
#include <sqlite3.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/result.h"

namespace tarvenix::backup {

// The business tables a restore replaces, in the order it replaces them.
inline constexpr std::array<std::string_view, 14> kRestoreTables = {
    "users",         "settings",      "customers",       "vendors",           "products",
    "invoices",      "invoice_items", "expenses",        "activity_logs",     "udhar_ledger",
    "stock_movements", "stock_adjustments", "purchases", "purchase_items"};

// The host's own CREATE TABLE IF NOT EXISTS statements for those tables: the
// page's schema, except that `invoices` has no `paid_amount` (the restore adds
// that column the way the page's migration does, see copy_in_transaction).
extern const char* const kRestoreSchemaSql;

inline constexpr std::string_view kLiveDatabaseChosen =
    "The selected file is the shop's live database, not a backup. Choose a backup file to restore.";

// Settings of this PC that survive a restore, written back after the copy.
using PreservedSettings = std::vector<std::pair<std::string, std::string>>;

// What a successful copy counted.
struct RestoreCounts {
  std::uint64_t tables = 0;
  std::uint64_t rows = 0;
};

// Validates the database file at `backup` on a connection of its own (sound,
// with at least one active user), attaches it to `live` as "restore_src" and
// copies every known table column by column as far as both sides have the
// column; then detaches it. Fails with
//   "Cannot open backup SQLite file: <cause>"
//   "Backup database integrity check failed: <cause>"
//   "Backup database is corrupted (<first line of the check>). Restore aborted."
//   "Backup database contains no active user accounts. Restore aborted to protect store data."
//   "Failed attaching backup DB: <cause>"
//   kLiveDatabaseChosen, when `backup` is the live database's own file
// or a failure of the copy transaction (below).
Result<RestoreCounts> restore_from_sqlite_file(sqlite3* live, const std::filesystem::path& backup,
                                               const PreservedSettings& preserved);

// Validates the JSON text of a portable export (a `data` object whose `users`
// array holds at least one active user with a name and a PIN hash) and
// inserts its rows, member by member as far as the live table has a column of
// that exact name, values bound. Fails with
//   "Invalid backup file. Could not parse JSON structure."
//   "Invalid Tarvenix backup file: missing 'data' section."
//   "Backup file contains no data."
//   "Invalid Tarvenix backup file: missing user account records."
//   "Backup contains no active user accounts with PIN credentials. Restore aborted."
// or a failure of the copy transaction (below).
Result<RestoreCounts> restore_from_json_backup(sqlite3* live, std::string_view text,
                                               const PreservedSettings& preserved);

// The failures of the copy transaction shared by both engines, after which
// the transaction is rolled back:
//   "Failed starting restore transaction: <cause>"
//   "Failed initializing schema: <cause>"
//   "Failed clearing <table>: <cause>"
//   "Failed restoring <table>: <cause>"        (database file)
//   "Failed inserting row in <table>: <cause>" (JSON export)
//   "Restore commit failed: <cause>"

// The column names of `schema`.`table` in the table's order; empty when the
// table does not exist or cannot be read.
std::vector<std::string> table_columns(sqlite3* db, std::string_view schema, std::string_view table);

// `name` as an SQL identifier: in double quotes, inner quotes doubled.
std::string quote_identifier(std::string_view name);

}  // namespace tarvenix::backup
