// The SQL guard's text rules, and the authorizer behind them.
#include "lan/sql_guard.h"

#include <gtest/gtest.h>

#include "lan/lan_authorizer.h"
#include "lan/test_fixture.h"

namespace tarvenix::lan {
namespace {

using testing::LanDataHome;
using testing::TestConnection;

// The refusal texts below tie these two modes to their routes: RO is /api/query and W is
// /api/execute. The mode is part of what a case tests, since an Owner's SELECT 1 passes under RO
// and is refused under W.
constexpr auto RO = SqlMode::ReadOnly;
constexpr auto W = SqlMode::Write;
// An empty optional stands for a request without a session. It is a different input from a role
// whose text is empty, so cases for the login screen must use this constant and not "".
const std::optional<std::string> kNoSession;

// One row of the text-rule tables: a statement, the route and role it arrives with, and the full
// answer expected. There is no field for bound values, so rules that depend on them have their own
// table in SettingsWithoutASessionByTheirKeysOnly.
struct GuardCase {
  const char* sql;
  SqlMode mode;
  std::optional<std::string> role;
  const char* refusal;  // "" when allowed
};

// Runs the guard on each row and compares the whole refusal text, so a statement refused by the
// wrong rule fails just as one wrongly let through does. That is what lets the tables pin down the
// order of the rules as well as their outcome.
void expect_cases(const std::vector<GuardCase>& cases) {
  for (const auto& c : cases) {
    // The values argument is left at its default, so a "?" in these rows has nothing bound to it.
    // With a session, or in a write, that makes no difference to the answer.
    SqlRefusal got = check_lan_sql(c.sql, c.mode, c.role);
    // An allowed statement gives an empty optional, which value_or turns into "" to match the
    // table. EXPECT keeps the loop going after a mismatch, and the streamed statement and role
    // tell which row failed.
    EXPECT_EQ(got.value_or(""), c.refusal) << c.sql << " as " << c.role.value_or("(no session)");
  }
}

// These constants repeat the guard's texts word for word, and counters show those texts. Rewording
// one in the guard therefore needs the same change here; the role and table texts, which vary by
// case, are written out in the rows instead.
constexpr const char* kStacked = "Stacked SQL statements are forbidden over LAN";
constexpr const char* kEmpty = "Empty SQL statement is not allowed";
// Expected without a session when a statement on the users table asks for more than the login
// screen's list, such as email, phone or a star. A read that reaches other tables gets kBusiness
// instead.
constexpr const char* kProfiles = "Authenticated user session required to read full user profiles";
constexpr const char* kBusiness = "Authenticated user session (X-Tarvenix-Session) required for business queries";
constexpr const char* kPinHash = "Access to PIN hashes over LAN is forbidden";
constexpr const char* kNoWrites = "User authentication (X-Tarvenix-Session) is required before executing writes over LAN";
// An Accountant gets this text for plain writes to ordinary tables too, where other roles are
// judged by table and by whether the statement deletes.
constexpr const char* kAccountant = "Accountant accounts are read-only and cannot modify host records";
constexpr const char* kReadOnly = "Only read-only SELECT queries are allowed on /api/query";

// The rows fix how a statement is cleaned before it is judged. A run of semicolons at the very end
// is dropped, so "SELECT 1;;;" passes, but in "SELECT 1; ;" a space parts them and the inner one
// remains, which counts as stacking. Text made of comments, blanks or semicolons alone is empty,
// while "(), +" has characters but no word in it and gets its own refusal.
TEST(SqlGuard, Preparation) {
  expect_cases({
      // trailing semicolons are dropped, any other one stacks a statement
      {"SELECT 1;", RO, "Owner", ""},
      {"SELECT 1;;;", RO, "Owner", ""},
      {"SELECT 1; SELECT 2", RO, "Owner", kStacked},
      {"SELECT 1; ;", RO, "Owner", kStacked},
      // a semicolon inside a quoted text or a comment does not count
      {"SELECT ';' FROM products", RO, "Owner", ""},
      {"SELECT name FROM products -- ; DROP", RO, "Owner", ""},
      {"SELECT name /* ; */ FROM products", RO, "Owner", ""},
      // nothing left
      {"-- only a comment", RO, "Owner", kEmpty},
      {"/* only a comment */", W, "Owner", kEmpty},
      {";", RO, "Owner", kEmpty},
      {"   ", RO, "Owner", kEmpty},
      {"(), +", RO, "Owner", "Invalid SQL statement"},
  });
}

TEST(SqlGuard, Shape) {
  expect_cases({
      {"select name from products", RO, "Staff", ""},
      // restricted words are whole words outside quoted texts
      {"SELECT drop_flag FROM products", RO, "Staff", ""},
      {"SELECT 'DROP TABLE x' FROM products", RO, "Staff", ""},
      {"SELECT create FROM products", RO, "Staff", "SQL operation 'CREATE' is restricted over LAN"},
      {"PRAGMA table_info(users)", RO, "Owner", "SQL operation 'PRAGMA' is restricted over LAN"},
      {"UPDATE products SET stock = 1; VACUUM", W, "Owner", kStacked},
      {"ATTACH DATABASE 'x.db' AS x", W, "Owner", "SQL operation 'ATTACH' is restricted over LAN"},
      // upper case by full case mapping: a dotless i and a long s make ASCII words
      {"SELECT re\u0131ndex FROM products", RO, "Staff", "SQL operation 'REINDEX' is restricted over LAN"},
      {"\u017Felect name FROM products", RO, "Staff", ""},
      // the read route takes reads only
      {"UPDATE products SET stock = 1", RO, "Owner", kReadOnly},
      {"WITH x AS (SELECT 1) DELETE FROM products", RO, "Owner", "Write keyword 'DELETE' is not allowed on /api/query"},
      {"SELECT REPLACE(name, 'a', 'b') FROM products", RO, "Owner",
       "Write keyword 'REPLACE' is not allowed on /api/query"},
      // the write route takes writes only
      {"SELECT 1", W, "Owner", "Only data modification statements are permitted on /api/execute"},
      {"WITH x AS (SELECT 1) INSERT INTO products (name) SELECT 1 FROM x", W, "Owner",
       "Only data modification statements are permitted on /api/execute"},
  });
}

// The PIN hash rule must look at the raw text, because rows with the name inside a comment or a
// quoted text are refused as well, and masking would have removed both. The rules without a
// session likewise have to see quoted names: "email" in double quotes counts as the column,
// although mask_sql_literals would blank it. COUNT(*) on users is refused there too, since the
// star is not told apart from a full profile read.
TEST(SqlGuard, Reads) {
  expect_cases({
      // the hash is refused wherever its name stands
      {"SELECT pin_hash FROM users", RO, "Owner", kPinHash},
      {"SELECT name FROM users -- pin_hash", RO, "Owner", kPinHash},
      {"SELECT 'PIN_HASH' FROM products", RO, "Owner", kPinHash},
      // with a session every other read passes
      {"SELECT * FROM products", RO, "Accountant", ""},
      {"SELECT * FROM users", RO, "Cashier", ""},
      // without one: the login screen's account list and settings
      {"SELECT id, name, role, is_active FROM users", RO, kNoSession, ""},
      {"SELECT value FROM settings WHERE [key] = 'businessName'", RO, kNoSession, ""},
      {"SELECT value FROM settings WHERE [key] IN ('pinLockoutUntil', 'failedPinAttempts')", RO, kNoSession, ""},
      {"SELECT COUNT(*) as cnt FROM users", RO, kNoSession, kProfiles},
      {"SELECT id, email FROM users", RO, kNoSession, kProfiles},
      {"SELECT id, phone FROM users", RO, kNoSession, kProfiles},
      {"SELECT * FROM products", RO, kNoSession, kBusiness},
      {"SELECT value FROM settings WHERE [key] = 'gstin'", RO, kNoSession, kBusiness},
      // a name counts however it is quoted
      {"SELECT id, \"email\" FROM users", RO, kNoSession, kProfiles},
      {"SELECT id, name FROM \"users\"", RO, kNoSession, ""},
      {"SELECT id, [phone] FROM main.users", RO, kNoSession, kProfiles},
  });
}

// REPLACE resolves a conflict by deleting the rows in the way, without the
// authorizer hearing of a delete: for a role that may not delete it is one.
TEST(SqlGuard, ConflictReplaceIsADelete) {
  // Shared by most of the refused rows. The role in the text is the session's role without its
  // outer blanks, as the " Sales Clerk " row shows by expecting 'Sales Clerk'.
  constexpr const char* kCashierDeletes = "Role 'Cashier' cannot perform DELETE operations over LAN";
  // The rule has to tell REPLACE as a conflict resolution from REPLACE as a text function. "OR
  // REPLACE main.invoices" resolves a conflict, whereas in "OR REPLACE(sku, '-', '')" the
  // parenthesis makes it a function call after a logical OR. Comments and line feeds between the
  // words must not hide the pair, and the same words inside a quoted value must not trigger it.
  expect_cases({
      {"UPDATE OR REPLACE invoices SET id=(SELECT id FROM invoices WHERE invoice_number='INV-1') "
       "WHERE invoice_number='INV-2'",
       W, "Cashier", kCashierDeletes},
      {"REPLACE INTO products (id, name) VALUES (1, 'x')", W, "Cashier", kCashierDeletes},
      {"INSERT OR REPLACE INTO customers (id, name) VALUES (1, 'x')", W, "Cashier", kCashierDeletes},
      {"insert/* or ignore */or\n  Replace INTO customers (id, name) VALUES (1, 'x')", W, "Cashier", kCashierDeletes},
      {"UPDATE -- x\nOR REPLACE main.invoices SET id = 1", W, " Sales Clerk ",
       "Role 'Sales Clerk' cannot perform DELETE operations over LAN"},
      {"REPLACE INTO stock_movements (id) VALUES (1)", W, "Staff", "Role 'Staff' cannot perform DELETE operations over LAN"},
      // a protected table still answers with its own text first
      {"INSERT OR REPLACE INTO settings ([key], value) VALUES (?, ?)", W, "Cashier",
       "Role 'Cashier' is not authorized to modify table 'SETTINGS'"},
      // resolutions that delete nothing, the text function, and roles that may delete
      {"INSERT OR IGNORE INTO customers (id, name) VALUES (1, 'x')", W, "Cashier", ""},
      {"UPDATE OR ABORT products SET stock = 1", W, "Cashier", ""},
      {"INSERT INTO products (id, name) VALUES (1, 'x') ON CONFLICT(id) DO UPDATE SET name = excluded.name", W, "Cashier",
       ""},
      {"UPDATE products SET name = REPLACE(name, 'a', 'b') WHERE id = 1 OR REPLACE(sku, '-', '') = '1'", W, "Cashier", ""},
      {"INSERT INTO activity_logs (action, details) VALUES ('x', 'OR REPLACE')", W, "Cashier", ""},
      {"UPDATE OR REPLACE invoices SET id = 1", W, "Owner", ""},
      {"REPLACE INTO products (id, name) VALUES (1, 'x')", W, "admin", ""},
  });
}

// Without a session only the login screen's own settings may be read: the
// statement must name their keys, and nothing else may widen what it gives.
TEST(SqlGuard, SettingsWithoutASessionByTheirKeysOnly) {
  // Unlike GuardCase this row carries the bound values, because a "?" key can be judged only by
  // the text bound to it. Role and mode are missing since every row runs on the read route without
  // a session.
  struct Case {
    const char* sql;
    Json values;
    bool allowed;
  };
  // An empty array means that nothing is bound, so the row with "= ?" and these values must be
  // refused: its key is unknown.
  const Json none = Json::array();
  // Placeholders take the values in order and literals take none: in IN (?, 'businessType', ?) the
  // first "?" is failedPinAttempts and the second is enforceStockOnPOS. One key outside the open
  // set refuses the whole list, as with 'businessName', 'gstin'. Keys are compared exactly, so a
  // different case or a trailing blank fails. A double-quoted key fails as well, because SQL reads
  // double quotes as a name first and the condition could then compare a column.
  for (const Case& c : std::vector<Case>{
           // the login screen's reads
           {"SELECT * FROM settings WHERE [key] = 'businessName'", none, true},
           {"SELECT value FROM settings WHERE [key] = 'pinLockoutUntil'", none, true},
           {"SELECT [key] as key, value FROM settings WHERE [key] IN ('pinLockoutUntil', 'failedPinAttempts');", none, true},
           {"select VALUE from \"settings\" where `key` in ('businessType','enforceStockOnPOS')", none, true},
           {"SELECT value FROM settings WHERE [key] = ?", Json{"businessName"}, true},
           {"SELECT value FROM settings WHERE [key] IN (?, 'businessType', ?)", Json{"failedPinAttempts", "enforceStockOnPOS"},
            true},
           // the key anywhere else, or another key
           {"SELECT [key], value FROM settings WHERE 1 -- businessname", none, false},
           {"SELECT value FROM settings WHERE [key] = 'businessName' -- x", none, false},
           {"SELECT value FROM settings /* */ WHERE [key] = 'businessName'", none, false},
           {"SELECT value FROM settings WHERE [key] = 'businessName' OR 1", none, false},
           {"SELECT value FROM settings WHERE [key] = 'gstin'", none, false},
           {"SELECT value FROM settings WHERE [key] = 'BUSINESSNAME'", none, false},
           {"SELECT value FROM settings WHERE [key] = 'businessName '", none, false},
           {"SELECT value FROM settings WHERE [key] = \"businessName\"", none, false},
           {"SELECT value FROM settings WHERE [key] IN ('businessName', 'gstin')", none, false},
           {"SELECT value FROM settings WHERE [key] = ?", Json{"gstin"}, false},
           {"SELECT value FROM settings WHERE [key] IN (?, ?)", Json{"businessName", "gstin"}, false},
           {"SELECT value FROM settings WHERE [key] = ?", Json{42}, false},
           {"SELECT value FROM settings WHERE [key] = ?", none, false},
           {"SELECT value FROM settings WHERE [key] = ?1", Json{"businessName"}, false},
           {"SELECT value FROM settings WHERE [key] = :k", Json{"businessName"}, false},
           {"SELECT value FROM settings WHERE [key] == 'businessName'", none, false},
           {"SELECT value FROM settings WHERE [key] LIKE 'business%'", none, false},
           {"SELECT value FROM settings WHERE value = 'businessName'", none, false},
           {"SELECT value FROM settings s WHERE [key] = 'businessName'", none, false},
           {"SELECT value FROM settings WHERE [key] = 'businessName' UNION SELECT value FROM settings", none, false},
           {"SELECT group_concat(value) FROM settings WHERE [key] = 'businessName'", none, false},
           {"SELECT value, (SELECT group_concat(value) FROM settings) FROM settings WHERE [key] = 'businessName'", none,
            false},
           {"SELECT value FROM settings WHERE [key] = 'business''Name'", none, false},
           {"SELECT value FROM settings WHERE [key] = 'businessName", none, false},
           // the account list opens no door to the settings
           {"SELECT id, name, (SELECT group_concat(value) FROM settings) AS s FROM users", none, false},
       }) {
    // A refused row must give kBusiness even when it reads from users, as the last one does: the
    // subquery on settings takes it out of the account list, so the profile text would be the
    // wrong answer.
    SqlRefusal refusal = check_lan_sql(c.sql, RO, kNoSession, c.values);
    EXPECT_EQ(refusal.value_or(""), c.allowed ? "" : kBusiness) << c.sql << " with " << dump_compact(c.values);
    // The recognizer is also asked directly, so that it and the guard cannot drift apart. It is
    // public because its answer is needed apart from the refusal, and the fuzz target relies on it
    // in the same way.
    EXPECT_EQ(reads_only_open_settings(c.sql, c.values), c.allowed) << c.sql;
  }
}

// No table of the schema may resolve a conflict by REPLACE of its own accord:
// a plain INSERT by a Cashier would then delete.
TEST(SqlGuard, SchemaStatementsThatReplaceOnConflict) {
  // Both ways a schema can delete behind a plain INSERT are here: a constraint clause on a column,
  // a key or a whole table, and a trigger body that replaces. Comments, line feeds and letter case
  // between the words must not hide either of them.
  for (const char* sql : {"CREATE TABLE t (a TEXT UNIQUE ON CONFLICT REPLACE)",
                          "create table t (a, b, unique (a, b) on\n conflict replace)",
                          "CREATE TABLE t (id INTEGER PRIMARY KEY ON /* x */ CONFLICT Replace)",
                          "CREATE TRIGGER x AFTER INSERT ON t BEGIN INSERT OR REPLACE INTO u VALUES (1); END",
                          "CREATE TRIGGER x AFTER INSERT ON t BEGIN REPLACE INTO u VALUES (1); END",
                          "CREATE TRIGGER x AFTER INSERT ON t BEGIN UPDATE OR REPLACE u SET a = 1; END"}) {
    EXPECT_TRUE(schema_replaces_on_conflict(sql)) << sql;
  }
  // These look similar and delete nothing. ABORT and DO NOTHING are other resolutions, replace( is
  // the text function, and the words in the DEFAULT text and in the trailing comment are not part
  // of the statement's grammar.
  for (const char* sql : {"CREATE TABLE t (a TEXT UNIQUE, b TEXT NOT NULL ON CONFLICT ABORT)",
                          "CREATE TABLE t (a TEXT DEFAULT 'ON CONFLICT REPLACE') -- on conflict replace",
                          "CREATE TRIGGER x AFTER INSERT ON t BEGIN UPDATE u SET a = replace(a, 'x', 'y'); END",
                          "CREATE TRIGGER x AFTER INSERT ON t BEGIN INSERT INTO u VALUES (1) ON CONFLICT DO NOTHING; END"}) {
    EXPECT_FALSE(schema_replaces_on_conflict(sql)) << sql;
  }
}

// The reports screen's reads, as its data module sends them: an Accountant on a
// secondary counter must be able to open every report.
TEST(SqlGuard, ReportReadsPassForAnAccountant) {
  // These statements are kept in full because the guard works on words, so a column name or
  // function can trip a rule that the statement's meaning would not. created_at passes because it
  // is a single token and not CREATE. When a report's query changes, its new text belongs here, or
  // an Accountant could be refused with no test noticing.
  const char* statements[] = {
      "SELECT i.id, i.invoice_number, i.type, i.subtotal, i.discount, i.total, i.paid_amount, i.status, i.notes, i.created_at, i.created_by, i.place_of_supply, i.is_interstate, c.id AS customer_id, COALESCE(NULLIF(i.customer_name, ''), c.name) AS customer_name, COALESCE(NULLIF(i.customer_phone, ''), c.phone) AS customer_phone, COALESCE(NULLIF(i.customer_gstin, ''), c.gstin) AS customer_gstin FROM invoices i LEFT JOIN customers c ON i.customer_id = c.id WHERE i.status != 'Cancelled' AND i.type IN ('GST', 'NON_GST') ORDER BY i.created_at DESC",
      "SELECT i.id, i.invoice_number, i.total, i.subtotal, i.discount, i.round_off, i.tax_total, i.status, i.notes, i.created_at, i.created_by, i.place_of_supply, i.is_interstate, COALESCE(NULLIF(i.customer_name, ''), c.name) AS customer_name, COALESCE(NULLIF(i.customer_phone, ''), c.phone) AS customer_phone, COALESCE(NULLIF(i.customer_gstin, ''), c.gstin) AS customer_gstin, c.address AS customer_address, COALESCE(NULLIF(i.customer_state, ''), c.state) AS customer_state FROM invoices i LEFT JOIN customers c ON i.customer_id = c.id WHERE i.type = 'GST' AND i.status != 'Cancelled' ORDER BY i.created_at DESC",
      "SELECT id, invoice_number, created_at FROM invoices WHERE type = 'GST' AND status = 'Cancelled' ORDER BY created_at DESC",
      "SELECT ii.id, ii.invoice_id, ii.name, ii.hsn, ii.unit, ii.quantity, ii.price, ii.discount, ii.tax_rate, ii.tax_amount, ii.total, p.is_service FROM invoice_items ii JOIN invoices i ON ii.invoice_id = i.id LEFT JOIN products p ON ii.product_id = p.id WHERE i.type = 'GST' AND i.status != 'Cancelled'",
      "SELECT id, category, description, amount, payment_mode, reference, expense_date, created_at FROM expenses ORDER BY COALESCE(NULLIF(expense_date, ''), created_at) DESC",
      "SELECT id, name, phone, gstin, balance, credit_limit FROM customers WHERE ROUND(balance, 2) != 0 ORDER BY balance DESC",
      "SELECT subtotal, [total], tax_total, discount, status, type, created_at FROM invoices WHERE status != 'Cancelled' AND type IN ('GST', 'NON_GST')",
      "SELECT category, amount, expense_date, created_at FROM expenses",
      "SELECT ii.quantity, COALESCE(NULLIF(ii.cost_price, 0), p.purchase_price, 0) AS cost_price, p.purchase_price, i.created_at FROM invoice_items ii JOIN invoices i ON ii.invoice_id = i.id LEFT JOIN products p ON ii.product_id = p.id WHERE i.status != 'Cancelled' AND i.type IN ('GST', 'NON_GST')",
      "SELECT id, name, sku, barcode, category, brand, unit, purchase_price, selling_price, mrp, stock, low_stock_alert, reorder_level, gst_rate, is_service FROM products ORDER BY is_service ASC, stock ASC",
      "SELECT i.invoice_number, i.total, i.status, i.payment_method, i.created_at, COALESCE(NULLIF(i.customer_name, ''), c.name) AS customer_name FROM invoices i LEFT JOIN customers c ON i.customer_id = c.id WHERE i.type IN ('GST', 'NON_GST')",
      "SELECT invoice_number, total, status, payment_method, created_at, customer_name FROM invoices WHERE type IN ('GST', 'NON_GST')",
      "SELECT reference, category, amount, payment_mode, description, expense_date, created_at FROM expenses",
      "SELECT u.id, 'UDH-' || u.id AS reference, u.amount, u.date, u.type, u.notes, c.name AS party FROM udhar_ledger u LEFT JOIN customers c ON u.customer_id = c.id",
      "SELECT id, amount, type, notes, date FROM udhar_ledger",
      "SELECT * FROM settings",
  };
  // The last statement reads the whole settings table, which passes because the limit to a few
  // keys applies only without a session.
  for (const char* sql : statements) EXPECT_EQ(check_lan_sql(sql, RO, "Accountant").value_or(""), "") << sql;
}

// The label studio's reads from any signed-in counter, and its saved presets
// written by an owner or admin.
TEST(SqlGuard, LabelStudioStatementsPass) {
  // Cashier stands in for a signed-in role with few rights. The "?" key is left unbound on purpose
  // of no consequence: with a session the guard does not need to know which setting is read.
  for (const char* sql : {"SELECT * FROM settings", "SELECT * FROM products ORDER BY id DESC",
                          "SELECT value FROM settings WHERE [key] = ?"}) {
    EXPECT_EQ(check_lan_sql(sql, RO, "Cashier").value_or(""), "") << sql;
  }
  // This write has to get past two rules at once: settings is a protected table, and OR REPLACE
  // counts as a delete. Admin is exempt from both, whereas the same text from a Cashier is refused
  // in the Writes table.
  EXPECT_EQ(check_lan_sql("INSERT OR REPLACE INTO settings ([key], value) VALUES (?, ?)", W, "Admin").value_or(""), "");
}

// The start screen's reads: every role that opens it reads the same lists.
TEST(SqlGuard, DashboardReadsPassForEveryRoleThatOpensIt) {
  // Reading settings, customers, products, invoices and expenses is checked together because one
  // refused list would leave the screen incomplete for that role.
  const char* statements[] = {
      "SELECT * FROM settings WHERE [key] = ?",
      "SELECT id FROM customers",
      "SELECT id, name, stock, low_stock_alert, reorder_level, is_service FROM products",
      "SELECT id, invoice_number, type, total, paid_amount, status, created_at FROM invoices ORDER BY id DESC",
      "SELECT amount, expense_date, created_at FROM expenses",
  };
  // The roles multiply with the statements, giving 4 times 5 checks. A role that gains access to
  // this screen needs adding here, and a failure prints the role and the statement.
  for (const char* role : {"Owner", "Admin", "Staff", "Accountant"}) {
    for (const char* sql : statements) EXPECT_EQ(check_lan_sql(sql, RO, role).value_or(""), "") << role << ": " << sql;
  }
}

// The order of refusals for a write can be read from these rows: the missing session comes first,
// then the protected table, then the delete. So a Staff DELETE on users is answered with the
// table's text, and one on invoices with the delete text. Roles are compared without regard to
// case or outer blanks, and the table is recognized through quotes, brackets, backticks and a
// "main." prefix, then named in upper case. Only the target counts, so an INSERT into products
// that selects from users passes.
TEST(SqlGuard, Writes) {
  expect_cases({
      {"INSERT INTO products (name) VALUES (?)", W, kNoSession, kNoWrites},
      {"UPDATE products SET stock = 0 WHERE stock < 0", W, "Cashier", ""},
      {"INSERT OR REPLACE INTO settings ([key], value) VALUES (?, ?)", W, "Cashier",
       "Role 'Cashier' is not authorized to modify table 'SETTINGS'"},
      {"DELETE FROM invoices WHERE id = ?", W, "Staff", "Role 'Staff' cannot perform DELETE operations over LAN"},
      {"DELETE FROM users WHERE id = ?", W, "Staff", "Role 'Staff' is not authorized to modify table 'USERS'"},
      {"UPDATE products SET stock = 1", W, "Accountant", kAccountant},
      {"DELETE FROM users WHERE id = ?", W, "OWNER", ""},
      {"UPDATE users SET role = 'Owner'", W, " admin ", ""},
      // the target table however it is named
      {"UPDATE \"users\" SET role = 'Owner'", W, "Staff", "Role 'Staff' is not authorized to modify table 'USERS'"},
      {"UPDATE main.users SET role = 'Owner'", W, "Staff", "Role 'Staff' is not authorized to modify table 'USERS'"},
      {"UPDATE OR REPLACE [Users] SET role = 'Owner'", W, "Staff",
       "Role 'Staff' is not authorized to modify table 'USERS'"},
      {"INSERT INTO main.\"settings\" (key, value) VALUES ('a', 'b')", W, "Staff",
       "Role 'Staff' is not authorized to modify table 'SETTINGS'"},
      {"REPLACE INTO `schema_version` (version, applied_at) VALUES (2, 'x')", W, "Staff",
       "Role 'Staff' is not authorized to modify table 'SCHEMA_VERSION'"},
      // reading a protected table while writing another is not writing it
      {"INSERT INTO products (name) SELECT name FROM users", W, "Staff", ""},
  });
}

// The statements of the vendor, purchase and expense screens pass unchanged
// for the roles that send them.
TEST(SqlGuard, VendorPurchaseAndExpenseStatements) {
  // The payment updates repeat the old paid amount in their WHERE clause: if another counter has
  // recorded a payment since it was read, no row matches and nothing is overwritten. The receipt's
  // INSERT ... SELECT with NOT EXISTS keeps a purchase number from being used twice. The guard
  // must let these conditions and subqueries through, since simpler statements would lose that
  // protection.
  expect_cases({
      // reads
      {"SELECT * FROM expenses ORDER BY id DESC", RO, "Accountant", ""},
      {"SELECT * FROM vendors WHERE name LIKE ? OR phone LIKE ? OR gstin LIKE ?", RO, "Accountant", ""},
      {"SELECT COUNT(*) as cnt FROM purchases WHERE vendor_id = ?", RO, "Owner", ""},
      {"SELECT purchase_number FROM purchases WHERE purchase_number LIKE ?", RO, "Admin", ""},
      {"SELECT id, name, sku, barcode, unit, stock, purchase_price, selling_price, gst_rate, is_service FROM products "
       "WHERE is_service = 0 OR is_service IS NULL ORDER BY name ASC",
       RO, "Admin", ""},
      {"SELECT * FROM purchases WHERE vendor_id = ? AND payment_status != 'Paid' ORDER BY id ASC", RO, "Accountant", ""},
      // the receipt
      {"INSERT INTO purchases (purchase_number, vendor_id, vendor_invoice_no, subtotal, tax_total, discount, total, "
       "paid_amount, payment_status, notes, created_by, created_at) SELECT ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ? WHERE NOT "
       "EXISTS (SELECT 1 FROM purchases WHERE purchase_number = ?)",
       W, "Admin", ""},
      {"UPDATE products SET stock = COALESCE(stock, 0) + ?, purchase_price = ? WHERE id = ?", W, "Owner", ""},
      // the journal row from the stock as it is inside the transaction
      {"INSERT INTO stock_movements (product_id, movement_type, quantity, previous_stock, new_stock, unit_cost, "
       "reference_type, reference_id, batch_no, expiry_date, reason, created_by, created_at) SELECT id, 'PURCHASE', ?, "
       "COALESCE(stock, 0), COALESCE(stock, 0) + ?, ?, 'PURCHASE', ?, ?, ?, ?, ?, ? FROM products WHERE id = ?",
       W, "Staff", ""},
      {"UPDATE vendors SET balance = COALESCE(balance, 0) + ? WHERE id = ?", W, "Admin", ""},
      // payments
      {"UPDATE purchases SET paid_amount = ?, payment_status = ? WHERE id = ? AND payment_status != 'Paid' AND "
       "COALESCE(paid_amount, 0) = ?",
       W, "Owner", ""},
      {"UPDATE purchases SET paid_amount = ?, payment_status = 'Paid' WHERE id = ? AND payment_status != 'Paid' AND "
       "COALESCE(paid_amount, 0) = ?",
       W, "Admin", ""},
      {"UPDATE vendors SET balance = COALESCE(balance, 0) - ? WHERE id = ?", W, "Owner", ""},
      // the vendor book and the expense register
      {"UPDATE vendors SET name=?, email=?, phone=?, gstin=?, state=?, address=? WHERE id=?", W, "Admin", ""},
      {"DELETE FROM vendors WHERE id = ?", W, "Owner", ""},
      {"UPDATE expenses SET category = ?, description = ?, amount = ?, payment_mode = ?, reference = ?, expense_date = ? "
       "WHERE id = ?",
       W, "Admin", ""},
      {"DELETE FROM expenses WHERE id = ?", W, "Admin", ""},
      // an accountant reaches the vendor payments, but a secondary counter cannot write for one
      {"UPDATE vendors SET balance = COALESCE(balance, 0) - ? WHERE id = ?", W, "Accountant", kAccountant},
  });
}

// The stock writes of the catalogue and the counter: an adjustment guarded
// on the stock it read, and journal and activity rows that read the stock
// inside the transaction; a Staff counter sends them.
TEST(SqlGuard, StockWritesReadingTheLiveStock) {
  // The sale row works out its own figures from the live stock. With 5 in stock and 8 sold,
  // before_sale is 5, after_sale is MAX(0, -3) = 0, and the journal gets 0 - 5 = -5, the amount
  // that really left. A service product gives no row at all. These statements hold nested SELECTs,
  // MAX, ROUND and printf, and each must pass as an ordinary INSERT for Staff.
  expect_cases({
      {"INSERT INTO stock_movements (product_id, movement_type, quantity, previous_stock, new_stock, unit_cost, "
       "reference_type, reference_id, reason, created_by, created_at) SELECT id, 'SALE_CANCEL', ?, COALESCE(stock, 0), "
       "COALESCE(stock, 0) + ?, ?, 'INVOICE', ?, ?, ?, ? FROM products WHERE id = ?",
       W, "Staff", ""},
      {"INSERT INTO stock_movements (product_id, movement_type, quantity, previous_stock, new_stock, unit_cost, "
       "reference_type, reference_id, reason, created_by, created_at) SELECT id, 'SALE', ROUND(after_sale - before_sale, "
       "3), before_sale, after_sale, ?, 'INVOICE', ?, ?, ?, ? FROM (SELECT id, MAX(0, COALESCE(stock, 0)) AS before_sale, "
       "MAX(0, ROUND(MAX(0, COALESCE(stock, 0)) - ?, 3)) AS after_sale FROM products WHERE id = ? AND COALESCE(is_service, "
       "0) = 0)",
       W, "Staff", ""},
      {"UPDATE products SET stock = ? WHERE id = ? AND COALESCE(stock, 0) = ?", W, "Staff", ""},
      {"INSERT INTO stock_movements (product_id, movement_type, quantity, previous_stock, new_stock, unit_cost, "
       "reference_type, reference_id, reason, created_by, created_at) SELECT id, 'PURCHASE', 1, COALESCE(stock, 0), "
       "COALESCE(stock, 0) + 1, ?, 'SCAN_TO_STOCK', ?, 'Barcode scan quick restock (+1)', ?, ? FROM products WHERE id = ? "
       "AND COALESCE(is_service, 0) = 0",
       W, "Staff", ""},
      {"INSERT INTO activity_logs (action, details, created_at) SELECT 'Stock Restocked', '+1 Stock added to ' || ? || ' "
       "(Barcode: ' || ? || '). Total: ' || printf('%.15g', COALESCE(stock, 0)), ? FROM products WHERE id = ?",
       W, "Staff", ""},
      {"SELECT COUNT(*) FROM products WHERE id = ?", RO, "Staff", ""},
      {"UPDATE products SET stock = ? WHERE id = ? AND COALESCE(stock, 0) = ?", W, "Accountant", kAccountant},
  });
}

// The statements of the customer register and the credit ledger, as a
// secondary counter sends them.
TEST(SqlGuard, CustomerAndLedgerStatementsPass) {
  // Each statement is paired with the route it is sent to, because the guard's answer depends on
  // both. The customer update compares the balance with a tolerance of 0.005, since sums held as
  // floating point may differ in their last digits: a stored balance within that distance of the
  // one read still matches, while a change of 0.01 does not.
  const std::vector<std::pair<const char*, SqlMode>> statements = {
      {"SELECT * FROM customers ORDER BY id DESC", RO},
      {"SELECT balance, name FROM customers WHERE id = ?", RO},
      {"SELECT COUNT(*) as cnt FROM invoices WHERE customer_id = ?", RO},
      {"SELECT COUNT(*) as cnt FROM udhar_ledger WHERE customer_id = ?", RO},
      {"SELECT id, name, phone, balance FROM customers ORDER BY name", RO},
      {"SELECT * FROM udhar_ledger WHERE (customer_id = ? OR customer_id = ?) ORDER BY date ASC, id ASC", RO},
      {"SELECT * FROM customers WHERE id = ? OR id = ?", RO},
      {"SELECT id, invoice_number, total, COALESCE(paid_amount, 0) as paid_amount, status FROM invoices WHERE customer_id = ? "
       "AND status = 'Unpaid' AND type IN ('GST', 'NON_GST') ORDER BY id ASC", RO},
      {"SELECT id, invoice_number, total, COALESCE(paid_amount, 0) as paid_amount, status, payment_method FROM invoices "
       "WHERE customer_id = ? AND status != 'Cancelled' AND type IN ('GST', 'NON_GST') AND COALESCE(paid_amount, 0) > 0 "
       "ORDER BY id DESC", RO},
      {"SELECT * FROM settings", RO},
      {"INSERT INTO customers (name, email, phone, gstin, state, address, balance) VALUES (?, ?, ?, ?, ?, ?, ?)", W},
      {"UPDATE customers SET name=?, email=?, phone=?, gstin=?, state=?, address=?, balance=? WHERE id=? "
       "AND ABS(COALESCE(balance, 0) - ?) < 0.005", W},
      {"INSERT INTO udhar_ledger (customer_id, type, amount, notes, date, created_by) VALUES (?, ?, ?, ?, ?, ?)", W},
      // a payment with what it settled; the register's "mark paid" writes the same
      {"INSERT INTO udhar_ledger (customer_id, type, amount, notes, date, created_by, settled_bills) VALUES (?, ?, ?, ?, ?, ?, ?)",
       W},
      {"DELETE FROM customers WHERE id = ?", W},
      {"INSERT INTO activity_logs (action, details, created_at) VALUES (?, ?, ?)", W},
      {"UPDATE customers SET balance = COALESCE(balance, 0) + ? WHERE id = ?", W},
      {"UPDATE invoices SET paid_amount = ?, status = ? WHERE id = ? AND status = 'Unpaid' AND COALESCE(paid_amount, 0) = ?", W},
      {"DELETE FROM udhar_ledger WHERE id = ?", W},
      {"UPDATE invoices SET paid_amount = ?, status = ? WHERE id = ? AND status != 'Cancelled' AND COALESCE(paid_amount, 0) = ?",
       W},
  };
  // The list includes deletes from customers and from the ledger, so it holds only for roles that
  // may delete. Adding Staff here would fail on those rows.
  for (const char* role : {"Owner", "Admin"}) {
    for (const auto& [sql, mode] : statements) {
      EXPECT_EQ(check_lan_sql(sql, mode, std::string(role)).value_or(""), "") << sql << " as " << role;
    }
  }
}

// The settings page and its user accounts, as a secondary counter sends their
// statements for an Owner or an Admin (the only roles that open the page).
// The PIN checks are not among them: the page keeps those on the main counter.
TEST(SqlGuard, SettingsAndUserAccountStatementsPass) {
  // The rows cover writes to both protected tables the page uses, settings and users, including
  // deletes. The reads of 'state', 'gstin' and 'lastAutoBackup' name keys outside the login
  // screen's set, and the lookups by email would be refused without a session, so they also show
  // that a session lifts those limits.
  const std::vector<std::pair<const char*, SqlMode>> statements = {
      {"SELECT * FROM settings", RO},
      {"SELECT * FROM settings WHERE [key] = 'lastAutoBackup'", RO},
      {"SELECT [key] as key, value FROM settings WHERE [key] IN ('state', 'gstin')", RO},
      {"SELECT name, selling_price, stock FROM products WHERE barcode = ? OR sku = ? LIMIT 1", RO},
      {"SELECT id, name, email, role, is_active, created_at FROM users", RO},
      {"SELECT id FROM users WHERE LOWER(name) = LOWER(?)", RO},
      {"SELECT id FROM users WHERE LOWER(email) = LOWER(?)", RO},
      {"SELECT id FROM users WHERE LOWER(name) = LOWER(?) AND id != ?", RO},
      {"SELECT id FROM users WHERE LOWER(email) = LOWER(?) AND id != ?", RO},
      // a section's save is one transaction of these steps
      {"INSERT OR REPLACE INTO settings ([key], value) VALUES (?, ?)", W},
      {"DELETE FROM settings WHERE [key] LIKE ?", W},
      {"UPDATE users SET business_name = ? WHERE id = ?", W},
      {"UPDATE users SET profile_pic = ? WHERE id = ?", W},
      {"UPDATE users SET name = ?, email = ?, role = ? WHERE id = ? AND role != 'Owner'", W},
      {"UPDATE users SET is_active = ? WHERE id = ? AND role != 'Owner'", W},
      {"DELETE FROM users WHERE id = ? AND role != 'Owner'", W},
  };
  for (const char* role : {"Owner", "Admin"}) {
    // The mode travels with the statement, so reads and writes share one loop. A denied row does
    // not stop the rest from being checked.
    for (const auto& [sql, mode] : statements) {
      EXPECT_EQ(check_lan_sql(sql, mode, std::string(role)).value_or(""), "") << sql << " as " << role;
    }
  }
}

// The helpers are tested on their own because the rules above depend on their exact output: a
// masking mistake would show there only as a puzzling refusal.
TEST(SqlGuard, MaskAndWords) {
  struct Row {
    const char* text;
    const char* masked;
  };
  for (const Row& r : std::vector<Row>{
           {"a 'b''c' d", "a   d"},
           {"a \"q\"\"q\" d", "a   d"},
           {"x -- c\ny", "x  \ny"},
           {"x /* c */ y", "x   y"},
           {"x /*/ y */ z", "x   z"},
           {"x 'open", "x  "},
           {"x /* open", "x  "},
           {"a'", "a "},
           {"a-", "a-"},
           {"a/", "a/"},
       }) {
    EXPECT_EQ(mask_sql_literals(r.text), r.masked) << r.text;
  }
  // A token may start with a digit, so 1x stays in one piece. This is a plain split into words and
  // not a reading of SQL numbers or names.
  EXPECT_EQ(split_sql_tokens("SELECT a_b, 1x FROM t"), (std::vector<std::string>{"SELECT", "a_b", "1x", "FROM", "t"}));
  // The accented letter is not ASCII, so it ends the token and is dropped. That is why text goes
  // through upper_case_for_words before being split: characters that turn into ASCII letters would
  // otherwise break a keyword apart.
  EXPECT_EQ(split_sql_tokens("caf\u00e9 ok"), (std::vector<std::string>{"caf", "ok"}));
  EXPECT_TRUE(split_sql_tokens("+-*/").empty());
  // One character can become two letters here, so the result may have a different length and
  // positions in it do not match positions in the input.
  EXPECT_EQ(upper_case_for_words("stra\u00dfe \uFB01le"), "STRASSE FILE");
}

// --- The authorizer -------------------------------------------------------

struct AuthorizerCase {
  // Run by the engine itself against the test database, so unlike a GuardCase statement it must
  // name tables and columns that exist there.
  const char* sql;
  SqlMode mode;
  // Handed to the policy as it is; an empty optional selects the rules for a counter without a
  // session.
  std::optional<std::string> role;
  const char* denial;  // "" when the statement prepares
};

// Tests the policy alone. check_lan_sql is not called here, so a denial has to come from what the
// engine reports while it prepares or runs the statement, even where the text rules would have
// refused it earlier.
class Authorizer : public ::testing::Test {
 protected:
  // Prepares and runs `sql` on a fresh connection under the policy, in a
  // transaction that is not kept; the denial text, or "" when it ran.
  std::string denial_of(const AuthorizerCase& c) {
    // A new connection for each case keeps one policy's installation and one case's changes from
    // reaching the next.
    TestConnection connection(data.home.db_file());
    // The transaction starts before the policy is installed, because SQLite would otherwise put
    // this BEGIN to the authorizer as well. No COMMIT follows, so writes that are allowed leave no
    // trace for later cases.
    connection.exec("BEGIN");
    NetworkStatementPolicy policy(c.mode, c.role);
    policy.install(connection.get());
    // Stays null when the prepare fails, which happens for most denied statements.
    // sqlite3_finalize accepts a null statement and does nothing, so the path below needs no
    // branch for it.
    sqlite3_stmt* statement = nullptr;
    int rc = sqlite3_prepare_v2(connection.get(), c.sql, -1, &statement, nullptr);
    // Table-valued functions are asked about while the statement runs.
    while (rc == SQLITE_OK && sqlite3_step(statement) == SQLITE_ROW) {
    }
    sqlite3_finalize(statement);
    // rc still holds the result of the prepare. The denial is read after the stepping loop so that
    // a refusal raised only while running, as for a table-valued function, is reported too.
    if (rc == SQLITE_OK) return policy.denial().value_or("");
    // A failed prepare without a recorded denial means that the engine rejected the statement
    // itself, for example for an unknown column. The prefix keeps such a mistake in a test row
    // from passing as an allowed statement.
    return policy.denial().value_or(std::string("engine error: ") + sqlite3_errmsg(connection.get()));
  }

