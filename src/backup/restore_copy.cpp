#include "backup/restore_copy.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <future>
#include <thread>
#include <optional>

#include "backup/restore_json.h"
#include "db/database.h"
#include "db/statement.h"

namespace tarvenix::backup {

// Equal to the page's schema text but for `invoices`.`paid_amount`; a test
// compares the two column by column.
const char* const kRestoreSchemaSql = R"sql(
CREATE TABLE IF NOT EXISTS users (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  email TEXT,
  name TEXT NOT NULL,
  business_name TEXT,
  phone TEXT,
  pin_hash TEXT NOT NULL,
  role TEXT NOT NULL DEFAULT 'Owner',
  profile_pic TEXT,
  is_active INTEGER DEFAULT 1,
  created_at TEXT
);
CREATE TABLE IF NOT EXISTS settings (
  [key] TEXT PRIMARY KEY,
  value TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS customers (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  name TEXT NOT NULL,
  email TEXT,
  phone TEXT,
  gstin TEXT,
  pan TEXT,
  address TEXT,
  shipping_address TEXT,
  state TEXT,
  credit_limit REAL DEFAULT 0.0,
  balance REAL DEFAULT 0.0,
  notes TEXT,
  created_at TEXT
);
CREATE TABLE IF NOT EXISTS vendors (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  name TEXT NOT NULL,
  email TEXT,
  phone TEXT,
  gstin TEXT,
  state TEXT,
  address TEXT,
  balance REAL DEFAULT 0.0,
  created_at TEXT
);
CREATE TABLE IF NOT EXISTS products (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  name TEXT NOT NULL,
  sku TEXT,
  barcode TEXT,
  hsn TEXT,
  category TEXT,
  brand TEXT,
  unit TEXT DEFAULT 'PCS',
  purchase_price REAL NOT NULL,
  selling_price REAL NOT NULL,
  mrp REAL,
  stock INTEGER DEFAULT 0,
  low_stock_alert INTEGER DEFAULT 10,
  gst_rate REAL DEFAULT 0.0,
  gross_weight REAL DEFAULT 0.0,
  net_weight REAL DEFAULT 0.0,
  stone_weight REAL DEFAULT 0.0,
  purity TEXT,
  huid TEXT,
  making_charge REAL DEFAULT 0.0,
  item_type TEXT DEFAULT 'standard',
  is_service INTEGER DEFAULT 0,
  reorder_level REAL DEFAULT 10,
  default_vendor_id INTEGER,
  created_at TEXT
);
CREATE TABLE IF NOT EXISTS invoices (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  invoice_number TEXT NOT NULL,
  customer_id INTEGER,
  type TEXT NOT NULL,
  subtotal REAL NOT NULL,
  tax_total REAL NOT NULL,
  discount REAL DEFAULT 0.0,
  round_off REAL DEFAULT 0.0,
  total REAL NOT NULL,
  status TEXT DEFAULT 'Unpaid',
  notes TEXT,
  created_by TEXT,
  created_at TEXT,
  customer_name TEXT,
  customer_phone TEXT,
  customer_gstin TEXT,
  customer_state TEXT,
  customer_address TEXT,
  place_of_supply TEXT,
  is_interstate INTEGER DEFAULT 0,
  payment_method TEXT
);
CREATE TABLE IF NOT EXISTS invoice_items (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  invoice_id INTEGER NOT NULL,
  product_id INTEGER,
  name TEXT NOT NULL,
  quantity INTEGER NOT NULL,
  price REAL NOT NULL,
  cost_price REAL DEFAULT 0.0,
  mrp REAL DEFAULT 0.0,
  hsn TEXT,
  discount REAL DEFAULT 0.0,
  discount_type TEXT DEFAULT '₹',
  unit TEXT DEFAULT 'PCS',
  tax_rate REAL DEFAULT 0.0,
  tax_amount REAL DEFAULT 0.0,
  total REAL NOT NULL
);
CREATE TABLE IF NOT EXISTS expenses (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  category TEXT NOT NULL,
  description TEXT,
  amount REAL NOT NULL,
  payment_mode TEXT DEFAULT 'Cash',
  reference TEXT,
  expense_date TEXT,
  created_at TEXT
);
CREATE TABLE IF NOT EXISTS activity_logs (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  action TEXT NOT NULL,
  details TEXT,
  created_at TEXT
);
CREATE TABLE IF NOT EXISTS udhar_ledger (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  customer_id INTEGER NOT NULL,
  type TEXT NOT NULL,
  amount REAL NOT NULL,
  notes TEXT,
  date TEXT NOT NULL,
  created_by TEXT,
  created_at TEXT,
  settled_bills TEXT
);
CREATE TABLE IF NOT EXISTS stock_movements (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  product_id INTEGER NOT NULL,
  movement_type TEXT NOT NULL,
  quantity REAL NOT NULL,
  previous_stock REAL NOT NULL,
  new_stock REAL NOT NULL,
  unit_cost REAL DEFAULT 0.0,
  reference_type TEXT,
  reference_id TEXT,
  batch_no TEXT,
  expiry_date TEXT,
  reason TEXT,
  created_by TEXT,
  created_at TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS stock_adjustments (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  product_id INTEGER NOT NULL,
  adjusted_quantity REAL NOT NULL,
  adjustment_type TEXT NOT NULL,
  reason TEXT NOT NULL,
  notes TEXT,
  created_by TEXT,
  created_at TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS purchases (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  purchase_number TEXT NOT NULL,
  vendor_id INTEGER,
  vendor_invoice_no TEXT,
  subtotal REAL NOT NULL,
  tax_total REAL NOT NULL,
  discount REAL DEFAULT 0.0,
  total REAL NOT NULL,
  paid_amount REAL DEFAULT 0.0,
  payment_status TEXT DEFAULT 'Unpaid',
  notes TEXT,
  created_by TEXT,
  created_at TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS purchase_items (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  purchase_id INTEGER NOT NULL,
  product_id INTEGER NOT NULL,
  name TEXT NOT NULL,
  quantity REAL NOT NULL,
  purchase_price REAL NOT NULL,
  tax_rate REAL DEFAULT 0.0,
  tax_amount REAL DEFAULT 0.0,
  total REAL NOT NULL,
  batch_no TEXT,
  expiry_date TEXT
);
)sql";

namespace {

// The page's migration that gives `invoices` its `paid_amount`. The restore
// runs it when the live table lacks the column: leaving the column to the
// page's next start would drop every paid amount the backup holds, and the
// part payments of unpaid bills with them.
constexpr const char* kAddPaidAmount = "ALTER TABLE main.invoices ADD COLUMN paid_amount REAL DEFAULT 0.0";

// How often, in virtual-machine steps, a running statement looks at the deadline.
constexpr int kDeadlineCheckSteps = 10000;

Status exec(sqlite3* db, const std::string& sql) {
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK) return {};
  return Failure{engine_message(db)};
}

// The first column of the first row of `sql` as text; fails with the
// engine's description when the statement cannot run or gives no text.
Result<std::string> first_column_text(sqlite3* db, const char* sql) {
  sqlite3_stmt* raw = nullptr;
  int rc = sqlite3_prepare_v2(db, sql, -1, &raw, nullptr);
  Statement statement(raw);
  if (rc != SQLITE_OK) return Failure{engine_message(db)};
  if (sqlite3_step(raw) != SQLITE_ROW) return Failure{engine_message(db)};
  const unsigned char* text = sqlite3_column_text(raw, 0);
  if (text == nullptr) return Failure{engine_message(db)};
  return std::string(reinterpret_cast<const char*>(text), static_cast<std::size_t>(sqlite3_column_bytes(raw, 0)));
}

// Ends the transaction with ROLLBACK unless it was committed.
class OpenTransaction {
 public:
  explicit OpenTransaction(sqlite3* db) : db_(db) {}
  ~OpenTransaction() {
    if (db_ != nullptr) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  }
  OpenTransaction(const OpenTransaction&) = delete;
  OpenTransaction& operator=(const OpenTransaction&) = delete;
  void committed() { db_ = nullptr; }

 private:
  sqlite3* db_;
};

// What one engine does inside the shared transaction.
struct CopySteps {
  // Runs before anything is deleted; a failure ends the restore.
  std::function<Status(const std::vector<LiveTable>&)> check;
  // Refills the emptied tables.
  std::function<Result<RestoreCounts>(const std::vector<LiveTable>&)> fill;
  // After the tables, before this PC's settings are written back.
  std::function<Status()> after_tables;
  // The last word before COMMIT; its failure text is the restore's as it is.
  std::function<Status()> before_commit;
};

// This PC's preserved settings written back, and the time of the last
// automatic backup forgotten, so that the next start makes one.
Status keep_this_pcs_settings(sqlite3* live, const PreservedSettings& preserved) {
  for (const auto& [key, value] : preserved) {
    // Captured by a name of its own: clang before 16 cannot capture a structured binding.
    auto failed = [&key = key](const std::string& cause) { return Failure{"Failed keeping this PC's " + key + " setting: " + cause}; };
    auto statement = prepare_first(live, "INSERT OR REPLACE INTO main.settings ([key], value) VALUES (?1, ?2)");
    if (!statement.ok()) return failed(statement.error());
    if (auto bound = bind_values(live, statement.value().get(), {key, value}); !bound.ok()) return failed(bound.error());
    if (sqlite3_step(statement.value().get()) != SQLITE_DONE) return failed(engine_message(live));
  }
  if (auto forgotten = exec(live, "DELETE FROM main.settings WHERE [key] = 'lastAutoBackup'"); !forgotten.ok()) {
    return Failure{"Failed forgetting the last automatic backup time: " + forgotten.error()};
  }
  return {};
}

// The copy shared by both engines, as one transaction: the schema, the
// engine's check, every known live table emptied, the engine's refill and
// what follows it, then this PC's preserved settings written back. Any failed
// statement rolls all of it back. The schema runs inside the transaction too,
// so a failed restore leaves no new table behind. The write lock is taken at
// BEGIN, where the busy time-out applies: taken at the first DELETE after the
// first reads, a write committed meanwhile by the page would fail the restore
// at once.
Result<RestoreCounts> run_copy(sqlite3* live, const PreservedSettings& preserved, const CopySteps& steps) {
  // Outside the transaction, where the setting takes effect.
  sqlite3_exec(live, "PRAGMA foreign_keys = OFF;", nullptr, nullptr, nullptr);
  // The engine is built to overwrite every freed page with zeros: emptying
  // the tables would write the whole database once more only to fill it
  // again at once. The old rows are kept in the safety backup anyway; the
  // deleted space inside pages that stay in use is still cleared.
  sqlite3_exec(live, "PRAGMA main.secure_delete = FAST;", nullptr, nullptr, nullptr);
  if (auto begun = exec(live, "BEGIN IMMEDIATE"); !begun.ok()) {
    return Failure{"Failed starting restore transaction: " + begun.error()};
  }
  OpenTransaction transaction(live);
  if (auto schema = exec(live, kRestoreSchemaSql); !schema.ok()) return Failure{"Failed initializing schema: " + schema.error()};
  // Every known table exists now; one whose columns cannot be read fails the
  // restore rather than being left as it was beside the restored ones.
  auto live_columns = [live](std::string_view table) -> Result<std::vector<TableColumn>> {
    auto columns = table_columns(live, "main", table);
    if (!columns.ok()) return Failure{"Failed reading the live columns of " + std::string(table) + ": " + columns.error()};
    return columns;
  };
  auto invoices = live_columns("invoices");
  if (!invoices.ok()) return Failure{invoices.error()};
  if (!has_column(invoices.value(), "paid_amount")) {
    if (auto added = exec(live, kAddPaidAmount); !added.ok()) return Failure{"Failed initializing schema: " + added.error()};
  }

  std::vector<LiveTable> tables;
  for (std::string_view table : kRestoreTables) {
    auto columns = live_columns(table);
    if (!columns.ok()) return Failure{columns.error()};
    if (!columns.value().empty()) tables.push_back({table, std::move(columns).value()});
  }
  if (steps.check) {
    if (auto checked = steps.check(tables); !checked.ok()) return Failure{checked.error()};
  }
  for (const auto& table : tables) {
    if (auto cleared = exec(live, "DELETE FROM main." + quote_identifier(table.name)); !cleared.ok()) {
      return Failure{"Failed clearing " + std::string(table.name) + ": " + cleared.error()};
    }
  }
  auto counts = steps.fill(tables);
  if (!counts.ok()) return Failure{counts.error()};
  if (steps.after_tables) {
    if (auto done = steps.after_tables(); !done.ok()) return Failure{done.error()};
  }
  if (auto kept = keep_this_pcs_settings(live, preserved); !kept.ok()) return Failure{kept.error()};
  if (steps.before_commit) {
    if (auto allowed = steps.before_commit(); !allowed.ok()) return Failure{allowed.error()};
  }

  if (auto commit = exec(live, "COMMIT"); !commit.ok()) return Failure{"Restore commit failed: " + commit.error()};
  transaction.committed();
  return counts;
}

// run_copy under the deadline: a statement stopped by it reports the
// deadline's text rather than the engine's "interrupted".
Result<RestoreCounts> copy_in_transaction(sqlite3* live, const PreservedSettings& preserved, const CopySteps& steps,
                                          const RestoreDeadline& deadline) {
  Result<RestoreCounts> outcome = Failure{""};
  {
    RestoreDeadline::Watch watch(live, deadline);
    outcome = run_copy(live, preserved, steps);
  }
  if (!outcome.ok() && deadline.passed()) return Failure{deadline.message()};
  return outcome;
}

// --- from a database file ----------------------------------------------------------

// The known tables as an SQL list of string literals.
std::string restore_table_list() {
  std::string out;
  for (std::string_view table : kRestoreTables) out += (out.empty() ? "('" : ", '") + std::string(table) + "'";
  return out + ")";
}

// Whether the schema has the engine's counter table; fails with the engine's
// message when its schema cannot be read.
Result<bool> has_sequence_table(sqlite3* live, const char* schema) {
  auto statement = prepare_first(live, "SELECT 1 FROM " + std::string(schema) + ".sqlite_schema WHERE name = 'sqlite_sequence'");
  if (!statement.ok()) return Failure{statement.error()};
  const int rc = sqlite3_step(statement.value().get());
  if (rc != SQLITE_ROW && rc != SQLITE_DONE) return Failure{engine_message(live)};
  return rc == SQLITE_ROW;
}

// The backup's AUTOINCREMENT counters of the known tables replace the live
// ones, so ids the backup had already given out are not given again. The
// counter table has no unique name, so the live rows go first: an
// INSERT OR REPLACE would only add a second row beside each. A side without
// counters (no AUTOINCREMENT table) has none to give or take.
Status copy_sequences(sqlite3* live) {
  auto failed = [](const std::string& cause) { return Failure{"Failed restoring the id counters: " + cause}; };
  for (const char* schema : {"restore_src", "main"}) {
    auto present = has_sequence_table(live, schema);
    if (!present.ok()) return failed(present.error());
    if (!present.value()) return {};
  }
  const std::string tables = restore_table_list();
  auto copied = exec(live, "DELETE FROM main.sqlite_sequence WHERE name IN " + tables +
                               " AND name IN (SELECT name FROM restore_src.sqlite_sequence)");
  if (copied.ok()) {
    copied = exec(live, "INSERT INTO main.sqlite_sequence (name, seq) SELECT name, MAX(seq) FROM restore_src.sqlite_sequence "
                        "WHERE name IN " + tables + " GROUP BY name");
  }
  if (!copied.ok()) return failed(copied.error());
  return {};
}

// Whether "SELECT *" of the table in `schema` gives exactly `names`, in
// their order: what the engine itself expands the star to, so a column that
// the table's description leaves out (a generated one) is not missed.
bool star_gives(sqlite3* db, std::string_view schema, std::string_view quoted_table, const std::vector<std::string>& names) {
  auto statement = prepare_first(db, "SELECT * FROM " + std::string(schema) + "." + std::string(quoted_table));
  if (!statement.ok()) return false;
  sqlite3_stmt* raw = statement.value().get();
  if (sqlite3_column_count(raw) != static_cast<int>(names.size())) return false;
  for (std::size_t i = 0; i < names.size(); ++i) {
    const char* name = sqlite3_column_name(raw, static_cast<int>(i));
    if (name == nullptr || names[i] != name) return false;
  }
  return true;
}

// One INSERT ... SELECT over the columns both sides have, in the live order;
// nothing when the table does not count as restored. When both tables have
// the same columns in the same order (a backup of this same schema, the usual
// case) the statement leaves the list out, which says the same and lets the
// engine copy the rows and their index entries as they are stored instead of
// taking every row apart and building it again (when the two tables' column
// types, defaults and indexes match; otherwise it copies row by row as with
// the list).
Result<std::optional<std::uint64_t>> copy_table_from_backup(sqlite3* live, const LiveTable& table) {
  auto failed = [&table](const std::string& cause) { return Failure{"Failed restoring " + std::string(table.name) + ": " + cause}; };
  auto backup_columns = table_columns(live, "restore_src", table.name);
  if (!backup_columns.ok()) return failed(backup_columns.error());
  std::vector<std::string> common;
  for (const auto& column : table.columns) {
    if (has_column(backup_columns.value(), column.name)) common.push_back(column.name);
  }
  if (common.empty()) return std::optional<std::uint64_t>();
  const std::string quoted = quote_identifier(table.name);
  const bool same_columns = common.size() == table.columns.size() && common.size() == backup_columns.value().size() &&
                            std::equal(common.begin(), common.end(), backup_columns.value().begin(),
                                       [](const std::string& name, const TableColumn& column) { return name == column.name; }) &&
                            star_gives(live, "main", quoted, common) && star_gives(live, "restore_src", quoted, common);
  std::string sql;
  if (same_columns) {
    sql = "INSERT INTO main." + quoted + " SELECT * FROM restore_src." + quoted;
  } else {
    std::string list;
    for (const auto& name : common) list += (list.empty() ? "" : ", ") + quote_identifier(name);
    sql = "INSERT INTO main." + quoted + " (" + list + ") SELECT " + list + " FROM restore_src." + quoted;
  }
  auto copied = exec(live, sql);
  if (!copied.ok()) return failed(copied.error());
  return std::optional<std::uint64_t>(static_cast<std::uint64_t>(sqlite3_changes64(live)));
}

Result<RestoreCounts> copy_tables_from_backup(sqlite3* live, const std::vector<LiveTable>& tables) {
  RestoreCounts counts;
  for (const auto& table : tables) {
    auto copied = copy_table_from_backup(live, table);
    if (!copied.ok()) return Failure{copied.error()};
    if (!copied.value()) continue;
    counts.tables += 1;
    counts.rows += *copied.value();
  }
  return counts;
}

// The statement's first words in capitals, white space folded: how the
// engine reads them, whatever the file's text looks like.
std::string statement_start(std::string_view sql, std::size_t length) {
  std::string out;
  for (char c : sql) {
    if (out.size() >= length) break;
    bool space = c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
    if (space) {
      if (!out.empty() && out.back() != ' ') out += ' ';
      continue;
    }
    out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  return out;
}

// A backup of this system holds tables and their indexes, nothing else. A
// view or a virtual table would run code of the file's choosing when its
// "table" is read (a view over an endless recursive query never ends), and a
// trigger has no business in a backup.
Status check_schema_entries(sqlite3* db) {
  auto statement = prepare_first(db, "SELECT type, name, sql FROM main.sqlite_schema");
  if (!statement.ok()) return Failure{"Backup database integrity check failed: " + statement.error()};
  sqlite3_stmt* raw = statement.value().get();
  int rc;
  while ((rc = sqlite3_step(raw)) == SQLITE_ROW) {
    auto text = [raw](int column) {
      const unsigned char* value = sqlite3_column_text(raw, column);
      return value ? std::string(reinterpret_cast<const char*>(value)) : std::string();
    };
    const std::string type = text(0), name = text(1);
    std::string what;
    if (type == "table" && statement_start(text(2), 20) == "CREATE VIRTUAL TABLE") what = "a virtual table";
    else if (type != "table" && type != "index") what = "a " + type;
    else continue;
    return Failure{"Backup database holds " + what + " \"" + name +
                   "\", but a Tarvenix backup holds only tables and their indexes. Restore aborted."};
  }
  if (rc != SQLITE_DONE) return Failure{"Backup database integrity check failed: " + engine_message(db)};
  return {};
}

// A connection of its own to `file`, opened with `flags`, waiting up to 5 s
// for a lock; fails with the engine's description.
Result<Connection> open_file(const std::filesystem::path& file, int flags) {
  sqlite3* raw = nullptr;
  int rc = sqlite3_open_v2(file.c_str(), &raw, flags | SQLITE_OPEN_NOMUTEX, nullptr);
  Connection db(raw);
  if (rc != SQLITE_OK) return Failure{raw != nullptr ? engine_message(raw) : sqlite3_errstr(rc)};
  sqlite3_busy_timeout(raw, 5000);
  return db;
}

// The backup file on a read-only connection of its own (so nothing of the
// file is changed, not even a journal left beside it), never the live one's.
// The integrity check of a read-only connection leaves out the file's own
// CHECK constraints, which matter nothing here: the rows go into the live
// tables, whose constraints apply.
Result<Connection> open_backup_file(const std::filesystem::path& backup) {
  auto db = open_file(backup, SQLITE_OPEN_READONLY);
  if (!db.ok()) return Failure{"Cannot open backup SQLite file: " + db.error()};
  return db;
}

// Whether the backup is a sound database with someone who can log in.
Status check_sound_with_users(sqlite3* db) {
  auto check = first_column_text(db, "PRAGMA integrity_check;");
  if (!check.ok()) return Failure{"Backup database integrity check failed: " + check.error()};
  const std::string& first = check.value();
  if (first.size() != 2 || (first[0] | 0x20) != 'o' || (first[1] | 0x20) != 'k') {
    return Failure{"Backup database is corrupted (" + first + "). Restore aborted."};
  }
  auto active = first_column_text(db, "SELECT COUNT(*) FROM users WHERE COALESCE(is_active, 1) = 1");
  if (!active.ok() || std::atoll(active.value().c_str()) <= 0) {
    return Failure{"Backup database contains no active user accounts. Restore aborted to protect store data."};
  }
  return {};
}

// The integrity check of the backup (a whole pass over the file, a good part
// of a restore's time) on a thread of its own, beside the copy: the copy
// reads the backup only in its own transaction, which commits after the
// check passed and is rolled back otherwise, so nothing of a file the check
// refuses ever reaches the live data. A refusal stops the copy at once.
class BackgroundCheck {
 public:
  BackgroundCheck(Connection backup, sqlite3* live, const RestoreDeadline& deadline)
      : outcome_(result_.get_future()),
        thread_([this, backup = std::move(backup), live, &deadline]() mutable {
          Status outcome;
          {
            RestoreDeadline::Watch watch(backup.get(), deadline);
            outcome = check_sound_with_users(backup.get());
          }
          backup.reset();
          if (!outcome.ok()) sqlite3_interrupt(live);
          result_.set_value(std::move(outcome));
        }) {}
  ~BackgroundCheck() { thread_.join(); }
  BackgroundCheck(const BackgroundCheck&) = delete;
  BackgroundCheck& operator=(const BackgroundCheck&) = delete;

  // Waits for the check's verdict; it is given once and kept.
  const Status& outcome() {
    if (!verdict_) verdict_ = outcome_.get();
    return *verdict_;
  }
  // Whether the check has refused the file already, without waiting for it.
  bool refused_already() {
    if (!verdict_ && outcome_.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return false;
    return !outcome().ok();
  }

 private:
  std::promise<Status> result_;
  std::future<Status> outcome_;
  std::optional<Status> verdict_;
  std::thread thread_;  // last: it starts once everything it uses is there
};

// `file` as a URI that opens it read-only; every byte that could end or
// change the path is written as %XX.
std::string read_only_uri(const std::filesystem::path& file) {
  static const char* const kHex = "0123456789ABCDEF";
  std::string out = "file:";
  for (unsigned char c : file.string()) {
    bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' || c == '-' ||
                 c == '_' || c == '.' || c == '~';
    if (plain) out += static_cast<char>(c);
    else out += {'%', kHex[c >> 4], kHex[c & 15]};
  }
  return out + "?mode=ro";
}

// --- page by page ------------------------------------------------------------------

// How many pages the copy takes at a time before it looks at the check's
// verdict and the deadline again: 4 MB of the usual 4 KB pages.
constexpr int kPagesAStep = 1024;

// Everything of a database that a copy of its pages carries along: every
// entry of its schema (type, name, table and statement text, in name order)
// and the settings kept in the file itself (page size, text encoding,
// auto-vacuum, user version, application id), as one text. Two files of one
// layout have the same tables, columns, constraints and indexes, stored alike.
Result<std::string> layout_of(sqlite3* db) {
  std::string out;
  for (const char* sql : {"SELECT type, name, tbl_name, sql FROM main.sqlite_schema ORDER BY type, name",
                          "SELECT * FROM pragma_page_size, pragma_encoding, pragma_auto_vacuum, pragma_user_version, "
                          "pragma_application_id"}) {
    auto statement = prepare_first(db, sql);
    if (!statement.ok()) return Failure{statement.error()};
    sqlite3_stmt* raw = statement.value().get();
    int rc;
    while ((rc = sqlite3_step(raw)) == SQLITE_ROW) {
      for (int i = 0; i < sqlite3_column_count(raw); ++i) {
        const unsigned char* text = sqlite3_column_text(raw, i);
        // A statement that is NULL (an index of a constraint) is told apart from an empty one.
        out += text ? "t" + std::string(reinterpret_cast<const char*>(text), static_cast<std::size_t>(sqlite3_column_bytes(raw, i)))
                    : std::string("n");
        out += '\x1f';
      }
      out += '\x1e';
    }
    if (rc != SQLITE_DONE) return Failure{engine_message(db)};
  }
  return out;
}

// layout_of the live database as it is committed, read on a connection of
// its own: the restore's connection may not be used while pages go into it.
Result<std::string> committed_layout(sqlite3* live) {
  const char* file = sqlite3_db_filename(live, "main");
  if (file == nullptr || *file == '\0') return Failure{"the live database has no file"};
  auto reader = open_file(file, SQLITE_OPEN_READONLY);
  if (!reader.ok()) return Failure{reader.error()};
  return layout_of(reader.value().get());
}

// Whether the database has every known table, and `invoices` its paid
// amounts: a copy of its pages then needs none of the schema steps of the
// copy table by table.
bool has_every_known_table(sqlite3* db) {
  for (std::string_view table : kRestoreTables) {
    auto columns = table_columns(db, "main", table);
    if (!columns.ok() || columns.value().empty()) return false;
    if (table == "invoices" && !has_column(columns.value(), "paid_amount")) return false;
  }
  return true;
}

// The rows of the known tables together, as the copy table by table counts
// them.
Result<std::uint64_t> known_rows(sqlite3* db) {
  std::string sql = "SELECT 0";
  for (std::string_view table : kRestoreTables) sql += " + (SELECT COUNT(*) FROM main." + quote_identifier(table) + ")";
  auto rows = first_column_text(db, sql.c_str());
  if (!rows.ok()) return Failure{rows.error()};
  return static_cast<std::uint64_t>(std::strtoull(rows.value().c_str(), nullptr, 10));
}

// The engine's online copy of every page of `source` into the live
// database, in one write transaction on it that commits when the last page
// is in and is rolled back if the copy ends before.
class PageCopy {
 public:
  PageCopy(sqlite3* live, sqlite3* source) : copy_(sqlite3_backup_init(live, "main", source, "main")) {}
  ~PageCopy() {
    if (copy_ != nullptr) sqlite3_backup_finish(copy_);
  }
  PageCopy(const PageCopy&) = delete;
  PageCopy& operator=(const PageCopy&) = delete;

  bool started() const { return copy_ != nullptr; }
  // Copies up to `pages` pages (all that are left when negative); the
  // engine's result code.
  int step(int pages) { return sqlite3_backup_step(copy_, pages); }
  int remaining() const { return sqlite3_backup_remaining(copy_); }

 private:
  sqlite3_backup* copy_;
};

// The backup file, the restore's own, opened to be changed: a throwaway
// copy, so its changes keep their journal in memory and are not synced.
Result<Connection> open_own_file(const std::filesystem::path& file) {
  auto db = open_file(file, SQLITE_OPEN_READWRITE);
  if (db.ok()) sqlite3_exec(db.value().get(), "PRAGMA journal_mode = MEMORY; PRAGMA synchronous = OFF;", nullptr, nullptr, nullptr);
  return db;
}

// This PC's settings written into the backup file itself, so that they are
// among the pages copied.
Status keep_settings_in_file(sqlite3* own, const PreservedSettings& preserved) {
  if (auto begun = exec(own, "BEGIN IMMEDIATE"); !begun.ok()) return Failure{"Failed starting restore transaction: " + begun.error()};
  OpenTransaction transaction(own);
  if (auto kept = keep_this_pcs_settings(own, preserved); !kept.ok()) return kept;
  if (auto commit = exec(own, "COMMIT"); !commit.ok()) return Failure{"Restore commit failed: " + commit.error()};
  transaction.committed();
  return {};
}

// The restore of a backup file of the restore's own whose layout is the live
// database's to the letter: the live database becomes a copy of the file's
// pages, this PC's settings written into the file first. Nothing is asked of
// the schema, so a whole table's rows and index entries go over as they are
// stored, which the copy table by table cannot match. The write lock is taken
// first and the live layout compared again under it (no other counter can
// change it then); the check of the backup file (on `backup`, its read-only
// connection, then taken over) runs beside the copy, which commits only once
// the check has passed. Empty when the layouts differ, before anything was
// changed: the copy table by table is the one for such a backup.
std::optional<Result<RestoreCounts>> restore_by_pages(sqlite3* live, const std::filesystem::path& file, Connection& backup,
                                                      const PreservedSettings& preserved, const RestoreDeadline& deadline) {
  auto wanted = layout_of(backup.get());
  if (!wanted.ok() || !has_every_known_table(backup.get())) return std::nullopt;
  if (auto current = layout_of(live); !current.ok() || current.value() != wanted.value()) return std::nullopt;
  auto own = open_own_file(file);
  if (!own.ok()) return std::nullopt;

  PageCopy copy(live, own.value().get());
  if (!copy.started()) return Failure{"Failed starting restore transaction: " + engine_message(live)};
  // No page yet: this takes the live write lock, waiting as long as the busy time-out.
  if (int rc = copy.step(0); rc != SQLITE_OK) return Failure{"Failed starting restore transaction: " + std::string(sqlite3_errstr(rc))};
  if (auto locked = committed_layout(live); !locked.ok() || locked.value() != wanted.value()) return std::nullopt;

  // A file the check would refuse may fail the steps before the check: its verdict is the answer then.
  auto refusal_or = [&backup, &deadline](const std::string& cause) -> Failure {
    RestoreDeadline::Watch watch(backup.get(), deadline);
    if (auto checked = check_sound_with_users(backup.get()); !checked.ok()) return Failure{checked.error()};
    return Failure{cause};
  };
  Result<std::uint64_t> rows = Failure{""};
  {
    RestoreDeadline::Watch watch(own.value().get(), deadline);
    // Counted before this PC's settings go in, as the copy table by table counts the backup's own rows.
    rows = known_rows(own.value().get());
    if (!rows.ok()) return refusal_or("Failed counting the backup's rows: " + rows.error());
    if (auto kept = keep_settings_in_file(own.value().get(), preserved); !kept.ok()) return refusal_or(kept.error());
  }

  BackgroundCheck check(std::move(backup), live, deadline);
  auto refused = [&check]() -> std::optional<Failure> {
    if (const Status& verdict = check.outcome(); !verdict.ok()) return Failure{verdict.error()};
    return std::nullopt;
  };
  // All pages but the last step's, while the check runs; the last step commits.
  while (copy.remaining() > kPagesAStep) {
    if (deadline.passed() || check.refused_already()) return refused().value_or(Failure{deadline.message()});
    if (int rc = copy.step(kPagesAStep); rc != SQLITE_OK) {
      return refused().value_or(Failure{"Failed copying the backup's pages: " + std::string(sqlite3_errstr(rc))});
    }
  }
  if (auto refusal = refused()) return *refusal;
  if (int rc = copy.step(-1); rc != SQLITE_DONE) return Failure{"Restore commit failed: " + std::string(sqlite3_errstr(rc))};
  return RestoreCounts{kRestoreTables.size(), rows.value()};
}

// restore_from_sqlite_file, with the page copy first when the file is the
// restore's own.
Result<RestoreCounts> restore_database_file(sqlite3* live, const std::filesystem::path& backup,
                                            const PreservedSettings& preserved,
                                            std::optional<std::chrono::milliseconds> budget, bool own_file) {
  // An absolute path can never be taken for a "file:" URI by the live
  // connection, which admits them.
  std::error_code ignored;
  const std::filesystem::path file = std::filesystem::absolute(backup, ignored);
  // The live file itself is easy to pick in the file dialog; copied into
  // itself, its tables would be emptied and refilled from the very pages
  // being changed. It is refused before anything is touched.
  const char* live_file = sqlite3_db_filename(live, "main");
  if (live_file != nullptr && *live_file != '\0' && std::filesystem::equivalent(file, live_file, ignored)) {
    return Failure{std::string(kLiveDatabaseChosen)};
  }
  const std::uint64_t size = std::filesystem::file_size(file, ignored);
  const RestoreDeadline deadline = budget ? RestoreDeadline(*budget) : RestoreDeadline::for_backup_of(ignored ? 0 : size);
  auto failed = [&deadline](const std::string& cause) { return Failure{deadline.passed() ? deadline.message() : cause}; };
  auto backup_db = open_backup_file(file);
  if (!backup_db.ok()) return failed(backup_db.error());
  {
    // Before the live connection reads a single row of it: a view or a
    // virtual table would run the file's own code.
    RestoreDeadline::Watch watch(backup_db.value().get(), deadline);
    if (auto entries = check_schema_entries(backup_db.value().get()); !entries.ok()) return failed(entries.error());
  }
  if (own_file) {
    if (auto by_pages = restore_by_pages(live, file, backup_db.value(), preserved, deadline)) {
      sqlite3_exec(live, "PRAGMA wal_checkpoint(TRUNCATE);", nullptr, nullptr, nullptr);
      if (!by_pages->ok()) return failed(by_pages->error());
      return std::move(*by_pages);
    }
  }
  BackgroundCheck check(std::move(backup_db).value(), live, deadline);
  // A refusal of the check is the restore's answer whatever the copy met.
  auto refused = [&]() -> std::optional<Failure> {
    if (const Status& verdict = check.outcome(); !verdict.ok()) return failed(verdict.error());
    return std::nullopt;
  };

  auto attach = prepare_first(live, "ATTACH DATABASE ?1 AS restore_src");
  if (!attach.ok()) return refused().value_or(Failure{"Failed attaching backup DB: " + attach.error()});
  if (auto bound = bind_values(live, attach.value().get(), {read_only_uri(file)}); !bound.ok()) {
    return refused().value_or(Failure{"Failed attaching backup DB: " + bound.error()});
  }
  if (sqlite3_step(attach.value().get()) != SQLITE_DONE) {
    return refused().value_or(Failure{"Failed attaching backup DB: " + engine_message(live)});
  }
  attach.value().reset();

  CopySteps steps;
  steps.fill = [live](const std::vector<LiveTable>& tables) { return copy_tables_from_backup(live, tables); };
  steps.after_tables = [live] { return copy_sequences(live); };
  steps.before_commit = [&]() -> Status {
    if (auto refusal = refused()) return *refusal;
    return {};
  };
  auto outcome = copy_in_transaction(live, preserved, steps, deadline);
  if (!outcome.ok()) {
    if (auto refusal = refused()) outcome = *refusal;
  }
  sqlite3_exec(live, "DETACH DATABASE restore_src; PRAGMA foreign_keys = ON; PRAGMA wal_checkpoint(TRUNCATE);",
               nullptr, nullptr, nullptr);
  return outcome;
}

}  // namespace

RestoreDeadline::RestoreDeadline(std::chrono::milliseconds budget)
    : budget_(budget), end_(std::chrono::steady_clock::now() + budget) {}

RestoreDeadline RestoreDeadline::for_backup_of(std::uint64_t bytes) {
  return RestoreDeadline(std::chrono::seconds(60 + bytes / (1024 * 1024)));
}

std::string RestoreDeadline::message() const {
  return "Restore stopped: the backup took longer than " +
         std::to_string(std::chrono::duration_cast<std::chrono::seconds>(budget_).count()) +
         " seconds to read, far longer than a sound backup of its size needs. Nothing was changed.";
}

RestoreDeadline::Watch::Watch(sqlite3* db, const RestoreDeadline& deadline) : db_(db) {
  sqlite3_progress_handler(
      db, kDeadlineCheckSteps,
      [](void* context) { return static_cast<const RestoreDeadline*>(context)->passed() ? 1 : 0; },
      const_cast<RestoreDeadline*>(&deadline));
}

RestoreDeadline::Watch::~Watch() { sqlite3_progress_handler(db_, 0, nullptr, nullptr); }

std::string quote_identifier(std::string_view name) {
  std::string out = "\"";
  for (char c : name) out += c == '"' ? std::string("\"\"") : std::string(1, c);
  return out + "\"";
}

Result<std::vector<TableColumn>> table_columns(sqlite3* db, std::string_view schema, std::string_view table) {
  auto statement = prepare_first(db, "PRAGMA " + std::string(schema) + ".table_info(" + quote_identifier(table) + ")");
  if (!statement.ok()) return Failure{statement.error()};
  sqlite3_stmt* raw = statement.value().get();
  auto text = [raw](int column) {
    const unsigned char* value = sqlite3_column_text(raw, column);
    return value ? std::string(reinterpret_cast<const char*>(value), static_cast<std::size_t>(sqlite3_column_bytes(raw, column)))
                 : std::string();
  };
  std::vector<TableColumn> out;
  int rc;
  while ((rc = sqlite3_step(raw)) == SQLITE_ROW) {
    out.push_back({text(1), text(2), sqlite3_column_int(raw, 3) != 0, sqlite3_column_type(raw, 4) != SQLITE_NULL,
                   sqlite3_column_int(raw, 5)});
  }
  if (rc != SQLITE_DONE) return Failure{engine_message(db)};
  return out;
}

bool has_column(const std::vector<TableColumn>& columns, std::string_view name) {
  return std::any_of(columns.begin(), columns.end(), [name](const TableColumn& column) { return column.name == name; });
}

Result<RestoreCounts> restore_from_sqlite_file(sqlite3* live, const std::filesystem::path& backup,
                                               const PreservedSettings& preserved,
                                               std::optional<std::chrono::milliseconds> budget) {
  return restore_database_file(live, backup, preserved, budget, false);
}

Result<RestoreCounts> restore_from_extracted_database(sqlite3* live, const std::filesystem::path& extracted,
                                                      const PreservedSettings& preserved,
                                                      std::optional<std::chrono::milliseconds> budget) {
  return restore_database_file(live, extracted, preserved, budget, true);
}

Result<RestoreCounts> restore_from_json_backup(sqlite3* live, std::string_view text,
                                               const PreservedSettings& preserved,
                                               std::optional<std::chrono::milliseconds> budget) {
  const RestoreDeadline deadline = budget ? RestoreDeadline(*budget) : RestoreDeadline::for_backup_of(text.size());
  std::array<bool, kRestoreTables.size()> listed{};
  CopySteps steps;
  steps.check = [text, &listed](const std::vector<LiveTable>& tables) {
    return check_export(text, tables, listed);
  };
  steps.fill = [live, text, &listed](const std::vector<LiveTable>& tables) {
    return insert_export_rows(live, text, tables, listed);
  };
  auto outcome = copy_in_transaction(live, preserved, steps, deadline);
  sqlite3_exec(live, "PRAGMA foreign_keys = ON; PRAGMA wal_checkpoint(TRUNCATE);", nullptr, nullptr, nullptr);
  return outcome;
}

}  // namespace tarvenix::backup
