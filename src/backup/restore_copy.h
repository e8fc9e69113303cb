#pragma once
// The two copy engines of a restore: from a complete database file (also the
// one taken out of an archive) and from the page's portable JSON export. Both
// empty the fourteen business tables of the live database and refill them in
// one transaction on the caller's connection, so a restore either commits
// completely or leaves the live database exactly as it was. Only the known
// tables and the live tables' own columns are ever named in SQL. An archive's
// database of the live layout is copied in page by page instead, as one
// transaction too (restore_from_extracted_database).
#include <sqlite3.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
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

// How long a restore's database work may take before it is stopped: a sound
// backup takes seconds, a crafted one could keep the engine computing for ever.
// The budget grows with the backup's size.
class RestoreDeadline {
 public:
  explicit RestoreDeadline(std::chrono::milliseconds budget);
  // A minute, and a second more for every megabyte of a backup of `bytes`.
  static RestoreDeadline for_backup_of(std::uint64_t bytes);

  bool passed() const { return std::chrono::steady_clock::now() >= end_; }
  // "Restore stopped: the backup took longer than <n> seconds to read, far
  //  longer than a sound backup of its size needs. Nothing was changed."
  std::string message() const;
  // Stops the statements of `db` once the deadline has passed, for as long as
  // the returned guard lives.
  class Watch {
   public:
    Watch(sqlite3* db, const RestoreDeadline& deadline);
    ~Watch();
    Watch(const Watch&) = delete;
    Watch& operator=(const Watch&) = delete;

   private:
    sqlite3* db_;
  };

 private:
  std::chrono::milliseconds budget_;
  std::chrono::steady_clock::time_point end_;
};

// Validates the database file at `backup` on a read-only connection of its
// own (tables and their indexes only, sound, with at least one active user),
// attaches it read-only to `live` as "restore_src" and copies every known
// table column by column as far as both sides have the column, then the id
// counters of those tables; then detaches it. Reading stops at the deadline
// (by default RestoreDeadline::for_backup_of the file's size). Fails with
//   "Cannot open backup SQLite file: <cause>"
//   "Backup database integrity check failed: <cause>"
//   "Backup database holds <a view|a trigger|a virtual table> \"<name>\",
//    but a Tarvenix backup holds only tables and their indexes. Restore aborted."
//   "Backup database is corrupted (<first line of the check>). Restore aborted."
//   "Backup database contains no active user accounts. Restore aborted to protect store data."
//   "Failed attaching backup DB: <cause>"
//   "Failed restoring the id counters: <cause>"
//   kLiveDatabaseChosen, when `backup` is the live database's own file
//   RestoreDeadline::message()
// or a failure of the copy transaction (below).
Result<RestoreCounts> restore_from_sqlite_file(sqlite3* live, const std::filesystem::path& backup,
                                               const PreservedSettings& preserved,
                                               std::optional<std::chrono::milliseconds> budget = std::nullopt);

// restore_from_sqlite_file for the database taken out of an archive, a file
// of the restore's own, which it may change. When the file's layout (every
// table, column, constraint and index, page size and the file's other
// settings) is the live database's exactly and has all the known tables,
// the live database becomes a copy of the file's pages instead, this PC's
// preserved settings written into the file first: all or nothing and under
// the same checks, with the same counts and messages, the counters of the
// known tables all the backup's. A refusal of the check stops the copy and
// rolls it back; besides the above it can fail with
//   "Failed counting the backup's rows: <cause>"
//   "Failed copying the backup's pages: <cause>"
Result<RestoreCounts> restore_from_extracted_database(sqlite3* live, const std::filesystem::path& extracted,
                                                      const PreservedSettings& preserved,
                                                      std::optional<std::chrono::milliseconds> budget = std::nullopt);

// Checks the whole JSON text of a portable export in one pass before anything
// is deleted (a `data` object whose `users` array holds at least one active
// user with a name and a PIN hash; every known table's member an array of
// objects; in every row, the members named like a live column hold a text, a
// number, true, false or null, a number or numeric text where the column is
// numeric, and every column that cannot be left out is there), then inserts
// its rows, member by member as far as the live table has a column of that
// exact name, values bound. Fails with
//   "Invalid backup file. Could not parse JSON structure."
//   "Invalid Tarvenix backup file: missing 'data' section."
//   "Invalid Tarvenix backup file: <name> is given twice"
//   "Backup file contains no data."
//   "Invalid Tarvenix backup file: missing user account records."
//   "Backup contains no active user accounts with PIN credentials. Restore aborted."
//   "Invalid Tarvenix backup file: <table> is not a list of rows"
//   "Invalid Tarvenix backup file: <table> row <n>: <problem>", the first wrong
//     row (counted from 1), the problem one of "not an object",
//     "<column> is given twice", "<column> holds a list or an object",
//     "<column> is required", "<column> is not a number", "<column> is not a whole number"
//   RestoreDeadline::message()
// or a failure of the copy transaction (below).
Result<RestoreCounts> restore_from_json_backup(sqlite3* live, std::string_view text,
                                               const PreservedSettings& preserved,
                                               std::optional<std::chrono::milliseconds> budget = std::nullopt);

// The failures of the copy transaction shared by both engines, after which
// the transaction is rolled back:
//   "Failed starting restore transaction: <cause>"
//   "Failed initializing schema: <cause>"
//   "Failed clearing <table>: <cause>"
//   "Failed restoring <table>: <cause>"        (database file, also when the
//                                              backup's columns cannot be read)
//   "Failed inserting row in <table>: <cause>" (JSON export)
//   "Failed reading the live columns of <table>: <cause>"
//   "Failed keeping this PC's <key> setting: <cause>"
//   "Failed forgetting the last automatic backup time: <cause>"
//   "Restore commit failed: <cause>"

// One column of a table as the engine describes it.
struct TableColumn {
  std::string name;
  std::string type;  // as declared
  bool not_null = false;
  bool has_default = false;
  int key = 0;  // its place in the primary key, 0 when it is not part of it
};

// A known table as the live database has it inside the restore transaction.
struct LiveTable {
  std::string_view name;
  std::vector<TableColumn> columns;
};

// The columns of `schema`.`table` in the table's order; empty when the table
// does not exist. Fails with the engine's message when its description
// cannot be read: a table taken for missing would be left out of the restore.
Result<std::vector<TableColumn>> table_columns(sqlite3* db, std::string_view schema, std::string_view table);

// Whether one of `columns` is named `name`, exactly.
bool has_column(const std::vector<TableColumn>& columns, std::string_view name);

// `name` as an SQL identifier: in double quotes, inner quotes doubled.
std::string quote_identifier(std::string_view name);

}  // namespace tarvenix::backup
