#include "backup/restore.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <optional>
#include <fstream>
#include <random>
#include <regex>
#include <sstream>
#include <tuple>
#include <thread>

#include "backup/commands.h"
#include "backup/restore_copy.h"
#include "backup/safe_backup.h"
#include "backup/test_support.h"
#include "core/task_runtime.h"
#include "db/database.h"
#include "platform/files.h"
#include "platform/sha256.h"

namespace tarvenix::backup {
namespace {

using testing::BackupSandbox;
using testing::names_in;
using ::tarvenix::testing::TestConnection;

// A shop on the page's schema, with a row in every table and texts that
// JSON and SQL must both carry unchanged.
constexpr const char* kShopRows = R"sql(
INSERT INTO users (name, pin_hash, role, is_active, created_at) VALUES
  ('Asha', 'hash-1', 'Owner', 1, '2026-01-02T03:04:05.000Z'), ('Ravi', 'hash-2', 'Cashier', 0, NULL);
INSERT INTO settings VALUES ('businessName', 'Shree "Ganesh" Stores'), ('receiptTermsText', 'NO RETURN
AFTER 7 DAYS ₹');
INSERT INTO customers (name, balance, notes) VALUES ('Meena', 120.5, 'pays on Fridays'), ('Kiran', 0, NULL);
INSERT INTO vendors (name) VALUES ('Wholesale Co');
INSERT INTO products (name, purchase_price, selling_price, stock) VALUES ('Rice 5kg', 200, 250, 12), ('Dal', 80, 95.5, 3);
INSERT INTO invoices (invoice_number, customer_id, type, subtotal, tax_total, total, paid_amount, status)
  VALUES ('INV-202601-0001', 1, 'GST', 100, 5, 105, 40.5, 'Unpaid');
INSERT INTO invoice_items (invoice_id, product_id, name, quantity, price, total) VALUES (1, 1, 'Rice 5kg', 1, 100, 105);
INSERT INTO expenses (category, amount) VALUES ('Rent', 5000);
INSERT INTO activity_logs (action, details) VALUES ('Invoice Created', 'INV-202601-0001');
INSERT INTO udhar_ledger (customer_id, type, amount, date) VALUES (1, 'CREDIT', 64.5, '2026-01-02');
INSERT INTO stock_movements (product_id, movement_type, quantity, previous_stock, new_stock, created_at)
  VALUES (1, 'SALE', 1, 13, 12, '2026-01-02');
INSERT INTO stock_adjustments (product_id, adjusted_quantity, adjustment_type, reason, created_at)
  VALUES (2, 1, 'ADD', 'Correction', '2026-01-03');
INSERT INTO purchases (purchase_number, subtotal, tax_total, total, created_at) VALUES ('PUR-1', 800, 0, 800, '2026-01-01');
INSERT INTO purchase_items (purchase_id, product_id, name, quantity, purchase_price, total) VALUES (1, 2, 'Dal', 10, 80, 800);
)sql";
constexpr std::uint64_t kShopRowCount = 18;

void seed_shop(const std::filesystem::path& file) {
  for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(file.string() + suffix);
  TestConnection db(file);
  db.exec(::tarvenix::testing::kPageSizedSchema);
  db.exec("PRAGMA journal_mode = WAL");
  db.exec(kShopRows);
}

// One cell with its storage class, so that a value restored as another kind
// shows: i:5, r:1.500000, t:abc, null. With `exact`, every bit of it: a real
// in hexadecimal (r:0x1.8p+0), a text or blob with all its bytes.
std::string cell(sqlite3_stmt* statement, int column, bool exact = false) {
  switch (sqlite3_column_type(statement, column)) {
    case SQLITE_INTEGER: return "i:" + std::to_string(sqlite3_column_int64(statement, column));
    case SQLITE_FLOAT: {
      if (!exact) return "r:" + std::to_string(sqlite3_column_double(statement, column));
      char text[64];
      std::snprintf(text, sizeof text, "r:%a", sqlite3_column_double(statement, column));
      return text;
    }
    case SQLITE_NULL: return "null";
    case SQLITE_BLOB: {
      const auto* bytes = static_cast<const unsigned char*>(sqlite3_column_blob(statement, column));
      std::string out = "b:";
      for (int i = 0; i < sqlite3_column_bytes(statement, column); ++i) out += "0123456789abcdef"[bytes[i] >> 4], out += "0123456789abcdef"[bytes[i] & 15];
      return out;
    }
    default: {
      const char* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
      return "t:" + (exact ? std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(statement, column))) : std::string(text));
    }
  }
}

// Every row of `sql`, one line each, columns named; with `by_name`, in the
// order of their names rather than the table's; `exact` as for cell().
std::string rows_of(sqlite3* db, const std::string& sql, bool by_name = false, bool exact = false) {
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) return "<" + std::string(sqlite3_errmsg(db)) + ">";
  std::string out;
  while (sqlite3_step(statement) == SQLITE_ROW) {
    std::vector<std::string> cells;
    for (int i = 0; i < sqlite3_column_count(statement); ++i) {
      cells.push_back(sqlite3_column_name(statement, i) + std::string("=") + cell(statement, i, exact));
    }
    if (by_name) std::sort(cells.begin(), cells.end());
    for (const auto& one : cells) out += (&one == &cells.front() ? "" : " ") + one;
    out += "\n";
  }
  sqlite3_finalize(statement);
  return out;
}

// The business tables of a database file, settings apart from the backup
// engine's own run records.
std::string business_data(const std::filesystem::path& file) {
  TestConnection db(file);
  std::string out;
  for (std::string_view table : kRestoreTables) {
    std::string where = table == "settings" ? " WHERE [key] NOT LIKE 'lastAutoBackup%'" : "";
    out += "[" + std::string(table) + "]\n" +
           rows_of(db.get(), "SELECT * FROM " + std::string(table) + where + " ORDER BY 1", true, true);
  }
  return out;
}

// Every row of every table of the database, the engine's counters and
// settings included, in storage order and to the last bit: what a refused
// restore must leave.
std::string every_row(sqlite3* db) {
  std::string out;
  sqlite3_stmt* tables = nullptr;
  sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name", -1, &tables, nullptr);
  while (sqlite3_step(tables) == SQLITE_ROW) {
    std::string table = reinterpret_cast<const char*>(sqlite3_column_text(tables, 0));
    out += "[" + table + "]\n" + rows_of(db, "SELECT * FROM \"" + table + "\" ORDER BY rowid", false, true);
  }
  sqlite3_finalize(tables);
  return out;
}

// every_row of the database file but for the backup engine's own run records,
// which the safety backup before a restore writes.
std::string every_row_but_run_records(const std::filesystem::path& file) {
  TestConnection db(file);
  std::istringstream rows(every_row(db.get()));
  std::string out;
  for (std::string line; std::getline(rows, line);) {
    if (!line.starts_with("key=t:lastAutoBackup")) out += line + "\n";
  }
  return out;
}

// Counts the rows the statements of `db` insert, change or delete.
struct RowChanges {
  explicit RowChanges(sqlite3* db) {
    sqlite3_update_hook(db, [](void* self, int, const char*, const char*, sqlite3_int64) { ++static_cast<RowChanges*>(self)->count; },
                        this);
  }
  int count = 0;
};

// The page's portable export of a database: every table's rows as objects.
Json export_of(const std::filesystem::path& file) {
  TestConnection db(file);
  Json data = Json::object();
  for (std::string_view table : kRestoreTables) {
    Json rows = Json::array();
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db.get(), ("SELECT * FROM " + std::string(table)).c_str(), -1, &statement, nullptr);
    while (sqlite3_step(statement) == SQLITE_ROW) {
      Json row = Json::object();
      for (int i = 0; i < sqlite3_column_count(statement); ++i) {
        const char* name = sqlite3_column_name(statement, i);
        switch (sqlite3_column_type(statement, i)) {
          case SQLITE_INTEGER: row[name] = sqlite3_column_int64(statement, i); break;
          case SQLITE_FLOAT: row[name] = sqlite3_column_double(statement, i); break;
          case SQLITE_NULL: row[name] = nullptr; break;
          default: row[name] = reinterpret_cast<const char*>(sqlite3_column_text(statement, i));
        }
      }
      rows.push_back(row);
    }
    sqlite3_finalize(statement);
    data[std::string(table)] = rows;
  }
  return Json{{"timestamp", "2026-05-04T09:15:27.123Z"}, {"version", "2.0"}, {"app", "Tarvenix Pro"}, {"data", data}};
}

RestoreResult restore(std::optional<std::string> file, std::optional<std::string> raw = std::nullopt) {
  return perform_safe_restore("9.9.9", file, raw);
}

std::string success_text(std::uint64_t rows, std::uint64_t tables) {
  return "Successfully restored " + std::to_string(rows) + " record(s) across " + std::to_string(tables) +
         " tables cleanly!";
}

void write_text(const std::filesystem::path& file, const std::string& text) {
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << text;
}

// A backup database file made of `sql`.
std::filesystem::path backup_db(const BackupSandbox& sandbox, const std::string& name, const std::string& sql) {
  std::filesystem::path file = sandbox.root() / "usb" / name;
  std::filesystem::remove(file);
  TestConnection(file).exec(sql);
  return file;
}

std::vector<std::string> pre_restore_archives(const BackupSandbox& sandbox) {
  std::vector<std::string> out;
  for (const auto& name : names_in(sandbox.vault())) {
    if (name.find("_pre_restore_") != std::string::npos) out.push_back(name);
  }
  return out;
}

// The archive the backup engine writes for the live database now.
std::filesystem::path make_backup(const BackupSandbox& sandbox) {
  BackupResult made = perform_safe_backup("9.9.9", "manual", std::nullopt);
  EXPECT_TRUE(made.ok) << made.message;
  return sandbox.vault() / made.file_name;
}

