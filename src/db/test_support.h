/*
 * Gives a run its own on-disk SQLite database, away from the user's data. TempDataHome points the
 * process environment at a new folder and names the database file in it; TestConnection creates
 * the missing folders, opens that file and runs SQL on it, throwing on errors. Construct the
 * TempDataHome before anything looks up the data folder, and declare it ahead of the connections,
 * so that they close before its destructor deletes the files. Both schema strings create tables of
 * the same names without IF NOT EXISTS, so a database takes one or the other.
 */
#pragma once
// Shared by the database tests and the benchmark: a private data folder for
// the run, and a small stand-in for the page's schema.
#include <sqlite3.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "db/db_path.h"

namespace tarvenix::testing {

// The tables the engine's tests and benchmark write to; the real schema is the
// page's, and matches these in the columns used here.
inline constexpr const char* kFixtureSchema = R"sql(
CREATE TABLE users (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL, pin_hash TEXT NOT NULL,
  role TEXT NOT NULL DEFAULT 'Owner');
CREATE TABLE products (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL,
  purchase_price REAL NOT NULL DEFAULT 0, selling_price REAL NOT NULL DEFAULT 0,
  stock INTEGER DEFAULT 0, is_service INTEGER DEFAULT 0);
CREATE TABLE invoices (id INTEGER PRIMARY KEY AUTOINCREMENT, invoice_number TEXT NOT NULL,
  customer_id INTEGER, type TEXT NOT NULL, subtotal REAL NOT NULL, tax_total REAL NOT NULL,
  discount REAL DEFAULT 0.0, round_off REAL DEFAULT 0.0, total REAL NOT NULL, paid_amount REAL DEFAULT 0.0,
  status TEXT DEFAULT 'Unpaid', created_by TEXT, created_at TEXT, customer_name TEXT,
  payment_method TEXT);
CREATE UNIQUE INDEX idx_invoice_number ON invoices(invoice_number);
CREATE TABLE invoice_items (id INTEGER PRIMARY KEY AUTOINCREMENT, invoice_id INTEGER NOT NULL,
  product_id INTEGER, name TEXT NOT NULL, quantity INTEGER NOT NULL, price REAL NOT NULL,
  tax_rate REAL DEFAULT 0.0, tax_amount REAL DEFAULT 0.0, total REAL NOT NULL);
CREATE TABLE stock_movements (id INTEGER PRIMARY KEY AUTOINCREMENT, product_id INTEGER NOT NULL,
  movement_type TEXT NOT NULL, quantity REAL NOT NULL, previous_stock REAL NOT NULL, new_stock REAL NOT NULL,
  reference_type TEXT, reference_id TEXT, reason TEXT, created_by TEXT, created_at TEXT NOT NULL);
CREATE TABLE activity_logs (id INTEGER PRIMARY KEY AUTOINCREMENT, action TEXT NOT NULL, details TEXT,
  created_at TEXT);
)sql";

// The page's fourteen tables at their full width, for the benchmarks: every
// connection opened parses the whole schema once, so its size is part of the
// cost, and a backup reads every row.
inline constexpr const char* kPageSizedSchema = R"sql(
CREATE TABLE users (id INTEGER PRIMARY KEY AUTOINCREMENT, email TEXT, name TEXT NOT NULL, business_name TEXT,
  phone TEXT, pin_hash TEXT NOT NULL, role TEXT NOT NULL DEFAULT 'Owner', profile_pic TEXT,
  is_active INTEGER DEFAULT 1, created_at TEXT);
CREATE TABLE settings ([key] TEXT PRIMARY KEY, value TEXT NOT NULL);
CREATE TABLE customers (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL, email TEXT, phone TEXT,
  gstin TEXT, pan TEXT, address TEXT, shipping_address TEXT, state TEXT, credit_limit REAL DEFAULT 0.0,
  balance REAL DEFAULT 0.0, notes TEXT, created_at TEXT);
CREATE TABLE vendors (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL, email TEXT, phone TEXT,
  gstin TEXT, state TEXT, address TEXT, balance REAL DEFAULT 0.0, created_at TEXT);
CREATE TABLE products (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL, sku TEXT, barcode TEXT,
  hsn TEXT, category TEXT, brand TEXT, unit TEXT DEFAULT 'PCS', purchase_price REAL NOT NULL,
  selling_price REAL NOT NULL, mrp REAL, stock INTEGER DEFAULT 0, low_stock_alert INTEGER DEFAULT 10,
  gst_rate REAL DEFAULT 0.0, gross_weight REAL DEFAULT 0.0, net_weight REAL DEFAULT 0.0,
  stone_weight REAL DEFAULT 0.0, purity TEXT, huid TEXT, making_charge REAL DEFAULT 0.0,
  item_type TEXT DEFAULT 'standard', is_service INTEGER DEFAULT 0, reorder_level REAL DEFAULT 10,
  default_vendor_id INTEGER, created_at TEXT);
