#include "backup/restore_copy.h"

#include <algorithm>
#include <functional>
#include <optional>

#include "db/database.h"
#include "db/statement.h"
#include "platform/text.h"
#include "core/json.h"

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

// JSON deeper than this is refused as unreadable: an export is four levels
// deep, and the value writer recurses once per level.
constexpr int kMaxJsonDepth = 512;

// The page's migration that gives `invoices` its `paid_amount`. The restore
// runs it when the live table lacks the column: leaving the column to the
// page's next start would drop every paid amount the backup holds, and the
// part payments of unpaid bills with them.
constexpr const char* kAddPaidAmount = "ALTER TABLE main.invoices ADD COLUMN paid_amount REAL DEFAULT 0.0";

Status exec(sqlite3* db, const std::string& sql) {
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK) return {};
  return Failure{engine_message(db)};
}

bool contains(const std::vector<std::string>& names, std::string_view name) {
  return std::find(names.begin(), names.end(), name) != names.end();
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

// Rows one table got; nothing when the table does not count as restored.
using FilledRows = Result<std::optional<std::uint64_t>>;

// Refills one live table, already emptied, whose columns are `columns`.
using TableFiller = std::function<FilledRows(std::string_view table, const std::vector<std::string>& columns)>;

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

// The copy shared by both engines, as one transaction: the schema, then each
// known live table emptied and refilled by `fill`, then `after_tables`, this
// PC's preserved settings written back and the time of the last automatic
// backup forgotten. The schema runs inside the transaction too, so a failed
// restore leaves no new table behind. The write lock is taken at BEGIN, where
// the busy time-out applies: taken at the first DELETE after the first reads,
// a write committed meanwhile by the page would fail the restore at once.
Result<RestoreCounts> copy_in_transaction(sqlite3* live, const PreservedSettings& preserved, const TableFiller& fill,
                                          const std::function<void()>& after_tables) {
  // Outside the transaction, where the setting takes effect.
  sqlite3_exec(live, "PRAGMA foreign_keys = OFF;", nullptr, nullptr, nullptr);
  if (auto begun = exec(live, "BEGIN IMMEDIATE"); !begun.ok()) {
    return Failure{"Failed starting restore transaction: " + begun.error()};
  }
  OpenTransaction transaction(live);
  if (auto schema = exec(live, kRestoreSchemaSql); !schema.ok()) return Failure{"Failed initializing schema: " + schema.error()};
  if (!contains(table_columns(live, "main", "invoices"), "paid_amount")) {
    if (auto added = exec(live, kAddPaidAmount); !added.ok()) return Failure{"Failed initializing schema: " + added.error()};
  }

  RestoreCounts counts;
  for (std::string_view table : kRestoreTables) {
    const std::vector<std::string> columns = table_columns(live, "main", table);
    if (columns.empty()) continue;
    if (auto cleared = exec(live, "DELETE FROM main." + quote_identifier(table)); !cleared.ok()) {
      return Failure{"Failed clearing " + std::string(table) + ": " + cleared.error()};
    }
    FilledRows filled = fill(table, columns);
    if (!filled.ok()) return Failure{filled.error()};
    if (!filled.value()) continue;
    counts.tables += 1;
    counts.rows += *filled.value();
  }
  if (after_tables) after_tables();

  for (const auto& [key, value] : preserved) {
    auto statement = prepare_first(live, "INSERT OR REPLACE INTO main.settings ([key], value) VALUES (?1, ?2)");
    if (!statement.ok() || statement.value() == nullptr) continue;
    if (bind_values(live, statement.value().get(), {key, value}).ok()) sqlite3_step(statement.value().get());
  }
  sqlite3_exec(live, "DELETE FROM main.settings WHERE [key] = 'lastAutoBackup'", nullptr, nullptr, nullptr);

  if (auto commit = exec(live, "COMMIT"); !commit.ok()) return Failure{"Restore commit failed: " + commit.error()};
  transaction.committed();
  return counts;
}

// --- from a database file ----------------------------------------------------------

// The known tables as an SQL list of string literals.
std::string restore_table_list() {
  std::string out;
  for (std::string_view table : kRestoreTables) out += (out.empty() ? "('" : ", '") + std::string(table) + "'";
  return out + ")";
}

// The backup's AUTOINCREMENT counters of the known tables replace the live
// ones, so ids the backup had already given out are not given again. The
// counter table has no unique name, so the live rows go first: an
// INSERT OR REPLACE would only add a second row beside each.
void copy_sequences(sqlite3* live) {
  const std::string tables = restore_table_list();
  if (!exec(live, "DELETE FROM main.sqlite_sequence WHERE name IN " + tables +
                      " AND name IN (SELECT name FROM restore_src.sqlite_sequence)")
           .ok()) {
    return;
  }
  (void)exec(live, "INSERT INTO main.sqlite_sequence (name, seq) SELECT name, MAX(seq) FROM restore_src.sqlite_sequence "
                   "WHERE name IN " + tables + " GROUP BY name");
}

// One INSERT ... SELECT over the columns both sides have, in the live order.
FilledRows copy_table_from_backup(sqlite3* live, std::string_view table, const std::vector<std::string>& columns) {
  const std::vector<std::string> backup_columns = table_columns(live, "restore_src", table);
  std::string list;
  for (const auto& column : columns) {
    if (contains(backup_columns, column)) list += (list.empty() ? "" : ", ") + quote_identifier(column);
  }
  if (list.empty()) return std::optional<std::uint64_t>();
  const std::string quoted = quote_identifier(table);
  auto copied = exec(live, "INSERT INTO main." + quoted + " (" + list + ") SELECT " + list + " FROM restore_src." + quoted);
  if (!copied.ok()) return Failure{"Failed restoring " + std::string(table) + ": " + copied.error()};
  return std::optional<std::uint64_t>(static_cast<std::uint64_t>(sqlite3_changes64(live)));
}

// Whether the file is a sound database with someone who can log in, checked
// on a connection of its own that is closed before the live one is touched.
// Read-write, because a read-only connection skips the CHECK constraints in
// the integrity check; never created, so a file that vanished meanwhile
// leaves no empty database behind.
Status check_backup_file(const std::filesystem::path& backup) {
  sqlite3* raw = nullptr;
  int rc = sqlite3_open_v2(backup.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
  Connection db(raw);
  if (rc != SQLITE_OK) {
    return Failure{"Cannot open backup SQLite file: " + (raw != nullptr ? engine_message(raw) : sqlite3_errstr(rc))};
  }
  sqlite3_busy_timeout(raw, 5000);
  auto check = first_column_text(raw, "PRAGMA integrity_check;");
  if (!check.ok()) return Failure{"Backup database integrity check failed: " + check.error()};
  const std::string& first = check.value();
  if (first.size() != 2 || (first[0] | 0x20) != 'o' || (first[1] | 0x20) != 'k') {
    return Failure{"Backup database is corrupted (" + first + "). Restore aborted."};
  }
  auto active = first_column_text(raw, "SELECT COUNT(*) FROM users WHERE COALESCE(is_active, 1) = 1");
  if (!active.ok() || std::atoll(active.value().c_str()) <= 0) {
    return Failure{"Backup database contains no active user accounts. Restore aborted to protect store data."};
  }
  return {};
}

// --- from a JSON export ------------------------------------------------------------

// The whole text as JSON, or nothing when it is not JSON or nests too deep.
std::optional<Json> parse_export(std::string_view text) {
  struct TooDeep {};
  Json::parser_callback_t limit_depth = [](int depth, Json::parse_event_t event, Json&) {
    if (depth >= kMaxJsonDepth &&
        (event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start)) {
      throw TooDeep{};
    }
    return true;
  };
  try {
    return Json::parse(text, limit_depth);
  } catch (...) {
    return std::nullopt;
  }
}

bool is_blank_text(const Json& row, const char* key) {
  auto found = row.find(key);
  return found == row.end() || !found->is_string() ||
         platform::trim_unicode_space(found->get_ref<const std::string&>()).empty();
}

// Only the integer 0 switches a user off here; any other value (text, a
// boolean, a fraction) leaves the row counted as someone who can log in.
bool is_switched_off(const Json& value) {
  if (value.is_number_integer()) return value.is_number_unsigned() ? value.get<std::uint64_t>() == 0 : value.get<std::int64_t>() == 0;
  return false;
}

// A user the restored shop can log in with: a name, a PIN hash, and not
// switched off.
bool is_active_user_row(const Json& row) {
  if (!row.is_object() || is_blank_text(row, "name") || is_blank_text(row, "pin_hash")) return false;
  auto active = row.find("is_active");
  return active == row.end() || !is_switched_off(*active);
}

// The INSERT of one exported row: its members that name live columns, in
// ascending byte order of their names, values bound. Rows of one export
// share their members, so the statement is kept while the column list stays.
class RowInserter {
 public:
  RowInserter(sqlite3* db, std::string_view table) : db_(db), table_(quote_identifier(table)) {}

  using Members = std::vector<std::pair<const std::string*, const Json*>>;

  Status insert(const Members& members) {
    std::string columns;
    for (const auto& member : members) columns += (columns.empty() ? "" : ", ") + quote_identifier(*member.first);
    if (statement_ == nullptr || columns != columns_) {
      std::string marks;
      for (std::size_t i = 0; i < members.size(); ++i) marks += i == 0 ? "?" : ", ?";
      auto prepared = prepare_first(db_, "INSERT INTO main." + table_ + " (" + columns + ") VALUES (" + marks + ")");
      if (!prepared.ok()) return Failure{prepared.error()};
      statement_ = std::move(prepared.value());
      columns_ = std::move(columns);
    }
    sqlite3_stmt* raw = statement_.get();
    sqlite3_reset(raw);
    std::vector<SqlValue> values;
    values.reserve(members.size());
    for (const auto& member : members) values.push_back(json_to_sql_value(*member.second));
    if (auto bound = bind_values(db_, raw, values); !bound.ok()) return bound;
    if (sqlite3_step(raw) != SQLITE_DONE) {
      std::string error = engine_message(db_);
      sqlite3_reset(raw);
      return Failure{error};
    }
    return {};
  }

 private:
  sqlite3* db_;
  std::string table_;
  std::string columns_;
  Statement statement_;
};

FilledRows insert_exported_rows(sqlite3* live, const Json& data, std::string_view table,
                                const std::vector<std::string>& columns) {
  auto rows = data.find(std::string(table));
  if (rows == data.end() || !rows->is_array()) return std::optional<std::uint64_t>();
  RowInserter inserter(live, table);
  std::uint64_t inserted = 0;
  RowInserter::Members members;
  for (const Json& row : *rows) {
    if (!row.is_object()) continue;
    members.clear();
    for (auto member = row.begin(); member != row.end(); ++member) {
      if (contains(columns, member.key())) members.emplace_back(&member.key(), &member.value());
    }
    if (members.empty()) continue;
    std::sort(members.begin(), members.end(), [](const auto& a, const auto& b) { return *a.first < *b.first; });
    if (auto done = inserter.insert(members); !done.ok()) {
      return Failure{"Failed inserting row in " + std::string(table) + ": " + done.error()};
    }
    inserted += 1;
  }
  return std::optional<std::uint64_t>(inserted);
}

}  // namespace

std::string quote_identifier(std::string_view name) {
  std::string out = "\"";
  for (char c : name) out += c == '"' ? std::string("\"\"") : std::string(1, c);
  return out + "\"";
}

std::vector<std::string> table_columns(sqlite3* db, std::string_view schema, std::string_view table) {
  std::vector<std::string> out;
  auto statement = prepare_first(db, "PRAGMA " + std::string(schema) + ".table_info(" + quote_identifier(table) + ")");
  if (!statement.ok() || statement.value() == nullptr) return out;
  sqlite3_stmt* raw = statement.value().get();
  while (sqlite3_step(raw) == SQLITE_ROW) {
    if (sqlite3_column_type(raw, 1) != SQLITE_TEXT) break;
    out.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(raw, 1)),
                     static_cast<std::size_t>(sqlite3_column_bytes(raw, 1)));
  }
  return out;
}