// --- the host's table statements ---------------------------------------------------

// Each CREATE statement as the engine keeps it, comments dropped and white
// space folded.
std::map<std::string, std::string> table_statements(const std::string& script) {
  sqlite3* raw = nullptr;
  sqlite3_open(":memory:", &raw);
  Connection db(raw);
  EXPECT_EQ(sqlite3_exec(raw, script.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(raw);
  std::map<std::string, std::string> out;
  sqlite3_stmt* statement = nullptr;
  sqlite3_prepare_v2(raw, "SELECT name, sql FROM sqlite_master WHERE type = 'table' AND name <> 'sqlite_sequence'", -1,
                     &statement, nullptr);
  while (sqlite3_step(statement) == SQLITE_ROW) {
    std::string sql = reinterpret_cast<const char*>(sqlite3_column_text(statement, 1));
    sql = std::regex_replace(sql, std::regex("--[^\n]*"), "");
    sql = std::regex_replace(sql, std::regex("\\s+"), " ");
    out[reinterpret_cast<const char*>(sqlite3_column_text(statement, 0))] = sql;
  }
  sqlite3_finalize(statement);
  return out;
}

TEST(RestoreSchema, HostStatementsAreThePagesButForInvoicePaidAmount) {
  std::string page = platform::read_file(TARVENIX_PAGE_SCHEMA).value_or("");
  std::size_t begin = page.find("SCHEMA_SQL = `");
  ASSERT_NE(begin, std::string::npos);
  begin += std::string("SCHEMA_SQL = `").size();
  page = page.substr(begin, page.find("`;", begin) - begin);

  auto expected = table_statements(page);
  const std::string paid = "paid_amount REAL DEFAULT 0.0, ";
  ASSERT_NE(expected["invoices"].find(paid), std::string::npos);
  expected["invoices"].erase(expected["invoices"].find(paid), paid.size());
  EXPECT_EQ(table_statements(kRestoreSchemaSql), expected);
  EXPECT_EQ(expected.size(), kRestoreTables.size());
}

// --- the driver --------------------------------------------------------------------

TEST(Restore, ArchiveRoundTripBringsTheBackedUpDataBack) {
  BackupSandbox sandbox;
  seed_shop(sandbox.db_file());
  const std::string backed_up = business_data(sandbox.db_file());
  const auto archive = make_backup(sandbox);

  // Later work on this PC, and its own extra backup folder (the safety
  // backup is written there too, so it lies in the sandbox).
  const std::string usb = (sandbox.root() / "usb" / "Shop Backups ").string();
  sandbox.exec("DELETE FROM customers; UPDATE invoices SET paid_amount = 105, status = 'Paid';"
               "INSERT INTO products (name, purchase_price, selling_price) VALUES ('Sugar', 40, 45);"
               "INSERT OR REPLACE INTO settings VALUES ('customBackupDir', '" + usb + "');");
  const std::string changed = business_data(sandbox.db_file());
  RestoreResult result = restore(archive.string());

  ASSERT_TRUE(result.ok) << result.message;
  EXPECT_EQ(result.message, success_text(kShopRowCount, 14));
  EXPECT_EQ(result.restored_tables, 14u);
  EXPECT_EQ(result.restored_rows, kShopRowCount);
  // The data are the backup's, but for this PC's extra folder, kept as stored.
  std::string expected = backed_up;
  expected.insert(expected.find("key=t:receiptTermsText"), "key=t:customBackupDir value=t:" + usb + "\n");
  EXPECT_EQ(business_data(sandbox.db_file()), expected);
  EXPECT_EQ(sandbox.setting("lastAutoBackup"), "");
  {
    TestConnection db(sandbox.db_file());
    EXPECT_EQ(db.integer("SELECT COUNT(*) FROM sqlite_sequence WHERE name = 'products'"), 1);
    EXPECT_EQ(db.integer("SELECT seq FROM sqlite_sequence WHERE name = 'products'"), 2);
  }

  // The safety backup in the vault holds the data as they were just before.
  ASSERT_TRUE(result.rollback_backup_path.has_value());
  EXPECT_EQ(std::filesystem::path(*result.rollback_backup_path).parent_path(), sandbox.vault());
  EXPECT_EQ(pre_restore_archives(sandbox), std::vector<std::string>{std::filesystem::path(*result.rollback_backup_path).filename()});
  auto safety = read_backup_archive(*result.rollback_backup_path);
  ASSERT_TRUE(safety.ok()) << safety.error();
  write_text(sandbox.root() / "safety.db", safety.value().database);
  EXPECT_EQ(business_data(sandbox.root() / "safety.db"), changed);

  // The archive's database was taken out to the work folder and removed again.
  EXPECT_EQ(names_in(sandbox.temp() / kRestoreWorkFolderName), std::vector<std::string>{});
  Json json = to_json(result);
  std::vector<std::string> keys;
  for (auto it = json.begin(); it != json.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"ok", "message", "restored_tables", "restored_rows", "rollback_backup_path",
                                            "safety_backup_failed"}));
}

// Every file of the backup folders with the digest of its bytes (the vault's status record among them).
std::map<std::string, std::string> backup_folder_files(const BackupSandbox& sandbox) {
  std::map<std::string, std::string> out;
  for (const auto& folder : {sandbox.vault(), sandbox.documents()}) {
    for (const auto& name : names_in(folder)) out[(folder / name).string()] = sha256_hex(platform::read_file(folder / name).value_or("?"));
  }
  return out;
}

TEST(Restore, RefusedInputsChangeNothingAndKeepNoSafetyCopy) {
  BackupSandbox sandbox;
  seed_shop(sandbox.db_file());
  const auto archive = make_backup(sandbox);
  // An earlier restore's safety copy, which refused tries must not push out.
  ASSERT_TRUE(restore(archive.string()).ok);
  ASSERT_EQ(pre_restore_archives(sandbox).size(), 1u);
  const auto folders_before = backup_folder_files(sandbox);
  const std::string before = every_row(TestConnection(sandbox.db_file()).get());

  auto spoiled = read_backup_archive(archive);
  ASSERT_TRUE(spoiled.ok());
  spoiled.value().manifest.sha256_db = std::string(64, 'a');
  const auto damaged = sandbox.root() / "usb" / "damaged.qzbackup";
  write_text(damaged, compress_backup(spoiled.value().manifest, spoiled.value().database).value());
  write_text(sandbox.root() / "usb" / "notes.qzbackup", "not an archive");
  // A manifest past the listing's cap, and a size no disk here has room for.
  const std::string manifest_text = dump_compact(to_json(spoiled.value().manifest));
  write_text(sandbox.root() / "usb" / "long-manifest.qzbackup",
             std::string(kArchiveMagic) + testing::le32(2'000'001) + manifest_text +
                 std::string(2'000'001 - manifest_text.size(), ' ') + "payload");
  BackupManifest huge = spoiled.value().manifest;
  huge.raw_db_bytes = std::uint64_t{1} << 60;
  write_text(sandbox.root() / "usb" / "huge.qzbackup", archive_bytes(huge, gzip_member("tiny").value()));
  // A sound archive of a database whose users are a view over an endless query.
  const std::string crafted = platform::read_file(backup_db(sandbox, "crafted.db",
      "CREATE VIEW users AS WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n) "
      "SELECT i AS id, 'u' AS name, 'h' AS pin_hash, 1 AS is_active FROM n;")).value_or("");
  BackupManifest of_view = spoiled.value().manifest;
  of_view.sha256_db = sha256_hex(crafted);
  of_view.raw_db_bytes = crafted.size();
  write_text(sandbox.root() / "usb" / "view.qzbackup", compress_backup(of_view, crafted).value());
  write_text(sandbox.root() / "usb" / "export.db", export_of(sandbox.db_file()).dump());
  // Refused only inside the copy, after the safety copy was written.
  Json wrong_typed = export_of(sandbox.db_file());
  wrong_typed["data"]["customers"] = "Meena";
  Json twice = export_of(sandbox.db_file());
  twice["data"]["vendors"].push_back(twice["data"]["vendors"][0]);
  write_text(sandbox.root() / "usb" / "export.txt", "{\"data\": ");
  write_text(sandbox.root() / "usb" / "latin1.json", "{\"data\": \"caf\xe9\"}");
  std::filesystem::create_directories(sandbox.root() / "usb" / "folder.json");
  const std::string usb = (sandbox.root() / "usb").string();
  // The live file itself, by its own name and under others.
  std::filesystem::create_hard_link(sandbox.db_file(), usb + "/linked.SQLite");
  std::filesystem::create_symlink(sandbox.db_file(), usb + "/shortcut.db");
  const std::string live_chosen(kLiveDatabaseChosen);

  struct Case {
    const char* what;
    std::optional<std::string> file;
    std::optional<std::string> raw;
    std::string message;
  };
  const Case cases[] = {
      {"no input", std::nullopt, std::nullopt, "No backup file selected"},
      {"a missing file", usb + "/gone.qzbackup", std::nullopt, "Selected backup file does not exist."},
      {"a zero character", archive.string() + std::string("\0.json", 6), std::nullopt, "Selected backup file does not exist."},
      {"a damaged archive", damaged.string(), std::nullopt,
       "Backup checksum verification failed — the file may be incomplete or corrupted."},
      {"an archive that is none", usb + "/notes.qzbackup", std::nullopt, "Not a valid Tarvenix (.qzbackup) file"},
      {"an archive of a database with a view", usb + "/view.qzbackup", std::nullopt,
       "Backup database holds a view \"users\", but a Tarvenix backup holds only tables and their indexes. Restore aborted."},
      {"a manifest over 2,000,000 bytes", usb + "/long-manifest.qzbackup", std::nullopt,
       "Invalid backup manifest JSON: the manifest is larger than 2,000,000 bytes"},
      {"more than the free space", usb + "/huge.qzbackup", std::nullopt, "Not enough free disk space to unpack this backup: "
       "it needs 1099511627776 MB, but only "},
      {"JSON named .db", usb + "/export.db", std::nullopt, "Backup database integrity check failed: file is not a database"},
      {"broken JSON named .txt", usb + "/export.txt", std::nullopt, "Invalid backup file. Could not parse JSON structure."},
      {"not UTF-8", usb + "/latin1.json", std::nullopt, "Failed reading JSON backup: stream did not contain valid UTF-8"},
      {"a folder", usb + "/folder.json", std::nullopt, "Failed reading JSON backup: Is a directory (os error 21)"},
      {"empty text", archive.string(), "", "Invalid backup file. Could not parse JSON structure."},
      {"a table that is no list", std::nullopt, wrong_typed.dump(), "Invalid Tarvenix backup file: customers is not a list of rows"},
      {"a row given twice", std::nullopt, twice.dump(), "Failed inserting row in vendors: UNIQUE constraint failed: vendors.id"},
      {"the live database", sandbox.db_file().string(), std::nullopt, live_chosen},
      {"the live database, hard-linked", usb + "/linked.SQLite", std::nullopt, live_chosen},
      {"the live database, through a link", usb + "/shortcut.db", std::nullopt, live_chosen},
  };
  for (const auto& c : cases) {
    RestoreResult result = restore(c.file, c.raw);
    EXPECT_FALSE(result.ok) << c.what;
    if (c.message.ends_with("only ")) {
      EXPECT_TRUE(result.message.starts_with(c.message)) << c.what << ": " << result.message;
    } else {
      EXPECT_EQ(result.message, c.message) << c.what;
    }
    EXPECT_EQ(result.restored_tables + result.restored_rows, 0u) << c.what;
    // Not a row, not a backup record, not a file of the folders changed.
    EXPECT_EQ(every_row(TestConnection(sandbox.db_file()).get()), before) << c.what;
    EXPECT_EQ(backup_folder_files(sandbox), folders_before) << c.what;
    EXPECT_EQ(result.rollback_backup_path, std::nullopt) << c.what;
    EXPECT_EQ(names_in(sandbox.temp() / kRestoreWorkFolderName), std::vector<std::string>{}) << c.what;
  }
}