  // GoogleTest builds a new fixture for each test, so rows added through this object in one test
  // are not seen in another. The database file it provides is opened a second time by each policy
  // connection.
  LanDataHome data;
};

TEST_F(Authorizer, RefusesWhatTheTextRulesCannotSee) {
  for (const AuthorizerCase& c : std::vector<AuthorizerCase>{
           // maintenance and schema
           {"ATTACH DATABASE ':memory:' AS x", W, "Owner", "SQL operation 'ATTACH' is restricted over LAN"},
           {"PRAGMA table_info(users)", RO, "Owner", "SQL operation 'PRAGMA' is restricted over LAN"},
           {"SELECT name FROM pragma_table_info('users')", RO, "Owner", "SQL operation 'PRAGMA' is restricted over LAN"},
           {"CREATE TEMP VIEW v AS SELECT 1", W, "Owner", "SQL operation 'CREATE' is restricted over LAN"},
           {"DROP TABLE products", W, "Owner", "SQL operation 'DROP' is restricted over LAN"},
           {"ALTER TABLE products ADD COLUMN z TEXT", W, "Owner", "SQL operation 'ALTER' is restricted over LAN"},
           {"SELECT load_extension('x')", RO, "Owner", "SQL operation 'LOAD_EXTENSION' is restricted over LAN"},
           {"SELECT fts3_tokenizer('simple')", RO, kNoSession, "SQL operation 'FTS3_TOKENIZER' is restricted over LAN"},
           {"SELECT hex(fts3_tokenizer('simple'))", RO, "Owner", "SQL operation 'FTS3_TOKENIZER' is restricted over LAN"},
           // without a session: the users (without e-mail and phone) and settings tables only
           {"SELECT id, name, role FROM users", RO, kNoSession, ""},
           {"SELECT value FROM settings", RO, kNoSession, kBusiness},
           {"SELECT name FROM customers AS users", RO, kNoSession, kBusiness},
           {"SELECT s.value, c.name FROM customers c, settings s", RO, kNoSession, kBusiness},
           {"SELECT u.phone FROM users u", RO, kNoSession, kProfiles},
           {"SELECT id FROM users WHERE email LIKE '%a%'", RO, kNoSession, kProfiles},
           {"SELECT name FROM sqlite_master", RO, kNoSession, kBusiness},
           {"INSERT INTO products (name) VALUES ('x')", W, kNoSession, kNoWrites},
           // writes by role
           {"UPDATE products SET stock = 1", RO, "Owner", kReadOnly},
           {"UPDATE users SET role = 'Owner' WHERE id = 2", W, "Staff",
            "Role 'Staff' is not authorized to modify table 'USERS'"},
           {"INSERT INTO settings VALUES ('a', 'b')", W, "Cashier",
            "Role 'Cashier' is not authorized to modify table 'SETTINGS'"},
           {"UPDATE schema_version SET app_version = 'x'", W, "Staff",
            "Role 'Staff' is not authorized to modify table 'SCHEMA_VERSION'"},
           {"DELETE FROM products", W, "Staff", "Role 'Staff' cannot perform DELETE operations over LAN"},
           {"UPDATE products SET stock = 1", W, "Accountant", kAccountant},
           {"UPDATE users SET role = 'Owner' WHERE id = 2", W, "Admin", ""},
           {"INSERT INTO invoices (invoice_number, type, subtotal, tax_total, total) VALUES ('INV-1', 'GST', 1, 0, 1)",
            W, "Cashier", ""},
           // a table-valued function's first use writes the schema table internally
           {"SELECT value FROM json_each('[1, 2]')", RO, "Staff", ""},
       }) {
    // Besides the refusals, rows with an empty denial check that the policy does not block
    // ordinary work. An engine error would show up here as unexpected text.
    EXPECT_EQ(denial_of(c), c.denial) << c.sql << " as " << c.role.value_or("(no session)");
  }
}

// Without a session the settings table opens only for a statement the text
// rules found to read the login screen's settings.
TEST_F(Authorizer, OpensTheSettingsOnlyWhenTold) {
  // The key is one that the login screen may read, yet the policy still denies it until told. It
  // hears of tables and columns and not of the WHERE clause's key, so that judgement has to come
  // from reads_only_open_settings.
  const char* sql = "SELECT value FROM settings WHERE [key] = 'businessType'";
  // The same statement runs closed and then opened, each time with a new connection and policy, so
  // the single call is the only difference between the two results.
  for (bool opened : {false, true}) {
    TestConnection connection(data.home.db_file());
    NetworkStatementPolicy policy(RO, kNoSession);
    // Called before the statement is prepared, because the engine asks about the settings table
    // during the prepare and a later call would come too late for it.
    if (opened) policy.open_settings_read();
    policy.install(connection.get());
    sqlite3_stmt* statement = nullptr;
    int rc = sqlite3_prepare_v2(connection.get(), sql, -1, &statement, nullptr);
    sqlite3_finalize(statement);
    // Denial makes the prepare itself fail, so no settings row can have been read by then.
    EXPECT_EQ(rc == SQLITE_OK, opened);
    EXPECT_EQ(policy.denial().value_or(""), opened ? "" : kBusiness);
  }
}

// The column is hidden without refusing the statement, so a SELECT * on users keeps working for
// signed-in counters. The checks try to carry the hash out by an expression, an aggregate, a
// comparison and a copy into another table.
TEST_F(Authorizer, ReadsThePinHashAsNullForEveryRole) {
  // Written through the fixture's own connection, which has no policy here, so the stored row
  // really holds the hash.
  data.db.exec("INSERT INTO users (name, pin_hash, role) VALUES ('Anu', 'secret-hash', 'Owner')");
  for (const char* role : {"Owner", "Admin", "Staff"}) {
    TestConnection connection(data.home.db_file());
    // Write mode is needed for the UPDATE at the end of the loop; the reads before it run under
    // the same policy.
    NetworkStatementPolicy policy(W, std::string(role));
    policy.install(connection.get());
    // Joining 'x' to NULL gives NULL, which comes back as "". An empty hash would give "x" and a
    // readable one "xsecret-hash", so this result shows that the column was truly NULL.
    EXPECT_EQ(connection.text("SELECT 'x' || pin_hash FROM users"), "") << role;
    // group_concat skips NULL, leaving just the 1 from the first SELECT. A hash passed up through
    // the UNION and the subquery would have been appended after a comma.
    EXPECT_EQ(connection.text("SELECT group_concat(h) FROM (SELECT 1 AS h UNION ALL SELECT pin_hash FROM users)"), "1")
        << role;
    // Without this a client could guess a hash and learn from the count whether it was right. A
    // comparison with NULL is not true, so even the correct value finds no row.
    EXPECT_EQ(connection.integer("SELECT COUNT(*) FROM users WHERE pin_hash = 'secret-hash'"), 0) << role;
    // A copy into an ordinary table would let a later statement read the hash under another name.
    // The result is read back through the connection without a policy, so an empty note means that
    // nothing was stored and not that it was hidden.
    connection.exec("UPDATE products SET notes = (SELECT pin_hash FROM users LIMIT 1) WHERE id = 1");
    EXPECT_EQ(data.db.text("SELECT notes FROM products WHERE id = 1"), "") << role;
  }
}

// The time limit is the policy's third argument, here 20 milliseconds to keep the test short. The
// recursive query has no end condition, so the limit is the one thing that stops it.
TEST_F(Authorizer, InterruptsAStatementPastItsBudget) {
  TestConnection connection(data.home.db_file());
  NetworkStatementPolicy policy(RO, std::string("Owner"), std::chrono::milliseconds(20));
  policy.install(connection.get());
  sqlite3_stmt* statement = nullptr;
  // ASSERT is used because the stepping loop needs a real statement. It also shows that an endless
  // query is allowed by the rules and gets stopped only while it runs.
  ASSERT_EQ(sqlite3_prepare_v2(connection.get(),
                               "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) SELECT x FROM c", -1,
                               &statement, nullptr),
            SQLITE_OK);
  // Starting from SQLITE_ROW lets the loop make its first step. The query yields rows without end,
  // so if the budget did not work this test would hang instead of failing.
  int rc = SQLITE_ROW;
  while (rc == SQLITE_ROW) rc = sqlite3_step(statement);
  EXPECT_EQ(rc, SQLITE_INTERRUPT);
  // The policy keeps its own record of the stop, so a caller can tell a statement that ran out of
  // time from one that was denied.
  EXPECT_TRUE(policy.interrupted());
  // Finalized before the connection goes out of scope, since SQLite does not fully close a
  // connection that still has a live statement.
  sqlite3_finalize(statement);
}

}  // namespace
}  // namespace tarvenix::lan