CREATE TABLE invoices (id INTEGER PRIMARY KEY AUTOINCREMENT, invoice_number TEXT NOT NULL, customer_id INTEGER,
  type TEXT NOT NULL, subtotal REAL NOT NULL, tax_total REAL NOT NULL, discount REAL DEFAULT 0.0,
  round_off REAL DEFAULT 0.0, total REAL NOT NULL, paid_amount REAL DEFAULT 0.0, status TEXT DEFAULT 'Unpaid',
  notes TEXT, created_by TEXT, created_at TEXT, customer_name TEXT, customer_phone TEXT, customer_gstin TEXT,
  customer_state TEXT, customer_address TEXT, place_of_supply TEXT, is_interstate INTEGER DEFAULT 0,
  payment_method TEXT);
CREATE TABLE invoice_items (id INTEGER PRIMARY KEY AUTOINCREMENT, invoice_id INTEGER NOT NULL,
  product_id INTEGER, name TEXT NOT NULL, quantity INTEGER NOT NULL, price REAL NOT NULL,
  cost_price REAL DEFAULT 0.0, mrp REAL DEFAULT 0.0, hsn TEXT, discount REAL DEFAULT 0.0,
  discount_type TEXT DEFAULT '₹', unit TEXT DEFAULT 'PCS', tax_rate REAL DEFAULT 0.0,
  tax_amount REAL DEFAULT 0.0, total REAL NOT NULL);
CREATE TABLE expenses (id INTEGER PRIMARY KEY AUTOINCREMENT, category TEXT NOT NULL, description TEXT,
  amount REAL NOT NULL, payment_mode TEXT DEFAULT 'Cash', reference TEXT, expense_date TEXT, created_at TEXT);
CREATE TABLE activity_logs (id INTEGER PRIMARY KEY AUTOINCREMENT, action TEXT NOT NULL, details TEXT,
  created_at TEXT);
CREATE TABLE udhar_ledger (id INTEGER PRIMARY KEY AUTOINCREMENT, customer_id INTEGER NOT NULL,
  type TEXT NOT NULL, amount REAL NOT NULL, notes TEXT, date TEXT NOT NULL, created_by TEXT, created_at TEXT,
  settled_bills TEXT);
CREATE TABLE stock_movements (id INTEGER PRIMARY KEY AUTOINCREMENT, product_id INTEGER NOT NULL,
  movement_type TEXT NOT NULL, quantity REAL NOT NULL, previous_stock REAL NOT NULL, new_stock REAL NOT NULL,
  unit_cost REAL DEFAULT 0.0, reference_type TEXT, reference_id TEXT, batch_no TEXT, expiry_date TEXT,
  reason TEXT, created_by TEXT, created_at TEXT NOT NULL);
CREATE TABLE stock_adjustments (id INTEGER PRIMARY KEY AUTOINCREMENT, product_id INTEGER NOT NULL,
  adjusted_quantity REAL NOT NULL, adjustment_type TEXT NOT NULL, reason TEXT NOT NULL, notes TEXT,
  created_by TEXT, created_at TEXT NOT NULL);
CREATE TABLE purchases (id INTEGER PRIMARY KEY AUTOINCREMENT, purchase_number TEXT NOT NULL, vendor_id INTEGER,
  vendor_invoice_no TEXT, subtotal REAL NOT NULL, tax_total REAL NOT NULL, discount REAL DEFAULT 0.0,
  total REAL NOT NULL, paid_amount REAL DEFAULT 0.0, payment_status TEXT DEFAULT 'Unpaid', notes TEXT,
  created_by TEXT, created_at TEXT NOT NULL);
CREATE TABLE purchase_items (id INTEGER PRIMARY KEY AUTOINCREMENT, purchase_id INTEGER NOT NULL,
  product_id INTEGER NOT NULL, name TEXT NOT NULL, quantity REAL NOT NULL, purchase_price REAL NOT NULL,
  tax_rate REAL DEFAULT 0.0, tax_amount REAL DEFAULT 0.0, total REAL NOT NULL, batch_no TEXT, expiry_date TEXT);
CREATE UNIQUE INDEX idx_invoice_number ON invoices(invoice_number);
CREATE TABLE schema_version (version INTEGER PRIMARY KEY, applied_at TEXT NOT NULL, app_version TEXT);
)sql";