// A field of /proc/self/status in KiB ("VmRSS", "VmHWM").
long status_kib(const std::string& field) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with(field + ":")) return std::stol(line.substr(field.size() + 1));
  }
  return -1;
}

TEST(Restore, AFourGigabyteArchiveIsUnpackedToDiskWithLittleMemory) {
  BackupSandbox sandbox;
  seed_shop(sandbox.db_file());
  const std::string before = every_row_but_run_records(sandbox.db_file());
  // Four megabytes of archive that stand for 4 GiB of zeros, under a manifest
  // recording that size and its true digest.
  constexpr std::size_t kMebibytes = 4096;
  platform::Sha256Stream digest;
  const std::string zeros(std::size_t{1} << 20, '\0');
  for (std::size_t i = 0; i < kMebibytes; ++i) digest.update(zeros);
  BackupManifest manifest;
  manifest.backup_type = "manual";
  manifest.sha256_db = digest.finish_hex();
  manifest.raw_db_bytes = std::uint64_t{kMebibytes} << 20;
  const auto bomb = sandbox.root() / "usb" / "bomb.qzbackup";
  write_text(bomb, archive_bytes(manifest, testing::zero_bomb(kMebibytes)));

  std::ofstream("/proc/self/clear_refs") << "5";  // the peak starts again from what is resident now
  const long resident = status_kib("VmRSS");
  RestoreResult result = restore(bomb.string());
  const long peak = status_kib("VmHWM");

  // Unpacked and verified, it is no database.
  EXPECT_EQ(result.message, "Backup database integrity check failed: file is not a database");
  EXPECT_LT(peak - resident, 100 * 1024) << "KiB more at the peak";
  EXPECT_EQ(every_row_but_run_records(sandbox.db_file()), before);
  EXPECT_EQ(names_in(sandbox.temp() / kRestoreWorkFolderName), std::vector<std::string>{});
}

TEST(Restore, WithoutASafetyCopyNothingIsRestoredUnlessTheUserSaidSo) {
  BackupSandbox sandbox;
  seed_shop(sandbox.root() / "backup.db");
  seed_shop(sandbox.db_file());
  sandbox.exec("DELETE FROM customers");
  const std::string before = every_row_but_run_records(sandbox.db_file());
  // No folder a backup could go to.
  for (const char* name : {"ProgramData", "PUBLIC", "LOCALAPPDATA", "SystemDrive", "USERPROFILE"}) {
    BackupSandbox::set(name, sandbox.unusable(name));
  }
  const std::string backup = (sandbox.root() / "backup.db").string();

  RestoreResult refused = restore(backup);
  EXPECT_FALSE(refused.ok);
  EXPECT_TRUE(refused.safety_backup_failed);
  EXPECT_TRUE(refused.message.starts_with(std::string(kNoSafetyCopy) + "Backup failed: System ZidoviVuzav failed: "))
      << refused.message;
  EXPECT_EQ(refused.rollback_backup_path, std::nullopt);
  EXPECT_EQ(every_row_but_run_records(sandbox.db_file()), before);

  RestoreResult told = perform_safe_restore("9.9.9", backup, std::nullopt, true);
  EXPECT_EQ(told.message, success_text(kShopRowCount, 14));
  EXPECT_FALSE(told.safety_backup_failed);
  EXPECT_EQ(told.rollback_backup_path, std::nullopt);
  EXPECT_EQ(business_data(sandbox.db_file()), business_data(sandbox.root() / "backup.db"));
}

TEST(Restore, TheInputChoosesTheEngine) {
  BackupSandbox sandbox;
  seed_shop(sandbox.db_file());
  const std::string json = export_of(sandbox.db_file()).dump(2);
  const auto archive = make_backup(sandbox);
  auto content = read_backup_archive(archive);
  ASSERT_TRUE(content.ok());
  const std::string usb = (sandbox.root() / "usb").string();
  std::filesystem::create_directories(usb);
  std::filesystem::copy_file(archive, usb + "/SHOP.QZBACKUP");
  write_text(usb + "/shop.DB", content.value().database);
  write_text(usb + "/shop.SQLite", content.value().database);
  write_text(usb + "/shop backup.TXT", json);

  struct Case {
    const char* what;
    std::optional<std::string> file;
    std::optional<std::string> raw;
  };
  const Case cases[] = {
      {"archive in capitals", usb + "/SHOP.QZBACKUP", std::nullopt},
      {"database file, .DB", usb + "/shop.DB", std::nullopt},
      {"database file, .SQLite", usb + "/shop.SQLite", std::nullopt},
      {"JSON under any other name", usb + "/shop backup.TXT", std::nullopt},
      {"text given wins over a file", usb + "/gone.db", json},
  };
  const std::string expected = business_data(sandbox.db_file());
  for (const auto& c : cases) {
    sandbox.exec("DELETE FROM invoices; DELETE FROM users WHERE id = 2");
    RestoreResult result = restore(c.file, c.raw);
    EXPECT_EQ(result.message, success_text(kShopRowCount, 14)) << c.what;
    EXPECT_EQ(business_data(sandbox.db_file()), expected) << c.what;
  }
}

TEST(Restore, FirstRunWithoutALiveDatabaseTakesNoSafetyBackup) {
  BackupSandbox sandbox;
  seed_shop(sandbox.root() / "other-pc.db");
  const std::string json = export_of(sandbox.root() / "other-pc.db").dump();
  ASSERT_FALSE(std::filesystem::exists(sandbox.db_file()));

  RestoreResult result = restore(std::nullopt, json);
  EXPECT_EQ(result.message, success_text(kShopRowCount, 14));
  EXPECT_EQ(result.rollback_backup_path, std::nullopt);
  EXPECT_EQ(names_in(sandbox.vault()), std::vector<std::string>{});
  // The live database was created with the tables, paid amounts included.
  EXPECT_EQ(business_data(sandbox.db_file()), business_data(sandbox.root() / "other-pc.db"));
}

TEST(Restore, CommandReadsItsArgumentsAndAnswersTheRecord) {
  BackupSandbox sandbox;
  TaskRuntime runtime(1, 1);
  const std::string version = "9.9.9";
  Reply reply = restore_safe_backup_command(Json{{"filePath", nullptr}}, runtime, version);
  ASSERT_TRUE(reply.ok);
  EXPECT_EQ(reply.value, Json::parse(R"({"ok":false,"message":"No backup file selected","restored_tables":0,)"
                                     R"("restored_rows":0,"rollback_backup_path":null,"safety_backup_failed":false})"));
  reply = restore_safe_backup_command(Json{{"filePath", "/x.db"}, {"rawContent", 7}}, runtime, version);
  EXPECT_EQ(reply.error, "invalid args `rawContent` for command `restore_safe_backup`: invalid type: integer `7`, expected a string");
  reply = restore_safe_backup_command(Json{{"filePath", "/x.db"}, {"withoutSafetyCopy", "yes"}}, runtime, version);
  EXPECT_EQ(reply.error,
            "invalid args `withoutSafetyCopy` for command `restore_safe_backup`: invalid type: string \"yes\", expected a boolean");
}

// A value for a column of the given declared type, NULL now and then where
// the column allows it; texts carry quotes, line breaks and the rupee sign.
std::string random_value(std::mt19937& random, const std::string& type, bool not_null, int row) {
  std::uniform_int_distribution<int> pick(0, 9);
  if (!not_null && pick(random) == 0) return "NULL";
  if (type == "INTEGER") return std::to_string(std::uniform_int_distribution<long long>(-1000000, 1000000)(random));
  if (type == "REAL") return std::to_string(std::uniform_int_distribution<int>(-100000, 100000)(random)) + ".25";
  static const char* const pieces[] = {"Rice", "\"Ganesh\"", "it''s", "₹ 12", "line\nbreak", "ज़ीरा", " "};
  std::string text = "r" + std::to_string(row) + "-";  // unique, for the invoice number index
  for (int i = pick(random) % 4; i >= 0; --i) text += pieces[pick(random) % 7];
  std::string quoted;
  for (char c : text) quoted += c == '\'' ? std::string("''") : std::string(1, c);
  return "'" + quoted + "'";
}

