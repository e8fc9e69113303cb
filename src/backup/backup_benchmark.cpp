// Times one backup of a shop database of about 100 MB (every table of the
// page's schema filled with varied rows) to three folders, against what the
// same machine needs for the bare minimum of that work: "VACUUM INTO" of the
// same database plus "gzip -6" of the snapshot. With "restore", times instead
// the restore of that shop's archive over the live database, its safety
// backup included.
//
//   backup_benchmark [megabytes] [runs] [restore]   (default 100 and 5; TMPDIR picks the disk)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "backup/restore.h"
#include "backup/safe_backup.h"
#include "backup/test_support.h"
#include "backup/vault.h"

namespace {

using tarvenix::backup::testing::BackupSandbox;
using tarvenix::testing::TestConnection;
using Clock = std::chrono::steady_clock;

const char* const kWords[] = {"Basmati", "Rice",  "Toor",   "Dal",    "Sunflower", "Oil",    "Atta",  "Sugar",
                              "Tea",     "Ghee",  "Masala", "Haldi",  "Jeera",     "Soap",   "Paste", "Biscuit",
                              "Namkeen", "Paneer", "Curd",  "Butter", "Maida",     "Besan",  "Poha",  "Rava"};
const char* const kNames[] = {"Ramesh", "Sunita", "Arjun", "Priya", "Mohan", "Kavita", "Imran", "Lakshmi", "Gurpreet",
                              "Anil", "Deepa", "Faisal"};

// Fills the database until its file reaches `megabytes`, in bills of one
// invoice with its items, stock movements and an activity row, as the counter
// writes them.
void fill_shop(const TestConnection& db, std::size_t megabytes) {
  std::mt19937 random(42);
  auto word = [&] { return std::string(kWords[random() % std::size(kWords)]); };
  auto name = [&] { return std::string(kNames[random() % std::size(kNames)]); };
  auto money = [&](int most) { return std::to_string(random() % most) + "." + std::to_string(random() % 100); };
  db.exec("PRAGMA journal_mode = WAL");
  db.exec(tarvenix::testing::kPageSizedSchema);
  db.exec("BEGIN");
  db.exec("INSERT INTO users (name, pin_hash, role) VALUES ('Owner', 'hash', 'Owner')");
  db.exec("INSERT INTO settings VALUES ('businessName', 'Sharma General Stores')");
  for (int i = 1; i <= 5000; ++i) {
    db.exec("INSERT INTO products (name, sku, barcode, hsn, category, brand, purchase_price, selling_price, mrp, "
            "stock, gst_rate, created_at) VALUES ('" + word() + " " + word() + " " + std::to_string(random() % 5 + 1) +
            "kg', 'SKU" + std::to_string(i) + "', '890" + std::to_string(1000000000 + random() % 999999999) +
            "', '1006', '" + word() + "', '" + word() + "', " + money(500) + ", " + money(600) + ", " + money(700) +
            ", " + std::to_string(random() % 500) + ", 5, '2025-04-01T09:00:00.000Z')");
  }
  for (int i = 1; i <= 3000; ++i) {
    db.exec("INSERT INTO customers (name, phone, address, balance, created_at) VALUES ('" + name() + " " + word() +
            "', '98" + std::to_string(10000000 + random() % 89999999) + "', '" + std::to_string(random() % 300) +
            " " + word() + " Nagar', " + money(5000) + ", '2025-04-01T09:00:00.000Z')");
  }
  const std::size_t target = megabytes * 1024 * 1024;
  for (int bill = 1;; ++bill) {
    if (bill % 2000 == 1) {
      db.exec("COMMIT; BEGIN");
      if (static_cast<std::size_t>(db.integer("SELECT page_count * page_size FROM pragma_page_count, pragma_page_size")) >= target) break;
    }
    std::string number = "INV-2025" + std::to_string(10 + bill % 12) + "-" + std::to_string(bill);
    std::string at = "2025-" + std::to_string(10 + bill % 3) + "-1" + std::to_string(bill % 10) + "T1" +
                     std::to_string(bill % 10) + ":2" + std::to_string(random() % 10) + ":00.000Z";
    std::string customer = name() + " " + word();
    db.exec("INSERT INTO invoices (invoice_number, customer_id, type, subtotal, tax_total, total, paid_amount, status, "
            "created_by, created_at, customer_name, customer_phone, place_of_supply, payment_method) VALUES ('" +
            number + "', " + std::to_string(random() % 3000 + 1) + ", 'GST', " + money(5000) + ", " + money(900) +
            ", " + money(6000) + ", 0, 'Paid', 'Owner', '" + at + "', '" + customer + "', '98" +
            std::to_string(10000000 + random() % 89999999) + "', 'Maharashtra', 'UPI')");
    int lines = static_cast<int>(random() % 6) + 1;
    for (int line = 0; line < lines; ++line) {
      std::string product = std::to_string(random() % 5000 + 1);
      std::string item = word() + " " + word();
      db.exec("INSERT INTO invoice_items (invoice_id, product_id, name, quantity, price, cost_price, mrp, hsn, "
              "tax_rate, tax_amount, total) VALUES (last_insert_rowid(), " + product + ", '" + item + "', " +
              std::to_string(random() % 5 + 1) + ", " + money(600) + ", " + money(500) + ", " + money(700) +
              ", '1006', 5, " + money(50) + ", " + money(3000) + ")");
      db.exec("INSERT INTO stock_movements (product_id, movement_type, quantity, previous_stock, new_stock, "
              "reference_type, reference_id, reason, created_by, created_at) VALUES (" + product + ", 'SALE', -1, " +
              std::to_string(random() % 500 + 1) + ", " + std::to_string(random() % 500) + ", 'INVOICE', '" + number +
              "', 'Sale #" + number + "', 'Owner', '" + at + "')");
    }
    db.exec("INSERT INTO activity_logs (action, details, created_at) VALUES ('Invoice Created', 'Invoice " + number +
            " for " + customer + "', '" + at + "')");
  }
  db.exec("COMMIT");
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// VACUUM INTO on a connection with the engine's defaults, then gzip -6 of the snapshot.
double baseline_once(const std::filesystem::path& db_file, const std::filesystem::path& folder) {
  std::filesystem::path snapshot = folder / "baseline.db";
  std::filesystem::remove(snapshot);
  std::filesystem::remove(folder / "baseline.db.gz");
  auto start = Clock::now();
  {
    TestConnection db(db_file);
    db.exec("VACUUM INTO '" + snapshot.string() + "'");
  }
  std::string command = "gzip -6 -c '" + snapshot.string() + "' > '" + snapshot.string() + ".gz'";
  if (std::system(command.c_str()) != 0) {
    std::fprintf(stderr, "gzip failed\n");
    std::exit(1);
  }
  double took = seconds_since(start);
  std::filesystem::remove(snapshot);
  return took;
}

// The median time of `runs` restores of one archive of the shop, after one
// untimed run that warms the caches.
int time_restores(const BackupSandbox& sandbox, int runs) {
  auto made = tarvenix::backup::perform_safe_backup("1.0.1", "manual", std::nullopt);
  if (!made.ok) {
    std::fprintf(stderr, "backup failed: %s\n", made.message.c_str());
    return 1;
  }
  const std::string archive = made.written_files.front().string();
  std::vector<double> times;
  for (int run = 0; run <= runs; ++run) {
    auto start = Clock::now();
    auto result = tarvenix::backup::perform_safe_restore("1.0.1", archive, std::nullopt);
    double took = seconds_since(start);
    if (!result.ok) {
      std::fprintf(stderr, "restore failed: %s\n", result.message.c_str());
      return 1;
    }
    if (run > 0) times.push_back(took);
  }
  std::printf("database: %.1f MB, archive: %.1f MB\n", std::filesystem::file_size(sandbox.db_file()) / 1048576.0,
              made.size_bytes / 1048576.0);
  std::printf("runs timed: %d\n", runs);
  std::printf("restore median: %.3f s\n", median(times));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::size_t megabytes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 100;
  int runs = argc > 2 ? std::atoi(argv[2]) : 5;
  if (megabytes == 0) megabytes = 100;
  if (runs <= 0) runs = 5;

  BackupSandbox sandbox;
  const auto extra = sandbox.root() / "usb" / "Tarvenix Pro Backups";
  sandbox.write_config(tarvenix::backup::record_text(tarvenix::backup::to_json(
      tarvenix::backup::VaultConfig{extra.string(), true})));
  {
    TestConnection db(sandbox.db_file());
    fill_shop(db, megabytes);
    db.exec("PRAGMA wal_checkpoint(TRUNCATE)");
  }
  if (argc > 3 && std::string(argv[3]) == "restore") return time_restores(sandbox, runs);
  const auto baseline_folder = sandbox.root() / "baseline";
  std::filesystem::create_directories(baseline_folder);

  std::vector<double> ours, baseline;
  std::uint64_t archive_size = 0;
  for (int run = 0; run <= runs; ++run) {  // run 0 warms the caches
    auto start = Clock::now();
    auto result = tarvenix::backup::perform_safe_backup("1.0.1", "manual", std::nullopt);
    double took = seconds_since(start);
    if (!result.ok || result.targets_written.size() != 3) {
      std::fprintf(stderr, "backup failed: %s\n", result.message.c_str());
      return 1;
    }
    archive_size = result.size_bytes;
    double bare = baseline_once(sandbox.db_file(), baseline_folder);
    if (run == 0) continue;
    ours.push_back(took);
    baseline.push_back(bare);
  }

  TestConnection db(sandbox.db_file());
  std::printf("database: %.1f MB (%lld invoices, %lld items, %lld stock movements)\n",
              std::filesystem::file_size(sandbox.db_file()) / 1048576.0,
              static_cast<long long>(db.integer("SELECT COUNT(*) FROM invoices")),
              static_cast<long long>(db.integer("SELECT COUNT(*) FROM invoice_items")),
              static_cast<long long>(db.integer("SELECT COUNT(*) FROM stock_movements")));
  std::printf("archive: %.1f MB, written to 3 folders\n", archive_size / 1048576.0);
  std::printf("runs timed: %d\n", runs);
  std::printf("backup median: %.3f s\n", median(ours));
  std::printf("VACUUM INTO + gzip -6 median: %.3f s\n", median(baseline));
  std::printf("ratio: %.2f (goal: at most 1.30)\n", median(ours) / median(baseline));
  return 0;
}
