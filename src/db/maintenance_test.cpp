/*
 * Exercises the integrity report and the log checkpoint against real SQLite files in a temporary
 * data home. Each test puts the file into a known state, missing, healthy, empty, overwritten or
 * with a filled log, then calls the production function, which opens its own connection to the
 * same path. Fixture connections are closed before a file's bytes or size are examined, except in
 * the checkpoint test, which needs one open.
 */
#include "db/maintenance.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "db/test_support.h"

namespace tarvenix {
namespace {

using testing::TempDataHome;
using testing::TestConnection;

// The report as compact JSON, so one string comparison covers the values, the key names and their
// order.
std::string report_text() { return dump_compact(check_db_integrity()); }

// A database with the given number of users, invoices and products, closed
// again so that everything lies in the main file.
void make_database(const std::filesystem::path& file, int users, int invoices, int products) {
  TestConnection db(file);
  db.exec(testing::kFixtureSchema);
  // One transaction around all the inserts avoids a separate commit for each row.
  db.exec("BEGIN");
  for (int i = 0; i < users; ++i) db.exec("INSERT INTO users (name, pin_hash) VALUES ('u', 'h')");
  for (int i = 0; i < invoices; ++i) {
    db.exec("INSERT INTO invoices (invoice_number, type, subtotal, tax_total, total) VALUES ('INV-" +
            std::to_string(i) + "', 'GST', 1, 0, 1)");
  }
  for (int i = 0; i < products; ++i) {
    // Zero-padding each name to 500 characters makes 50 rows take at least 25,000 bytes, so the
    // table spreads over several pages.
    db.exec("INSERT INTO products (name, stock) VALUES (printf('%0500d', " + std::to_string(i) + "), 1)");
  }
  db.exec("COMMIT");
}

// --- integrity report ----------------------------------------------------------

TEST(IntegrityReport, MissingFileIsNotYetInitializedAndStaysMissing) {
  TempDataHome home;
  EXPECT_EQ(report_text(), R"({"ok":true,"message":"Database not yet initialized","db_exists":false,"db_path":")" +
                               home.db_file().string() +
                               R"(","db_size_bytes":0,"users_count":0,"invoices_count":0,"products_count":0})");
  // The size lookup returns before any connection is opened; opening would have created the file.
  EXPECT_FALSE(std::filesystem::exists(home.db_file()));
}

TEST(IntegrityReport, HealthyFileReportsItsSizeAndCountsInKeyOrder) {
  TempDataHome home;
  make_database(home.db_file(), 2, 10, 50);
  auto size = std::filesystem::file_size(home.db_file());
  ASSERT_GT(size, 0u);
  EXPECT_EQ(report_text(), R"({"ok":true,"message":"Database integrity check passed","db_exists":true,"db_path":")" +
                               home.db_file().string() + R"(","db_size_bytes":)" + std::to_string(size) +
                               R"(,"users_count":2,"invoices_count":10,"products_count":50})");
}

TEST(IntegrityReport, FilesThatAreNotHealthyDatabases) {
  TempDataHome home;
  std::filesystem::create_directories(home.app_dir());

  // An empty file passes: the engine treats it as a new database without tables.
  { std::ofstream empty(home.db_file()); }
  IntegrityReport report = run_integrity_check();
  EXPECT_TRUE(report.ok);
  EXPECT_EQ(report.message, "Database integrity check passed");
  EXPECT_TRUE(report.db_exists);
  EXPECT_EQ(report.db_size_bytes, 0u);
  // The counts come out as 0 because the tables are missing and count_rows treats a failed prepare
  // as no rows.
  EXPECT_EQ(report.users_count + report.invoices_count + report.products_count, 0);

  std::ofstream(home.db_file(), std::ios::trunc) << std::string(8192, 'x');
  report = run_integrity_check();
  EXPECT_FALSE(report.ok);
  // The text after the colon is SQLite's own: the file lacks a database header, so the quick check
  // cannot even start and yields no report row.
  EXPECT_EQ(report.message, "Database integrity verification failed: file is not a database");
  EXPECT_TRUE(report.db_exists);
  EXPECT_EQ(report.db_size_bytes, 8192u);
}

TEST(IntegrityReport, DamagedPagesAreReportedByTheFirstProblemLine) {
  TempDataHome home;
  make_database(home.db_file(), 2, 10, 50);
  std::int64_t page_size = 0;
  std::int64_t root_page = 0;
  {
    // This connection lives in its own block so that it is closed before the file is changed
    // underneath it.
    TestConnection db(home.db_file());
    page_size = db.integer("PRAGMA page_size");
    root_page = db.integer("SELECT rootpage FROM sqlite_master WHERE name = 'products'");
  }
  // Overwrite the page header of the products table with a page type that
  // does not exist.
  std::fstream file(home.db_file(), std::ios::in | std::ios::out | std::ios::binary);
  // SQLite numbers pages from 1, hence the subtraction: with 4096-byte pages, root page 5 would
  // start at byte 16384.
  file.seekp((root_page - 1) * page_size);
  file.write("\xff\xff\xff\xff", 4);
  // Closing flushes the stream's buffer; without it the check could still read the undamaged page.
  file.close();

  IntegrityReport report = run_integrity_check();
  EXPECT_FALSE(report.ok);
  // Only the first problem: the unused pages that follow from it are not listed.
  EXPECT_EQ(report.message, "Database corruption detected: *** in database main ***\nPage " +
                                std::to_string(root_page) + ": btreeInitPage() returns error code 11");
  EXPECT_TRUE(report.db_exists);
  // A failed check returns before counting, so even the undamaged users and invoices tables report
  // 0.
  EXPECT_EQ(report.users_count + report.invoices_count + report.products_count, 0);
}

// --- checkpoint ----------------------------------------------------------------

TEST(Checkpoint, NoFileIsASuccessThatCreatesNothing) {
  TempDataHome home;
  Reply reply = checkpoint_db();
  EXPECT_TRUE(reply.ok) << reply.error;
  EXPECT_TRUE(reply.value.is_null());
  EXPECT_FALSE(std::filesystem::exists(home.db_file()));
}

TEST(Checkpoint, MovesTheLogIntoTheFileAndTruncatesIt) {
  TempDataHome home;
  // The page's connection stays open, as in the running program, so closing
  // a connection does not checkpoint by itself.
  TestConnection page(home.db_file());
  // With automatic checkpoints off, the inserted rows stay in the log until checkpoint_db moves
  // them.
  page.exec("PRAGMA journal_mode = WAL; PRAGMA wal_autocheckpoint = 0");
  page.exec(testing::kFixtureSchema);
  page.exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
            "INSERT INTO products (name) SELECT printf('%0200d', i) FROM n");
  std::filesystem::path wal = home.db_file().string() + "-wal";
  // The names alone come to 2000 × 200 = 400,000 bytes, and the log adds page and frame overhead,
  // so a smaller log would mean the rows had gone elsewhere.
  ASSERT_GT(std::filesystem::file_size(wal), 400'000u);

  Reply reply = checkpoint_db();
  EXPECT_TRUE(reply.ok) << reply.error;
  // TRUNCATE mode cuts the log to zero bytes but leaves the file in place, so its size can still
  // be read.
  EXPECT_EQ(std::filesystem::file_size(wal), 0u);
  // A second connection finds all the rows although the log is empty, so they must now lie in the
  // main file.
  EXPECT_EQ(TestConnection(home.db_file()).integer("SELECT count(*) FROM products"), 2000);
  EXPECT_GT(std::filesystem::file_size(home.db_file()), 400'000u);
}

}  // namespace
}  // namespace tarvenix