// A shop with a random number of random rows in each of the fourteen tables.
void seed_random_shop(const std::filesystem::path& file, unsigned seed) {
  seed_shop(file);
  std::mt19937 random(seed);
  TestConnection db(file);
  for (std::string_view table : kRestoreTables) {
    sqlite3_stmt* info = nullptr;
    sqlite3_prepare_v2(db.get(), ("PRAGMA table_info(" + std::string(table) + ")").c_str(), -1, &info, nullptr);
    std::vector<std::tuple<std::string, std::string, bool>> columns;
    while (sqlite3_step(info) == SQLITE_ROW) {
      std::string name = reinterpret_cast<const char*>(sqlite3_column_text(info, 1));
      if (name == "id") continue;
      columns.emplace_back(name, reinterpret_cast<const char*>(sqlite3_column_text(info, 2)), sqlite3_column_int(info, 3) != 0);
    }
    sqlite3_finalize(info);
    const int rows = std::uniform_int_distribution<int>(0, 30)(random);
    for (int row = 0; row < rows; ++row) {
      std::string names, values;
      for (const auto& [name, type, not_null] : columns) {
        names += (names.empty() ? "[" : ", [") + name + "]";
        values += (values.empty() ? "" : ", ") + random_value(random, type, not_null || name == "key", row);
      }
      db.exec("INSERT INTO " + std::string(table) + " (" + names + ") VALUES (" + values + ")");
    }
  }
}

TEST(Restore, BackupThenRestoreGivesTheSameRowsInEveryTable) {
  for (unsigned seed : {1u, 2u}) {
    BackupSandbox sandbox;
    seed_random_shop(sandbox.db_file(), seed);
    const std::string backed_up = business_data(sandbox.db_file());
    const std::string exported = export_of(sandbox.db_file()).dump(2);
    const auto archive = make_backup(sandbox);
    auto content = read_backup_archive(archive);
    ASSERT_TRUE(content.ok());
    write_text(sandbox.root() / "usb" / "copy.db", content.value().database);

    for (const auto& [what, file, raw] : {std::tuple<const char*, std::optional<std::string>, std::optional<std::string>>{
                                              "archive", archive.string(), std::nullopt},
                                          {"database file", (sandbox.root() / "usb" / "copy.db").string(), std::nullopt},
                                          {"JSON export", std::nullopt, exported}}) {
      seed_random_shop(sandbox.db_file(), seed + 100);  // other data in between
      RestoreResult result = restore(file, raw);
      ASSERT_TRUE(result.ok) << what << " " << seed << ": " << result.message;
      EXPECT_EQ(result.restored_tables, 14u) << what;
      EXPECT_EQ(business_data(sandbox.db_file()), backed_up) << what << " " << seed;
    }
  }
}

// --- from a database file ----------------------------------------------------------

TEST(RestoreFromDatabaseFile, CopiesTheColumnsBothSidesHave) {
  BackupSandbox sandbox;
  seed_shop(sandbox.db_file());
  const std::string users = "CREATE TABLE users (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL, pin_hash TEXT NOT NULL, is_active INTEGER";
  struct Case {
    const char* what;
    std::string backup;
    std::uint64_t tables, rows;
    std::string check;     // a query on the live database afterwards
    std::string expected;  // its rows
  };
  const Case cases[] = {
      {"an older backup: live columns it lacks take their defaults",
       users + "); INSERT INTO users (name, pin_hash) VALUES ('Old', 'h');"
               "CREATE TABLE invoices (id INTEGER PRIMARY KEY, invoice_number TEXT, type TEXT, subtotal REAL, "
               "tax_total REAL, total REAL, status TEXT);"
               "INSERT INTO invoices VALUES (7, 'INV-1', 'GST', 10, 0, 10, 'Paid');",
       2, 2, "SELECT u.name, u.role, u.created_at, i.id, i.paid_amount, i.round_off FROM users u, invoices i",
       "name=t:Old role=t:Owner created_at=null id=i:7 paid_amount=r:0.000000 round_off=r:0.000000\n"},
      {"a newer backup: columns and tables the live side lacks stay behind",
       users + ", nickname TEXT); INSERT INTO users (name, pin_hash, nickname) VALUES ('New', 'h', 'N');"
               "CREATE TABLE loyalty (id INTEGER PRIMARY KEY, points INTEGER); INSERT INTO loyalty VALUES (1, 5);",
       1, 1, "SELECT (SELECT group_concat(name) FROM pragma_table_info('users') WHERE name = 'nickname') AS extra, "
             "(SELECT COUNT(*) FROM sqlite_master WHERE name = 'loyalty') AS tables, (SELECT COUNT(*) FROM customers) AS customers",
       "extra=null tables=i:0 customers=i:0\n"},
      {"an empty table counts, a table with no shared column does not",
       users + "); INSERT INTO users (name, pin_hash) VALUES ('A', 'h');"
               "CREATE TABLE expenses (id INTEGER PRIMARY KEY, category TEXT, amount REAL);"
               "CREATE TABLE vendors (vendor_name TEXT); INSERT INTO vendors VALUES ('x');",
       2, 1, "SELECT (SELECT COUNT(*) FROM expenses) AS expenses, (SELECT COUNT(*) FROM vendors) AS vendors",
       "expenses=i:0 vendors=i:0\n"},
      {"a table of the live columns and a generated one more, which the star of a SELECT would bring along",
       users + "); INSERT INTO users (name, pin_hash) VALUES ('A', 'h');"
               "CREATE TABLE activity_logs (id INTEGER PRIMARY KEY AUTOINCREMENT, action TEXT NOT NULL, details TEXT, "
               "created_at TEXT, loud TEXT GENERATED ALWAYS AS (upper(action)) VIRTUAL);"
               "INSERT INTO activity_logs (action) VALUES ('Login');",
       2, 2, "SELECT action, details FROM activity_logs", "action=t:Login details=null\n"},
      {"an inactive user beside one whose flag is NULL",
       users + "); INSERT INTO users (name, pin_hash, is_active) VALUES ('Off', 'h', 0), ('On', 'h', NULL);",
       1, 2, "SELECT name, is_active FROM users ORDER BY id", "name=t:Off is_active=i:0\nname=t:On is_active=null\n"},
  };
  for (const auto& c : cases) {
    auto file = backup_db(sandbox, "backup.db", c.backup);
    RestoreResult result = restore(file.string());
    EXPECT_EQ(result.message, success_text(c.rows, c.tables)) << c.what;
    TestConnection db(sandbox.db_file());
    EXPECT_EQ(rows_of(db.get(), c.check), c.expected) << c.what;
  }
}

TEST(RestoreFromDatabaseFile, RefusesUnsoundOrEmptyBackups) {
  BackupSandbox sandbox;
  seed_shop(sandbox.db_file());
  const std::string before = every_row_but_run_records(sandbox.db_file());
  struct Case {
    const char* what;
    std::string backup;
    std::string message;
  };
  const std::string no_user = "Backup database contains no active user accounts. Restore aborted to protect store data.";
  const Case cases[] = {
      {"only inactive users",
       "CREATE TABLE users (id INTEGER PRIMARY KEY, name TEXT, pin_hash TEXT, is_active INTEGER);"
       "INSERT INTO users VALUES (1, 'a', 'h', 0), (2, 'b', 'h', 0);",
       no_user},
      {"no users table", "CREATE TABLE products (id INTEGER PRIMARY KEY, name TEXT); INSERT INTO products VALUES (1, 'p');", no_user},
      {"an index that disagrees with its table",
       "CREATE TABLE users (id INTEGER PRIMARY KEY, name TEXT, pin_hash TEXT); CREATE INDEX by_name ON users(name);"
       "INSERT INTO users VALUES (1, 'a', 'h'), (2, 'b', 'h'); PRAGMA writable_schema = ON;"
       "UPDATE sqlite_master SET sql = 'CREATE INDEX by_name ON users(pin_hash)' WHERE name = 'by_name';",
       "Backup database is corrupted (row 1 missing from index by_name). Restore aborted."},
      // Its tables and indexes are declared as the live ones, so the engine
      // copies its rows and index entries as they are stored, before the
      // check, running beside the copy, has refused it.
      {"the live schema, with an index whose entries are of another column",
       std::string(::tarvenix::testing::kPageSizedSchema) + kShopRows +
           "DROP INDEX idx_invoice_number; CREATE UNIQUE INDEX idx_invoice_number ON invoices(id);"
           "PRAGMA writable_schema = ON; UPDATE sqlite_master SET sql = "
           "'CREATE UNIQUE INDEX idx_invoice_number ON invoices(invoice_number)' WHERE name = 'idx_invoice_number';",
       "Backup database is corrupted (row 1 missing from index idx_invoice_number). Restore aborted."},
  };
  for (const auto& c : cases) {
    auto file = backup_db(sandbox, "bad.sqlite", c.backup);
    EXPECT_EQ(restore(file.string()).message, c.message) << c.what;
    EXPECT_EQ(every_row_but_run_records(sandbox.db_file()), before) << c.what;
  }
}