Result<RestoreCounts> restore_from_sqlite_file(sqlite3* live, const std::filesystem::path& backup,
                                               const PreservedSettings& preserved) {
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
  if (auto checked = check_backup_file(file); !checked.ok()) return Failure{checked.error()};

  auto attach = prepare_first(live, "ATTACH DATABASE ?1 AS restore_src");
  if (!attach.ok()) return Failure{"Failed attaching backup DB: " + attach.error()};
  if (auto bound = bind_values(live, attach.value().get(), {file.string()}); !bound.ok()) {
    return Failure{"Failed attaching backup DB: " + bound.error()};
  }
  if (sqlite3_step(attach.value().get()) != SQLITE_DONE) return Failure{"Failed attaching backup DB: " + engine_message(live)};
  attach.value().reset();

  auto outcome = copy_in_transaction(
      live, preserved,
      [live](std::string_view table, const std::vector<std::string>& columns) {
        return copy_table_from_backup(live, table, columns);
      },
      [live] { copy_sequences(live); });
  sqlite3_exec(live, "DETACH DATABASE restore_src; PRAGMA foreign_keys = ON; PRAGMA wal_checkpoint(TRUNCATE);",
               nullptr, nullptr, nullptr);
  return outcome;
}

Result<RestoreCounts> restore_from_json_backup(sqlite3* live, std::string_view text,
                                               const PreservedSettings& preserved) {
  const std::optional<Json> parsed = parse_export(text);
  if (!parsed) return Failure{"Invalid backup file. Could not parse JSON structure."};
  auto data = parsed->is_object() ? parsed->find("data") : parsed->end();
  if (data == parsed->end() || !data->is_object()) {
    return Failure{"Invalid Tarvenix backup file: missing 'data' section."};
  }
  if (data->empty()) return Failure{"Backup file contains no data."};
  auto users = data->find("users");
  if (users == data->end() || !users->is_array()) {
    return Failure{"Invalid Tarvenix backup file: missing user account records."};
  }
  if (std::none_of(users->begin(), users->end(), is_active_user_row)) {
    return Failure{"Backup contains no active user accounts with PIN credentials. Restore aborted."};
  }

  const Json& tables = *data;
  auto outcome = copy_in_transaction(
      live, preserved,
      [live, &tables](std::string_view table, const std::vector<std::string>& columns) {
        return insert_exported_rows(live, tables, table, columns);
      },
      {});
  sqlite3_exec(live, "PRAGMA foreign_keys = ON; PRAGMA wal_checkpoint(TRUNCATE);", nullptr, nullptr, nullptr);
  return outcome;
}

}  // namespace tarvenix::backup
