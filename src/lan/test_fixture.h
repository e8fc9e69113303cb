#pragma once
// Shared by the local-network tests: a private data folder with a database
// holding the page's users and settings tables and a few business tables.
#include <string>

#include "db/test_support.h"

namespace tarvenix::lan::testing {

using tarvenix::testing::TempDataHome;
using tarvenix::testing::TestConnection;

// users and settings as the page creates them; products, customers,
// invoices and invoice_items with the columns the tests use.
inline constexpr const char* kLanSchema = R"sql(
CREATE TABLE users (id INTEGER PRIMARY KEY AUTOINCREMENT, email TEXT, name TEXT NOT NULL, business_name TEXT,
  phone TEXT, pin_hash TEXT NOT NULL, role TEXT NOT NULL DEFAULT 'Owner', profile_pic TEXT,
  is_active INTEGER DEFAULT 1, created_at TEXT);
CREATE TABLE settings (key TEXT PRIMARY KEY, value TEXT NOT NULL);
CREATE TABLE schema_version (version INTEGER PRIMARY KEY, applied_at TEXT NOT NULL, app_version TEXT);
CREATE TABLE customers (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL, email TEXT, phone TEXT,
  balance REAL DEFAULT 0.0);
CREATE TABLE products (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL, barcode TEXT,
  purchase_price REAL NOT NULL DEFAULT 0, selling_price REAL NOT NULL DEFAULT 0, stock INTEGER DEFAULT 0,
  notes TEXT);
CREATE TABLE invoices (id INTEGER PRIMARY KEY AUTOINCREMENT, invoice_number TEXT NOT NULL, customer_id INTEGER,
  type TEXT NOT NULL, subtotal REAL NOT NULL, tax_total REAL NOT NULL, total REAL NOT NULL,
  status TEXT DEFAULT 'Unpaid', created_by TEXT, created_at TEXT);
CREATE UNIQUE INDEX idx_invoice_number ON invoices(invoice_number);
CREATE TABLE invoice_items (id INTEGER PRIMARY KEY AUTOINCREMENT, invoice_id INTEGER NOT NULL, product_id INTEGER,
  name TEXT NOT NULL, quantity INTEGER NOT NULL, price REAL NOT NULL, total REAL NOT NULL);
INSERT INTO schema_version VALUES (1, '2026-01-01 00:00:00', '1.0.1');
INSERT INTO settings VALUES ('businessType', 'general'), ('enforceStockOnPOS', 'true');
INSERT INTO customers (name, email, phone) VALUES ('Ravi', 'ravi@example.in', '9800000001');
INSERT INTO products (name, barcode, selling_price, stock) VALUES ('Tea 250g', '8901234567890', 120, 10),
  ('Soap', '8901234500001', 40, 5);
)sql";

// A data folder with the fixture database; `db` is the test's own connection.
struct LanDataHome {
  TempDataHome home;
  TestConnection db{home.db_file()};
  // In write-ahead mode, as the page leaves the file.
  LanDataHome() { db.exec(std::string("PRAGMA journal_mode = WAL;") + kLanSchema); }
};

}  // namespace tarvenix::lan::testing