TEST(RestoreFromDatabaseFile, ReadsOnlyTablesAndStopsAtItsDeadline) {
  BackupSandbox sandbox;
  seed_shop(sandbox.db_file());
  const std::string users = "CREATE TABLE users (id INTEGER PRIMARY KEY, name TEXT, pin_hash TEXT, is_active INTEGER);"
                            "INSERT INTO users VALUES (1, 'a', 'h', 1);";
  const std::string only_tables = "but a Tarvenix backup holds only tables and their indexes. Restore aborted.";
  struct Case {
    const char* what;
    std::string backup;
    std::string message;
  };
  const Case cases[] = {
      {"users as a view over an endless query",
       "CREATE VIEW users AS WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n) "
       "SELECT i AS id, 'u' AS name, 'h' AS pin_hash, 1 AS is_active FROM n;",
       "Backup database holds a view \"users\", " + only_tables},
      {"a trigger", users + "CREATE TABLE log (x); CREATE TRIGGER noted AFTER INSERT ON users BEGIN INSERT INTO log VALUES (1); END;",
       "Backup database holds a trigger \"noted\", " + only_tables},
      {"a virtual table", users + "CREATE VIRTUAL TABLE customers USING fts5(name);",
       "Backup database holds a virtual table \"customers\", " + only_tables},
      {"a virtual table in small letters", users + "PRAGMA writable_schema = ON; INSERT INTO sqlite_master VALUES "
                                                   "('table', 'v', 'v', 0, 'create  virtual\ntable v using fts5(x)');",
       "Backup database holds a virtual table \"v\", " + only_tables},
  };
  TestConnection live(sandbox.db_file());
  const std::string before = every_row(live.get());
  for (const auto& c : cases) {
    auto file = backup_db(sandbox, "crafted.db", c.backup);
    auto outcome = restore_from_sqlite_file(live.get(), file, {});
    ASSERT_FALSE(outcome.ok()) << c.what;
    EXPECT_EQ(outcome.error(), c.message) << c.what;
    EXPECT_EQ(every_row(live.get()), before) << c.what;
  }

  // Plain tables, but a column computed whenever it is read that takes ever
  // so long: the check is stopped at the deadline.
  // (The rows go in before the column is made so, which would compute it for each.)
  auto slow = backup_db(sandbox, "slow.db",
                        "CREATE TABLE users (id INTEGER PRIMARY KEY, name TEXT, pin_hash TEXT);"
                        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5000) "
                        "INSERT INTO users SELECT i, 'u', 'h' FROM n; PRAGMA writable_schema = ON;"
                        "UPDATE sqlite_master SET sql = 'CREATE TABLE users (id INTEGER PRIMARY KEY, name TEXT, pin_hash TEXT, "
                        "is_active INTEGER AS (length(replace(hex(zeroblob(100000 + id)), ''0'', ''ab'')) > 0) VIRTUAL)' "
                        "WHERE name = 'users';");
  const auto budget = std::chrono::seconds(2);
  auto outcome = restore_from_sqlite_file(live.get(), slow, {}, budget);
  ASSERT_FALSE(outcome.ok());
  EXPECT_EQ(outcome.error(), RestoreDeadline(budget).message());
  EXPECT_EQ(outcome.error(), "Restore stopped: the backup took longer than 2 seconds to read, far longer than a sound "
                             "backup of its size needs. Nothing was changed.");
  EXPECT_EQ(every_row(live.get()), before);
}

TEST(RestoreFromDatabaseFile, AFailingTableUndoesTheWholeCopy) {
  BackupSandbox sandbox;
  seed_shop(sandbox.db_file());
  sandbox.exec("DROP TABLE expenses");
  const std::string before = every_row_but_run_records(sandbox.db_file());
  // Two bills with one number break the live unique index on the sixth table.
  auto file = backup_db(sandbox, "twice.db",
                        "CREATE TABLE users (id INTEGER PRIMARY KEY, name TEXT, pin_hash TEXT, is_active INTEGER);"
                        "INSERT INTO users VALUES (1, 'a', 'h', 1); CREATE TABLE invoices (id INTEGER PRIMARY KEY, invoice_number TEXT, type TEXT, subtotal REAL, "
                        "tax_total REAL, total REAL); INSERT INTO invoices VALUES (1, 'INV-1', 'GST', 1, 0, 1), (2, 'INV-1', 'GST', 1, 0, 1);");
  EXPECT_EQ(restore(file.string()).message, "Failed restoring invoices: UNIQUE constraint failed: invoices.invoice_number");
  EXPECT_EQ(every_row_but_run_records(sandbox.db_file()), before);
  // Not even the missing table was created.
  TestConnection db(sandbox.db_file());
  EXPECT_EQ(db.integer("SELECT COUNT(*) FROM sqlite_master WHERE name = 'expenses'"), 0);
}

TEST(RestoreFromDatabaseFile, InvoicesKeepTheirPaidAmountsWhereTheLiveTableIsMissing) {
  BackupSandbox sandbox;
  sandbox.exec("CREATE TABLE settings ([key] TEXT PRIMARY KEY, value TEXT NOT NULL)");  // a start that got no further
  seed_shop(sandbox.root() / "backup.db");
  RestoreResult result = restore((sandbox.root() / "backup.db").string());
  EXPECT_EQ(result.message, success_text(kShopRowCount, 14));
  TestConnection db(sandbox.db_file());
  EXPECT_EQ(rows_of(db.get(), "SELECT invoice_number, status, paid_amount FROM invoices"),
            "invoice_number=t:INV-202601-0001 status=t:Unpaid paid_amount=r:40.500000\n");
}

TEST(RestoreFromDatabaseFile, CountersAndSettingsOfThisPc) {
  BackupSandbox sandbox;
  seed_shop(sandbox.root() / "backup.db");
  TestConnection(sandbox.root() / "backup.db")
      .exec("INSERT INTO settings VALUES ('customBackupDir', 'D:/from-backup'), ('lastAutoBackup', '2026-01-01T00:00:00Z');"
            "INSERT INTO customers (id, name) VALUES (9, 'x'); DELETE FROM customers WHERE id = 9;");
  struct Case {
    const char* what;
    std::optional<std::string> live_setting;
    std::string expected;
  };
  // The safety backup before each restore is written to this PC's folder too.
  const std::string keep = (sandbox.root() / "usb" / "keep").string();
  const Case cases[] = {
      {"this PC's folder is kept", keep, keep},
      {"a blank one is not", "  ", "D:/from-backup"},
      {"none leaves the backup's", std::nullopt, "D:/from-backup"},
  };
  for (const auto& c : cases) {
    seed_shop(sandbox.db_file());
    sandbox.exec("INSERT INTO invoices (id, invoice_number, type, subtotal, tax_total, total) VALUES (100, 'X', 'GST', 1, 0, 1)");
    if (c.live_setting) sandbox.exec("INSERT INTO settings VALUES ('customBackupDir', '" + *c.live_setting + "')");
    ASSERT_TRUE(restore((sandbox.root() / "backup.db").string()).ok) << c.what;
    EXPECT_EQ(sandbox.setting("customBackupDir"), c.expected) << c.what;
    EXPECT_EQ(sandbox.setting("lastAutoBackup"), "") << c.what;
    // The backup's counters, one row a table: ids it gave out are not given again.
    TestConnection db(sandbox.db_file());
    EXPECT_EQ(rows_of(db.get(), "SELECT name, seq FROM sqlite_sequence WHERE name IN ('customers', 'invoices') ORDER BY name"),
              "name=t:customers seq=i:9\nname=t:invoices seq=i:1\n")
        << c.what;
  }
}

// --- from a JSON export ------------------------------------------------------------

Json minimal_export(Json users = Json::array({{{"id", 1}, {"name", "Asha"}, {"pin_hash", "h"}}})) {
  return Json{{"data", {{"users", users}}}};
}

TEST(RestoreFromJson, ThePagesExportComesBackUnchanged) {
  BackupSandbox sandbox;
  seed_shop(sandbox.db_file());
  const std::string before = business_data(sandbox.db_file());
  Json exported = export_of(sandbox.db_file());
  exported["data"]["stock_adjustments"] = Json::array();
  sandbox.exec("DELETE FROM users; DELETE FROM invoices; UPDATE settings SET value = 'x'");

  RestoreResult result = restore(std::nullopt, exported.dump(2));
  EXPECT_EQ(result.message, success_text(kShopRowCount - 1, 14));
  std::string expected = before;
  expected.replace(expected.find("[stock_adjustments]\n") + 20, expected.find("[purchases]") - expected.find("[stock_adjustments]\n") - 20, "");
  EXPECT_EQ(business_data(sandbox.db_file()), expected);
}

TEST(RestoreFromJson, RefusesTextThatIsNoShopExport) {
  BackupSandbox sandbox;
  seed_shop(sandbox.db_file());
  const std::string before = every_row_but_run_records(sandbox.db_file());
  const std::string no_user = "Backup contains no active user accounts with PIN credentials. Restore aborted.";
  auto user = [](Json fields) {
    Json row = {{"name", "Asha"}, {"pin_hash", "h"}};
    for (auto it = fields.begin(); it != fields.end(); ++it) row[it.key()] = it.value();
    return row;
  };
  struct Case {
    const char* what;
    std::string text;
    std::string message;
  };
  const Case cases[] = {
      {"not JSON", "Tarvenix backup", "Invalid backup file. Could not parse JSON structure."},
      {"trailing text", minimal_export().dump() + " x", "Invalid backup file. Could not parse JSON structure."},
      {"too deep", "{\"data\": " + std::string(100000, '[') + std::string(100000, ']') + "}",
       "Invalid backup file. Could not parse JSON structure."},
      {"an array", "[]", "Invalid Tarvenix backup file: missing 'data' section."},
      {"no data", R"({"version": "2.0"})", "Invalid Tarvenix backup file: missing 'data' section."},
      {"data not an object", R"({"data": []})", "Invalid Tarvenix backup file: missing 'data' section."},
      {"empty data", R"({"data": {}})", "Backup file contains no data."},
      {"no users", R"({"data": {"products": []}})", "Invalid Tarvenix backup file: missing user account records."},
      {"users not an array", R"({"data": {"users": {}}})", "Invalid Tarvenix backup file: missing user account records."},
      {"no user rows", R"({"data": {"users": []}})", no_user},
      {"switched off", minimal_export({user({{"is_active", 0}}), "Asha"}).dump(), no_user},
      {"a blank PIN hash", minimal_export({user({{"pin_hash", "   "}})}).dump(), no_user},
      {"a PIN hash that is no text", minimal_export({user({{"pin_hash", 1234}})}).dump(), no_user},
      {"no name", minimal_export({{{"pin_hash", "h"}}}).dump(), no_user},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(restore(std::nullopt, c.text).message, c.message) << c.what;
    EXPECT_EQ(every_row_but_run_records(sandbox.db_file()), before) << c.what;
  }

  // Any one user who can log in is enough.
  // Only the integer 0 switches a user off.
  const Json active[] = {Json(1), Json(2), Json(nullptr), Json(true), Json(false), Json(1.5), Json(0.0), Json("0")};
  for (const Json& flag : active) {
    RestoreResult result = restore(std::nullopt, minimal_export({user({{"is_active", 0}}), user({{"is_active", flag}})}).dump());
    EXPECT_TRUE(result.ok) << flag.dump() << ": " << result.message;
  }
}