// A fresh folder for the run, named by XDG_DATA_HOME and HOME while it lives,
// so that the application-data folder lies inside it. Removed at the end.
class TempDataHome {
 public:
  // If mkdtemp fails, the constructor throws before it has touched the environment.
  TempDataHome() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tarvenix-db-XXXXXX").string();
    // mkdtemp writes the chosen name over the six X's in place, so it needs a writable buffer. The
    // length stays the same, which leaves `pattern` a valid string holding the real path
    // afterwards.
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    root_ = pattern;
    // The last argument, 1, replaces values inherited from the user's session. setenv copies the
    // string, so later use of root_ cannot disturb it. The environment belongs to the whole
    // process: do this before starting threads that may read it, and keep to one TempDataHome at a
    // time, as a second would redirect the first one's users.
    setenv("XDG_DATA_HOME", root_.c_str(), 1);
    setenv("HOME", root_.c_str(), 1);
  }
  ~TempDataHome() {
    std::error_code ignored;
    // The overload with an error code does not throw for file system errors; an exception leaving
    // a destructor would end the program. A file that cannot be removed is left behind without a
    // report.
    std::filesystem::remove_all(root_, ignored);
  }
  // A copy would own the same folder, and whichever object was destroyed first would delete it
  // under the other.
  TempDataHome(const TempDataHome&) = delete;
  TempDataHome& operator=(const TempDataHome&) = delete;

  const std::filesystem::path& root() const { return root_; }
  // Only computes the path; the folder exists once a TestConnection to db_file(), or the code
  // under test, has created it.
  std::filesystem::path app_dir() const { return root_ / std::string(kAppIdentifier); }
  // The file name is spelled out here, so it has to stay the same as the one the program opens, or
  // a test would inspect a different database from the one its commands write to.
  std::filesystem::path db_file() const { return app_dir() / "tarvenix.db"; }

 private:
  std::filesystem::path root_;
};

// A plain connection of the test's own, standing in for the page's.
class TestConnection {
 public:
  explicit TestConnection(const std::filesystem::path& file) {
    // sqlite3_open creates a missing file but not missing folders. Folders that are already there
    // are no error, so several connections can be opened to the same file.
    std::filesystem::create_directories(file.parent_path());
    // SQLite normally sets the handle even when opening fails, which is what lets the message be
    // read from it.
    if (sqlite3_open(file.c_str(), &db_) != SQLITE_OK) throw std::runtime_error(sqlite3_errmsg(db_));
    // Waits up to 5000 ms for a lock held by another connection, such as that of a command under
    // test, before giving up with SQLITE_BUSY.
    sqlite3_busy_timeout(db_, 5000);
  }
  // The _v2 form also accepts a connection that still has unfinalized statements: SQLite then
  // frees it when the last of them is finalized.
  ~TestConnection() { sqlite3_close_v2(db_); }
  // A copy would close the same handle a second time.
  TestConnection(const TestConnection&) = delete;
  TestConnection& operator=(const TestConnection&) = delete;

  // Lends the handle; this object still closes it, so callers must neither close it nor keep it
  // longer than the object lives.
  sqlite3* get() const { return db_; }

  // Runs `sql` (any number of statements); throws with the engine's message.
  void exec(const std::string& sql) const {
    char* error = nullptr;
    // Stops at the first statement that fails. Those before it keep their effect unless `sql` or
    // an earlier call opened a transaction, which then stays open for the caller to end.
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
      // SQLite allocates the message, so it is copied before sqlite3_free releases it. The pointer
      // can still be null, for instance when memory ran out.
      std::string message = error != nullptr ? error : "error";
      sqlite3_free(error);
      throw std::runtime_error(message + " in: " + sql);
    }
  }

  // The first column of the first row of `sql` as an integer.
  std::int64_t integer(const std::string& sql) const { return std::stoll(text(sql)); }

  // The first column of the first row of `sql` as text ("" for NULL or no row).
  std::string text(const std::string& sql) const {
    sqlite3_stmt* statement = nullptr;
    // The length -1 reads up to the terminating NUL. Only the first statement is compiled; the
    // null last argument means that the rest of the text is ignored.
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
      throw std::runtime_error(std::string(sqlite3_errmsg(db_)) + " in: " + sql);
    }
    // Stays empty unless the step yields a row whose first column is not NULL. integer() passes
    // the result to std::stoll, which throws std::invalid_argument for empty text, so a missing
    // row cannot pass for 0 there.
    std::string out;
    if (sqlite3_step(statement) == SQLITE_ROW && sqlite3_column_text(statement, 0) != nullptr) {
      // The characters belong to the statement and are gone once it is finalized, hence the copy
      // first.
      out = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
    }
    sqlite3_finalize(statement);
    return out;
  }

 private:
  sqlite3* db_ = nullptr;
};

}  // namespace tarvenix::testing