TEST(RestoreFromJson, TakesOnlyKnownTablesAndLiveColumns) {
  BackupSandbox sandbox;
  seed_shop(sandbox.db_file());
  const std::string inject = "name\") VALUES ('x'); DROP TABLE products; --";
  Json data = {
      {"users", {{{"id", 1}, {"name", "Asha"}, {"pin_hash", "h"}, {"favourite_colour", {{"a", "blue"}}}}}},
      {"customers",
       {{{"id", 4}, {"name", "Meena"}, {"notes", 12}, {"credit_limit", 18446744073709551615u}, {"Name", "wrong case"}},
        {{"id", 5}, {"name", "Kiran"}, {"balance", true}, {inject, "x"}},
        {{"id", "6"}, {"name", "Joy \"J\"\n₹"}, {"balance", " 12.5 "}, {"credit_limit", "1e3"}},
        {{"id", 7}, {"name", "Old"}, {"credit_limit", ""}}}},
      {"products; DROP TABLE users", Json::array()},
      {"Invoices", {{{"id", 1}}}},
  };
  RestoreResult result = restore(std::nullopt, Json{{"data", data}}.dump());
  // users and customers only: the other twelve tables are emptied and not counted.
  EXPECT_EQ(result.message, success_text(5, 2));
  TestConnection db(sandbox.db_file());
  EXPECT_EQ(rows_of(db.get(), "SELECT id, name, notes, credit_limit, balance FROM customers ORDER BY id"),
            "id=i:4 name=t:Meena notes=t:12 credit_limit=r:18446744073709551616.000000 balance=r:0.000000\n"
            "id=i:5 name=t:Kiran notes=null credit_limit=r:0.000000 balance=r:1.000000\n"
            "id=i:6 name=t:Joy \"J\"\n₹ notes=null credit_limit=r:1000.000000 balance=r:12.500000\n"
            "id=i:7 name=t:Old notes=null credit_limit=t: balance=r:0.000000\n");
  EXPECT_EQ(rows_of(db.get(), "SELECT (SELECT COUNT(*) FROM products) AS p, (SELECT COUNT(*) FROM invoices) AS i, "
                              "(SELECT COUNT(*) FROM stock_movements) AS m, (SELECT COUNT(*) FROM sqlite_master WHERE "
                              "name IN ('users', 'products')) AS kept"),
            "p=i:0 i=i:0 m=i:0 kept=i:2\n");
}

// The export of the seeded shop with one thing in it spoiled.
std::string spoiled_export(const std::filesystem::path& file, const std::function<void(Json& data)>& spoil) {
  Json exported = export_of(file);
  spoil(exported["data"]);
  return exported.dump();
}

TEST(RestoreFromJson, ChecksEveryRowBeforeDeletingAnything) {
  BackupSandbox sandbox;
  seed_shop(sandbox.db_file());
  const auto file = sandbox.db_file();
  auto row_of = [](const char* table, std::initializer_list<std::pair<const std::string, Json>> fields) {
    return [table, fields = Json(Json::object_t(fields.begin(), fields.end()))](Json& data) { data[table].push_back(fields); };
  };
  auto stock_as = [&](const char* stock) {
    return spoiled_export(file, row_of("products", {{"name", "Salt"}, {"purchase_price", 1}, {"selling_price", 2}, {"stock", stock}}));
  };
  // The shop's own rows come first in each table, so a problem is found in the row after them.
  struct Case {
    const char* what;
    std::string text;
    std::string message;
  };
  const std::string refused = "Invalid Tarvenix backup file: ";
  const Case cases[] = {
      // the layout
      {"rows that are texts", spoiled_export(file, [](Json& d) { d["customers"] = {"a", "b"}; }),
       refused + "customers row 1: not an object"},
      {"a table that is no list", spoiled_export(file, [](Json& d) { d["stock_movements"] = "not an array"; }),
       refused + "stock_movements is not a list of rows"},
      {"a table given twice", R"({"data": {"users": [{"name": "A", "pin_hash": "h"}], "customers": [], "customers": []}})",
       refused + "customers is given twice"},
      {"data given twice", R"({"data": {"users": [{"name": "A", "pin_hash": "h"}]}, "data": {}})", refused + "data is given twice"},
      // the values
      {"a number as text that is none", stock_as("lots"), refused + "products row 3: stock is not a number"},
      {"a sign without digits", stock_as("+"), refused + "products row 3: stock is not a number"},
      {"a minus without digits", stock_as(" - "), refused + "products row 3: stock is not a number"},
      {"a point without digits", stock_as("."), refused + "products row 3: stock is not a number"},
      {"an exponent without digits before it", stock_as("e5"), refused + "products row 3: stock is not a number"},
      {"a list for a number", spoiled_export(file, row_of("products", {{"name", "Salt"}, {"purchase_price", 1}, {"selling_price", 2}, {"stock", {1, 2, 3}}})),
       refused + "products row 3: stock holds a list or an object"},
      {"an object for a name", spoiled_export(file, row_of("customers", {{"name", {{"a", {1, 2}}}}})),
       refused + "customers row 3: name holds a list or an object"},
      {"a required column missing", spoiled_export(file, row_of("purchase_items", {{"name", "Dal"}, {"product_id", 2}, {"quantity", 1}, {"purchase_price", 1}, {"total", 1}})),
       refused + "purchase_items row 2: purchase_id is required"},
      {"a required column null", spoiled_export(file, row_of("vendors", {{"name", nullptr}})), refused + "vendors row 2: name is required"},
      {"a column given twice", R"({"data": {"users": [{"name": "A", "pin_hash": "h"}, {"name": "B", "name": "C", "pin_hash": "h"}]}})",
       refused + "users row 2: name is given twice"},
      {"an id that is no whole number", spoiled_export(file, row_of("expenses", {{"id", 1.5}, {"category", "Tea"}, {"amount", 10}})),
       refused + "expenses row 2: id is not a whole number"},
      {"an id as text", spoiled_export(file, row_of("expenses", {{"id", "two"}, {"category", "Tea"}, {"amount", 10}})),
       refused + "expenses row 2: id is not a whole number"},
      // what the spoiled text is read as first
      {"a wrong row in a text that is not JSON", "{\"data\": {\"users\": [1]}", "Invalid backup file. Could not parse JSON structure."},
      {"a wrong row beside no user", R"({"data": {"users": [{"name": "A"}], "customers": [1]}})",
       "Backup contains no active user accounts with PIN credentials. Restore aborted."},
  };
  TestConnection live(file);
  const std::string before = every_row(live.get());
  for (const auto& c : cases) {
    RowChanges changes(live.get());
    auto outcome = restore_from_json_backup(live.get(), c.text, {{"customBackupDir", "/media/usb"}});
    ASSERT_FALSE(outcome.ok()) << c.what;
    EXPECT_EQ(outcome.error(), c.message) << c.what;
    EXPECT_EQ(changes.count, 0) << c.what << ": not one row was deleted or inserted";
    EXPECT_EQ(every_row(live.get()), before) << c.what;
  }
}

TEST(RestoreFromJson, AMillionRowsWithAWrongLastOneAreRefusedBeforeAnyInsert) {
  BackupSandbox sandbox;
  seed_shop(sandbox.db_file());
  std::string text = R"({"data": {"users": [{"id": 1, "name": "Asha", "pin_hash": "h", "is_active": 1}], "customers": [)";
  constexpr int kRows = 1'000'000;
  for (int i = 1; i < kRows; ++i) {
    text += R"({"id": )" + std::to_string(i) + R"(, "name": "Customer )" + std::to_string(i) +
            R"(", "phone": "98000)" + std::to_string(i) + R"(", "balance": 12.5, "notes": null, "created_at": "2026-01-01"}, )";
  }
  text += R"({"id": 1000000, "name": "Last", "balance": "a lot"}]}})";
  TestConnection live(sandbox.db_file());
  const std::string before = every_row(live.get());
  RowChanges changes(live.get());
  auto start = std::chrono::steady_clock::now();
  auto outcome = restore_from_json_backup(live.get(), text, {});
  std::printf("refused %d rows in %.2f s\n", kRows,
              std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  ASSERT_FALSE(outcome.ok());
  EXPECT_EQ(outcome.error(), "Invalid Tarvenix backup file: customers row 1000000: balance is not a number");
  EXPECT_EQ(changes.count, 0);
  EXPECT_EQ(every_row(live.get()), before);
}

TEST(RestoreFromJson, ARowThatCannotBeInsertedUndoesEverything) {
  BackupSandbox sandbox;
  seed_shop(sandbox.db_file());
  const std::string keep = (sandbox.root() / "usb" / "keep").string();  // the safety backup goes there too
  sandbox.exec("INSERT OR REPLACE INTO settings VALUES ('customBackupDir', '" + keep + "')");
  const std::string before = every_row_but_run_records(sandbox.db_file());
  Json users = {{{"id", 1}, {"name", "Asha"}, {"pin_hash", "h"}}};
  // Two rows with one id pass the check of each row, and fail at the insert.
  Json data = {{"users", users}, {"customers", {{{"id", 3}, {"name", "a"}}, {{"id", 3}, {"name", "b"}}}}};
  EXPECT_EQ(restore(std::nullopt, Json{{"data", data}}.dump()).message,
            "Failed inserting row in customers: UNIQUE constraint failed: customers.id");
  EXPECT_EQ(every_row_but_run_records(sandbox.db_file()), before);
  // With a sound file, this PC's folder outlives the export's settings rows.
  data = {{"users", users}, {"settings", {{{"key", "customBackupDir"}, {"value", "E:/old"}}, {{"key", "lastAutoBackup"}, {"value", "x"}}}}};
  EXPECT_TRUE(restore(std::nullopt, Json{{"data", data}}.dump()).ok);
  TestConnection db(sandbox.db_file());
  EXPECT_EQ(rows_of(db.get(), "SELECT * FROM settings"), "key=t:customBackupDir value=t:" + keep + "\n");
}

// --- statements after the tables ---------------------------------------------------

// An authorizer that refuses what `refused` says of an action and its
// arguments (the table or pragma, its argument, the database).
using Refusal = bool (*)(int action, std::string_view first, std::string_view second, std::string_view database);

int refuse(void* refused, int action, const char* first, const char* second, const char* database, const char*) {
  auto text = [](const char* value) { return std::string_view(value ? value : ""); };
  return reinterpret_cast<Refusal>(refused)(action, text(first), text(second), text(database)) ? SQLITE_DENY : SQLITE_OK;
}

TEST(RestoreTransaction, AFailedReadOrWriteAfterTheCheckUndoesEverything) {
  BackupSandbox sandbox;
  seed_shop(sandbox.root() / "backup.db");
  TestConnection(sandbox.root() / "backup.db").exec("INSERT INTO settings VALUES ('lastAutoBackup', '2026-01-01T00:00:00Z')");
  const std::string json = export_of(sandbox.root() / "backup.db").dump();
  // Each failure stands in for one the disk or the engine could give; the
  // live database is the same shop with one more bill.
  struct Case {
    const char* what;
    bool from_json;
    const char* trigger;  // on the live database, or nullptr
    Refusal refused;      // refused to the restore's connection, or nullptr
    std::string message;
  };
  const char* const no_folder =
      "CREATE TRIGGER t BEFORE INSERT ON settings WHEN NEW.[key] = 'customBackupDir' BEGIN SELECT RAISE(ABORT, 'disk I/O said no'); END";
  const Refusal counters = [](int action, std::string_view table, std::string_view, std::string_view) {
    return (action == SQLITE_INSERT || action == SQLITE_DELETE) && table == "sqlite_sequence";
  };
  const Refusal backup_counters = [](int action, std::string_view table, std::string_view, std::string_view database) {
    return action == SQLITE_READ && (table == "sqlite_master" || table == "sqlite_schema") && database == "restore_src";
  };
  const Refusal live_expenses = [](int action, std::string_view pragma, std::string_view table, std::string_view database) {
    return action == SQLITE_PRAGMA && pragma == "table_info" && table == "expenses" && database == "main";
  };
  const Refusal backup_expenses = [](int action, std::string_view pragma, std::string_view table, std::string_view database) {
    return action == SQLITE_PRAGMA && pragma == "table_info" && table == "expenses" && database == "restore_src";
  };
  const Case cases[] = {
      {"writing the id counters", false, nullptr, counters, "Failed restoring the id counters: not authorized"},
      {"reading the backup's id counters", false, nullptr, backup_counters,
       "Failed restoring the id counters: access to restore_src.sqlite_master.name is prohibited"},
      {"reading a live table's columns", false, nullptr, live_expenses, "Failed reading the live columns of expenses: not authorized"},
      {"reading a live table's columns, from JSON", true, nullptr, live_expenses,
       "Failed reading the live columns of expenses: not authorized"},
      {"reading a backup table's columns", false, nullptr, backup_expenses, "Failed restoring expenses: not authorized"},
      {"this PC's extra folder", false, no_folder, nullptr, "Failed keeping this PC's customBackupDir setting: disk I/O said no"},
      {"this PC's extra folder, from JSON", true, no_folder, nullptr,
       "Failed keeping this PC's customBackupDir setting: disk I/O said no"},
      {"the last backup time", false,
       "CREATE TRIGGER t BEFORE DELETE ON settings WHEN OLD.[key] = 'lastAutoBackup' BEGIN SELECT RAISE(ABORT, 'disk I/O said no'); END",
       nullptr, "Failed forgetting the last automatic backup time: disk I/O said no"},
  };
  for (const auto& c : cases) {
    seed_shop(sandbox.db_file());
    sandbox.exec("INSERT INTO invoices (invoice_number, type, subtotal, tax_total, total) VALUES ('INV-2', 'GST', 1, 0, 1);"
                 "INSERT INTO expenses (category, amount) VALUES ('Tea', 20); DELETE FROM settings WHERE [key] = 'lastAutoBackup'");
    if (c.trigger) sandbox.exec(c.trigger);
    TestConnection live(sandbox.db_file());
    const std::string before = every_row(live.get());
    if (c.refused) sqlite3_set_authorizer(live.get(), refuse, reinterpret_cast<void*>(c.refused));
    const PreservedSettings preserved = {{"customBackupDir", "/media/usb/keep"}};
    auto outcome = c.from_json ? restore_from_json_backup(live.get(), json, preserved)
                               : restore_from_sqlite_file(live.get(), sandbox.root() / "backup.db", preserved);
    ASSERT_FALSE(outcome.ok()) << c.what;
    EXPECT_EQ(outcome.error(), c.message) << c.what;
    sqlite3_set_authorizer(live.get(), nullptr, nullptr);
    EXPECT_EQ(every_row(live.get()), before) << c.what;
  }
}

// --- page by page, from an archive of the live layout -----------------------------

// The seeded shop in a file whose tables start on other pages than a fresh
// file's (a table made first and dropped again): the same layout, stored
// elsewhere.
void seed_shop_on_other_pages(const std::filesystem::path& file) {
  for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(file.string() + suffix);
  TestConnection db(file);
  db.exec("CREATE TABLE scratch (x)");
  db.exec(::tarvenix::testing::kPageSizedSchema);
  db.exec("PRAGMA journal_mode = WAL; DROP TABLE scratch");
  db.exec(kShopRows);
}

// Where each known table of the file starts.
std::string root_pages(const std::filesystem::path& file) {
  TestConnection db(file);
  std::string known;
  for (std::string_view table : kRestoreTables) known += (known.empty() ? "'" : ", '") + std::string(table) + "'";
  return rows_of(db.get(), "SELECT name, rootpage FROM sqlite_schema WHERE name IN (" + known + ") ORDER BY name");
}

// The database of an archive written to `file`.
void write_database_of(const std::filesystem::path& archive, const std::filesystem::path& file) {
  auto content = read_backup_archive(archive);
  ASSERT_TRUE(content.ok()) << content.error();
  write_text(file, content.value().database);
}

TEST(RestoreByPages, AnArchiveOfTheLiveLayoutBecomesTheLiveFilePageForPage) {
  for (unsigned seed : {5u, 6u}) {
    BackupSandbox sandbox;
    seed_random_shop(sandbox.db_file(), seed);
    // The backup's own extra folder, where the backup below writes a copy too.
    const std::string backup_folder = (sandbox.root() / "usb" / "from-backup").string();
    const std::string this_pcs_folder = (sandbox.root() / "usb" / "keep").string();
    sandbox.exec("INSERT INTO customers (id, name) VALUES (900, 'gone'); DELETE FROM customers WHERE id = 900;"
                 "INSERT OR REPLACE INTO settings VALUES ('customBackupDir', '" + backup_folder + "')");
    const auto archive = make_backup(sandbox);
    const auto copy = sandbox.root() / "usb" / "copy.db";
    write_database_of(archive, copy);
    // What the restore must give: the backup, every row of every table and
    // the engine's counters to the last bit, but for this PC's folder and
    // the time of the last automatic backup.
    const auto expected = sandbox.root() / "expected.db";
    write_database_of(archive, expected);
    TestConnection(expected).exec("INSERT OR REPLACE INTO settings VALUES ('customBackupDir', '" + this_pcs_folder + "');"
                                  "DELETE FROM settings WHERE [key] = 'lastAutoBackup'");

    // The database file restored table by table counts what the page copy must count.
    auto live_on_other_pages = [&sandbox, &this_pcs_folder] {
      seed_shop_on_other_pages(sandbox.db_file());
      sandbox.exec("INSERT OR REPLACE INTO settings VALUES ('customBackupDir', '" + this_pcs_folder + "')");
    };
    live_on_other_pages();
    const std::string live_pages = root_pages(sandbox.db_file());
    RestoreResult by_tables = restore(copy.string());
    ASSERT_TRUE(by_tables.ok) << by_tables.message;
    EXPECT_EQ(root_pages(sandbox.db_file()), live_pages) << "table by table, the live tables stay where they are";

    live_on_other_pages();
    ASSERT_NE(root_pages(sandbox.db_file()), root_pages(expected));
    TestConnection page(sandbox.db_file());  // the page's own connection, open all along
    EXPECT_EQ(page.integer("SELECT COUNT(*) FROM customers"), 2);
    RestoreResult result = restore(archive.string());

    ASSERT_TRUE(result.ok) << result.message;
    EXPECT_EQ(result.message, by_tables.message) << seed;
    EXPECT_EQ(result.restored_rows, by_tables.restored_rows);
    EXPECT_EQ(root_pages(sandbox.db_file()), root_pages(expected)) << "the backup's pages";
    {
      TestConnection live(sandbox.db_file()), want(expected);
      EXPECT_EQ(every_row(live.get()), every_row(want.get())) << seed;
      EXPECT_EQ(live.integer("SELECT COUNT(*) FROM pragma_integrity_check WHERE integrity_check = 'ok'"), 1);
      EXPECT_EQ(page.integer("SELECT COUNT(*) FROM customers"), want.integer("SELECT COUNT(*) FROM customers"));
    }
    EXPECT_EQ(names_in(sandbox.temp() / kRestoreWorkFolderName), std::vector<std::string>{});
  }
}

TEST(RestoreByPages, ALayoutThatDiffersIsRestoredTableByTable) {
  struct Case {
    const char* what;
    const char* on_backup;  // run on the live database before the archive is made
    const char* on_live;    // run on the live database before the restore
    std::string check;      // a query on the live database afterwards
    std::string expected;   // its rows
  };
  const Case cases[] = {
      {"the live database has an index more", "", "CREATE INDEX by_phone ON customers(phone)",
       "SELECT name FROM sqlite_schema WHERE name = 'by_phone'", "name=t:by_phone\n"},
      {"the backup has a table more", "CREATE TABLE loyalty (id INTEGER PRIMARY KEY, points INTEGER)", "",
       "SELECT COUNT(*) AS n FROM sqlite_schema WHERE name = 'loyalty'", "n=i:0\n"},
      {"the live file has another user version", "", "PRAGMA user_version = 7", "PRAGMA user_version", "user_version=i:7\n"},
      {"the backup has pages of another size",
       "PRAGMA journal_mode = DELETE; PRAGMA page_size = 8192; VACUUM; PRAGMA journal_mode = WAL", "",
       "PRAGMA page_size", "page_size=i:4096\n"},
      {"neither has the paid amounts, which the restore adds", "ALTER TABLE invoices DROP COLUMN paid_amount",
       "ALTER TABLE invoices DROP COLUMN paid_amount",
       "SELECT invoice_number, paid_amount FROM invoices", "invoice_number=t:INV-202601-0001 paid_amount=r:0.000000\n"},
  };
  for (const auto& c : cases) {
    BackupSandbox sandbox;
    seed_shop(sandbox.db_file());
    sandbox.exec(c.on_backup);
    const std::string backed_up = rows_of(TestConnection(sandbox.db_file()).get(), "SELECT * FROM customers");
    const auto archive = make_backup(sandbox);
    seed_shop_on_other_pages(sandbox.db_file());
    sandbox.exec("DELETE FROM customers WHERE id = 1;" + std::string(c.on_live));
    const std::string live_pages = root_pages(sandbox.db_file());

    RestoreResult result = restore(archive.string());
    EXPECT_EQ(result.message, success_text(kShopRowCount, 14)) << c.what;
    EXPECT_EQ(root_pages(sandbox.db_file()), live_pages) << c.what;
    TestConnection db(sandbox.db_file());
    EXPECT_EQ(rows_of(db.get(), "SELECT * FROM customers"), backed_up) << c.what;
    EXPECT_EQ(rows_of(db.get(), c.check), c.expected) << c.what;
  }
}

// `database` with the first `from` in its page `page` (counted from 1) made `to`.
std::string spoil_page(std::string database, std::int64_t page, const std::string& from, const std::string& to) {
  const std::size_t start = static_cast<std::size_t>(page - 1) * 4096;
  const std::size_t at = database.find(from, start);
  EXPECT_TRUE(at != std::string::npos && at + from.size() <= start + 4096) << from;
  if (at != std::string::npos) database.replace(at, from.size(), to);
  return database;
}

TEST(RestoreByPages, ARefusedBackupOfTheLiveLayoutLeavesTheLiveDatabaseUntouched) {
  BackupSandbox sandbox;
  seed_shop(sandbox.db_file());
  // Enough rows that the copy takes many steps beside the check.
  sandbox.exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000) "
               "INSERT INTO activity_logs (action, details) SELECT 'Invoice Created', hex(randomblob(200)) FROM n");
  const auto archive = make_backup(sandbox);
  auto content = read_backup_archive(archive);
  ASSERT_TRUE(content.ok());
  const auto file = sandbox.root() / "usb" / "good.db";
  write_text(file, content.value().database);
  const std::int64_t index_page =
      TestConnection(file).integer("SELECT rootpage FROM sqlite_schema WHERE name = 'idx_invoice_number'");

  // A sound file of the live layout in which no one can log in.
  const auto inactive = sandbox.root() / "usb" / "inactive.db";
  write_text(inactive, content.value().database);
  TestConnection(inactive).exec("PRAGMA journal_mode = DELETE; UPDATE users SET is_active = 0");

  struct Case {
    const char* what;
    std::string database;
    std::string message;
  };
  const Case cases[] = {
      {"an index entry that is not its row's",
       spoil_page(content.value().database, index_page, "INV-202601-0001", "INV-202601-9001"),
       "Backup database is corrupted (row 1 missing from index idx_invoice_number). Restore aborted."},
      {"no one who can log in", platform::read_file(inactive).value_or(""),
       "Backup database contains no active user accounts. Restore aborted to protect store data."},
  };
  seed_shop_on_other_pages(sandbox.db_file());
  sandbox.exec("INSERT OR REPLACE INTO settings VALUES ('customBackupDir', '" + (sandbox.root() / "usb" / "keep").string() + "')");
  const std::string before = every_row_but_run_records(sandbox.db_file());
  for (const auto& c : cases) {
    const std::string& database = c.database;
    BackupManifest manifest = content.value().manifest;
    manifest.sha256_db = sha256_hex(database);
    manifest.raw_db_bytes = database.size();
    const auto spoiled = sandbox.root() / "usb" / "spoiled.qzbackup";
    write_text(spoiled, compress_backup(manifest, database).value());

    RestoreResult result = restore(spoiled.string());
    EXPECT_FALSE(result.ok) << c.what;
    EXPECT_EQ(result.message, c.message) << c.what;
    EXPECT_EQ(every_row_but_run_records(sandbox.db_file()), before) << c.what;
    EXPECT_EQ(names_in(sandbox.temp() / kRestoreWorkFolderName), std::vector<std::string>{}) << c.what;
  }
}

// --- beside the page's connection --------------------------------------------------

// The engines that take the live database's write lock themselves: the
// JSON export's transaction and the page copy of an archive's database (a
// copy of the live file, the layout being the same).
struct LockingEngine {
  const char* what;
  std::function<Result<RestoreCounts>(sqlite3* live)> restore;
};

std::vector<LockingEngine> locking_engines(const BackupSandbox& sandbox) {
  const std::string json = export_of(sandbox.db_file()).dump();
  const auto extracted = sandbox.root() / "extracted.db";
  std::filesystem::remove(extracted);
  TestConnection(sandbox.db_file()).exec("VACUUM INTO '" + extracted.string() + "'");
  return {{"JSON export", [json](sqlite3* live) { return restore_from_json_backup(live, json, {}); }},
          {"page copy", [extracted](sqlite3* live) { return restore_from_extracted_database(live, extracted, {}); }}};
}

TEST(RestoreConcurrency, WaitsForThePagesWriteAndLeavesItsReadersTheirSnapshot) {
  BackupSandbox sandbox;
  seed_shop(sandbox.db_file());
  for (const auto& engine : locking_engines(sandbox)) {
    seed_shop(sandbox.db_file());
    TestConnection page(sandbox.db_file());
    page.exec("INSERT INTO customers (name) VALUES ('walk-in')");
    TestConnection reader(sandbox.db_file());
    reader.exec("BEGIN; SELECT COUNT(*) FROM customers;");

    // The page holds the write lock for a moment, as a bill being saved does.
    page.exec("BEGIN IMMEDIATE; INSERT INTO customers (name) VALUES ('second walk-in');");
    std::thread commit_later([&page] {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      page.exec("COMMIT");
    });
    TestConnection live(sandbox.db_file());
    // Long enough for the page's write; the final checkpoint then waits as
    // long for the open read.
    sqlite3_busy_timeout(live.get(), 1000);
    auto outcome = engine.restore(live.get());
    commit_later.join();
    ASSERT_TRUE(outcome.ok()) << engine.what << ": " << outcome.error();
    EXPECT_EQ(outcome.value().rows, kShopRowCount) << engine.what;

    // The open read still sees the data of its start; then the restored ones.
    EXPECT_EQ(reader.integer("SELECT COUNT(*) FROM customers"), 3) << engine.what;
    reader.exec("COMMIT");
    EXPECT_EQ(reader.integer("SELECT COUNT(*) FROM customers"), 2) << engine.what;
    EXPECT_EQ(page.integer("SELECT COUNT(*) FROM customers WHERE name LIKE '%walk-in'"), 0) << engine.what;
  }
}

TEST(RestoreConcurrency, AWriteLockHeldPastTheTimeOutFailsTheRestoreCleanly) {
  BackupSandbox sandbox;
  seed_shop(sandbox.db_file());
  for (const auto& engine : locking_engines(sandbox)) {
    TestConnection page(sandbox.db_file());
    page.exec("BEGIN IMMEDIATE; DELETE FROM customers;");

    TestConnection live(sandbox.db_file());
    sqlite3_busy_timeout(live.get(), 100);
    auto outcome = engine.restore(live.get());
    ASSERT_FALSE(outcome.ok()) << engine.what;
    EXPECT_EQ(outcome.error(), "Failed starting restore transaction: database is locked") << engine.what;
    page.exec("ROLLBACK");
    EXPECT_EQ(page.integer("SELECT COUNT(*) FROM customers"), 2) << engine.what;
  }
}

}  // namespace
}  // namespace tarvenix::backup
