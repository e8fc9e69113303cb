// Times one backup of a shop database of about 100 MB (every table of the
// page's schema filled with varied rows) to three folders, against what the
// same machine needs for the bare minimum of that work: "VACUUM INTO" of the
// same database plus "gzip -6" of the snapshot on one core, and "pigz -6" of it
// on all cores (as the backup compresses), where pigz is installed. With
// "restore", times instead
// the restore of a shop of that many invoices from its archive over the live
// database, against gzip -d of the archive's payload plus the sqlite3 shell's
// ".restore" of the result, with the safety backup timed apart.
//
//   backup_benchmark [megabytes] [runs]           (default 100 and 5; TMPDIR picks the disk)
//   backup_benchmark restore [invoices] [runs]    (default 100000 and 5)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <sys/resource.h>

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

// One prepared statement of the fill, its values bound in order.
class Insert {
 public:
  Insert(sqlite3* db, const char* sql) : db_(db) {
    if (sqlite3_prepare_v2(db, sql, -1, &statement_, nullptr) != SQLITE_OK) throw std::runtime_error(sqlite3_errmsg(db));
  }
  ~Insert() { sqlite3_finalize(statement_); }
  Insert(const Insert&) = delete;
  Insert& operator=(const Insert&) = delete;

  template <typename... Values>
  void run(const Values&... values) {
    int index = 0;
    (bind(++index, values), ...);
    if (sqlite3_step(statement_) != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(db_));
    sqlite3_reset(statement_);
  }

 private:
  void bind(int index, const std::string& text) { sqlite3_bind_text(statement_, index, text.c_str(), -1, SQLITE_TRANSIENT); }
  void bind(int index, double number) { sqlite3_bind_double(statement_, index, number); }
  void bind(int index, int number) { sqlite3_bind_int64(statement_, index, number); }
  void bind(int index, std::int64_t number) { sqlite3_bind_int64(statement_, index, number); }

  sqlite3* db_;
  sqlite3_stmt* statement_ = nullptr;
};

// Fills the database until its file reaches `megabytes` or it holds
// `invoices` bills (0: no limit), in bills of one invoice with its items,
// stock movements and an activity row, as the counter writes them.
void fill_shop(const TestConnection& db, std::size_t megabytes, std::int64_t invoices) {
  std::mt19937 random(42);
  auto word = [&] { return std::string(kWords[random() % std::size(kWords)]); };
  auto name = [&] { return std::string(kNames[random() % std::size(kNames)]); };
  auto money = [&](int most) { return static_cast<double>(random() % most) + static_cast<double>(random() % 100) / 100; };
  auto phone = [&] { return "98" + std::to_string(10000000 + random() % 89999999); };
  db.exec("PRAGMA journal_mode = WAL");
  db.exec(tarvenix::testing::kPageSizedSchema);
  db.exec("BEGIN");
  db.exec("INSERT INTO users (name, pin_hash, role) VALUES ('Owner', 'hash', 'Owner')");
  db.exec("INSERT INTO settings VALUES ('businessName', 'Sharma General Stores')");
  {
    Insert product(db.get(),
                   "INSERT INTO products (name, sku, barcode, hsn, category, brand, purchase_price, selling_price, mrp, "
                   "stock, gst_rate, created_at) VALUES (?, ?, ?, '1006', ?, ?, ?, ?, ?, ?, 5, '2025-04-01T09:00:00.000Z')");
    for (int i = 1; i <= 5000; ++i) {
      std::string label = word() + " " + word() + " " + std::to_string(random() % 5 + 1) + "kg";
      std::string barcode = "890" + std::to_string(1000000000 + random() % 999999999);
      std::string category = word(), brand = word();
      double cost = money(500), price = money(600), mrp = money(700);
      product.run(label, "SKU" + std::to_string(i), barcode, category, brand, cost, price, mrp,
                  static_cast<int>(random() % 500));
    }
    Insert customer(db.get(), "INSERT INTO customers (name, phone, address, balance, created_at) "
                              "VALUES (?, ?, ?, ?, '2025-04-01T09:00:00.000Z')");
    for (int i = 1; i <= 3000; ++i) {
      std::string label = name() + " " + word();
      std::string number = phone();
      std::string address = std::to_string(random() % 300) + " " + word() + " Nagar";
      customer.run(label, number, address, money(5000));
    }
  }
  Insert invoice(db.get(),
                 "INSERT INTO invoices (invoice_number, customer_id, type, subtotal, tax_total, total, paid_amount, "
                 "status, created_by, created_at, customer_name, customer_phone, place_of_supply, payment_method) "
                 "VALUES (?, ?, 'GST', ?, ?, ?, 0, 'Paid', 'Owner', ?, ?, ?, 'Maharashtra', 'UPI')");
  Insert item(db.get(),
              "INSERT INTO invoice_items (invoice_id, product_id, name, quantity, price, cost_price, mrp, hsn, tax_rate, "
              "tax_amount, total) VALUES (?, ?, ?, ?, ?, ?, ?, '1006', 5, ?, ?)");
  Insert movement(db.get(),
                  "INSERT INTO stock_movements (product_id, movement_type, quantity, previous_stock, new_stock, "
                  "reference_type, reference_id, reason, created_by, created_at) "
                  "VALUES (?, 'SALE', -1, ?, ?, 'INVOICE', ?, ?, 'Owner', ?)");
  Insert activity(db.get(), "INSERT INTO activity_logs (action, details, created_at) VALUES ('Invoice Created', ?, ?)");
  const std::size_t target = megabytes * 1024 * 1024;
  for (std::int64_t bill = 1; invoices == 0 || bill <= invoices; ++bill) {
    if (bill % 2000 == 1) {
      db.exec("COMMIT; BEGIN");
      if (static_cast<std::size_t>(db.integer("SELECT page_count * page_size FROM pragma_page_count, pragma_page_size")) >= target) break;
    }
    std::string number = "INV-2025" + std::to_string(10 + bill % 12) + "-" + std::to_string(bill);
    std::string at = "2025-" + std::to_string(10 + bill % 3) + "-1" + std::to_string(bill % 10) + "T1" +
                     std::to_string(bill % 10) + ":2" + std::to_string(random() % 10) + ":00.000Z";
    std::string customer = name() + " " + word();
    const int customer_id = static_cast<int>(random() % 3000 + 1);
    const double subtotal = money(5000), tax = money(900), total = money(6000);
    invoice.run(number, customer_id, subtotal, tax, total, at, customer, phone());
    const std::int64_t invoice_id = sqlite3_last_insert_rowid(db.get());
    int lines = static_cast<int>(random() % 6) + 1;
    for (int line = 0; line < lines; ++line) {
      const int product = static_cast<int>(random() % 5000 + 1);
      std::string label = word() + " " + word();
      const int quantity = static_cast<int>(random() % 5 + 1);
      const double price = money(600), cost = money(500), mrp = money(700), line_tax = money(50), line_total = money(3000);
      item.run(invoice_id, product, label, quantity, price, cost, mrp, line_tax, line_total);
      const int before = static_cast<int>(random() % 500 + 1), after = static_cast<int>(random() % 500);
      movement.run(product, before, after, number, "Sale #" + number, at);
    }
    activity.run("Invoice " + number + " for " + customer, at);
  }
  db.exec("COMMIT");
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// The processor time, user and system, of this process or of its ended children.
double cpu_seconds(int who) {
  rusage usage{};
  getrusage(who, &usage);
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// VACUUM INTO on a connection with the engine's defaults, then `compressor` (gzip -6 on one core, or
// pigz -6 on all of them) of the snapshot.
double baseline_once(const std::filesystem::path& db_file, const std::filesystem::path& folder, const std::string& compressor) {
  std::filesystem::path snapshot = folder / "baseline.db";
  std::filesystem::remove(snapshot);
  std::filesystem::remove(folder / "baseline.db.gz");
  auto start = Clock::now();
  {
    TestConnection db(db_file);
    db.exec("VACUUM INTO '" + snapshot.string() + "'");
  }
  std::string command = compressor + " -6 -c '" + snapshot.string() + "' > '" + snapshot.string() + ".gz'";
  if (std::system(command.c_str()) != 0) {
    std::fprintf(stderr, "%s failed\n", compressor.c_str());
    std::exit(1);
  }
  double took = seconds_since(start);
  std::filesystem::remove(snapshot);
  return took;
}

// Runs `command` in the shell; false when it fails.
bool shell(const std::string& command) { return std::system(command.c_str()) == 0; }

std::string quoted(const std::filesystem::path& path) { return "'" + path.string() + "'"; }

// The archive's payload alone, as the gzip file that gzip -d reads.
std::filesystem::path payload_of(const std::filesystem::path& archive, const std::filesystem::path& folder) {
  std::ifstream in(archive, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::uint32_t length = 0;
  for (int i = 3; i >= 0; --i) length = (length << 8) | static_cast<unsigned char>(bytes[8 + i]);
  const std::filesystem::path payload = folder / "payload.db.gz";
  std::ofstream(payload, std::ios::binary).write(bytes.data() + 12 + length, static_cast<std::streamsize>(bytes.size() - 12 - length));
  return payload;
}

// The bare minimum of a restore of the archive: its payload inflated by
// gzip -d, then put into a new database by the sqlite3 shell's ".restore"
// (the engine's online backup of every page).
struct Took {
  double wall = 0;
  double cpu = 0;
};

Took raw_restore_once(const std::filesystem::path& payload, const std::filesystem::path& folder) {
  const std::filesystem::path inflated = folder / "raw.db", target = folder / "target.db";
  for (const auto& file : {inflated, target}) std::filesystem::remove(file);
  const double cpu = cpu_seconds(RUSAGE_CHILDREN);
  auto start = Clock::now();
  if (!shell("gzip -dc " + quoted(payload) + " > " + quoted(inflated) + " && sqlite3 " + quoted(target) +
             " \".restore '" + inflated.string() + "'\"")) {
    std::fprintf(stderr, "gzip -d or sqlite3 .restore failed\n");
    std::exit(1);
  }
  return {seconds_since(start), cpu_seconds(RUSAGE_CHILDREN) - cpu};
}

// Restores of one archive of the shop over the live database, each paired
// with the raw restore of the same archive run beside it (in turn before and
// after it, so that a change in the machine's load falls on both), and with
// the safety backup a restore takes first, timed apart. One untimed run
// first warms the caches.
int time_restores(const BackupSandbox& sandbox, int runs) {
  auto made = tarvenix::backup::perform_safe_backup("1.0.1", "manual", std::nullopt);
  if (!made.ok) {
    std::fprintf(stderr, "backup failed: %s\n", made.message.c_str());
    return 1;
  }
  const std::string archive = made.written_files.front().string();
  const auto folder = sandbox.root() / "raw";
  std::filesystem::create_directories(folder);
  const auto payload = payload_of(archive, folder);
  std::vector<double> ours, raw, safety, ratios, cpu_ratios;
  for (int run = 0; run <= runs; ++run) {
    Took bare = run % 2 == 0 ? raw_restore_once(payload, folder) : Took{};
    auto start = Clock::now();
    auto backup = tarvenix::backup::perform_safe_backup("1.0.1", "pre_restore", std::nullopt);
    double backup_took = seconds_since(start);
    const double cpu = cpu_seconds(RUSAGE_SELF);
    start = Clock::now();
    auto result = tarvenix::backup::restore_over_live_database(sandbox.db_file(), archive, std::nullopt);
    double took = seconds_since(start);
    const double took_cpu = cpu_seconds(RUSAGE_SELF) - cpu;
    if (!backup.ok || !result.ok) {
      std::fprintf(stderr, "restore failed: %s %s\n", backup.message.c_str(), result.message.c_str());
      return 1;
    }
    if (run % 2 == 1) bare = raw_restore_once(payload, folder);
    if (run == 0) continue;
    ours.push_back(took);
    raw.push_back(bare.wall);
    safety.push_back(backup_took);
    ratios.push_back(took / bare.wall);
    cpu_ratios.push_back(took_cpu / bare.cpu);
  }
  TestConnection db(sandbox.db_file());
  std::printf("database: %.1f MB (%lld invoices, %lld items), archive: %.1f MB\n",
              std::filesystem::file_size(sandbox.db_file()) / 1048576.0,
              static_cast<long long>(db.integer("SELECT COUNT(*) FROM invoices")),
              static_cast<long long>(db.integer("SELECT COUNT(*) FROM invoice_items")), made.size_bytes / 1048576.0);
  std::printf("runs timed: %d\n", runs);
  std::printf("restore median, its safety backup apart: %.3f s\n", median(ours));
  std::printf("gunzip + sqlite3 .restore of the same archive, median: %.3f s\n", median(raw));
  std::printf("ratio: %.2f, median of the runs' own (goal: at most 2.00)\n", median(ratios));
  std::printf("processor time ratio: %.2f, median of the runs' own (less moved by the machine's load)\n",
              median(cpu_ratios));
  std::printf("the safety backup before it, median: %.3f s (%.2f of the raw restore)\n", median(safety),
              median(safety) / median(raw));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const bool restore = argc > 1 && std::string(argv[1]) == "restore";
  if (restore) {
    --argc;
    ++argv;
  }
  // Restores fill by invoices, backups by size.
  const std::int64_t invoices = restore ? (argc > 1 ? std::atoll(argv[1]) : 0) : 0;
  std::size_t megabytes = !restore && argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 0;
  int runs = argc > 2 ? std::atoi(argv[2]) : 5;
  if (megabytes == 0) megabytes = restore ? std::size_t{1} << 20 : 100;
  if (runs <= 0) runs = 5;

  BackupSandbox sandbox;
  const auto extra = sandbox.root() / "usb" / "Tarvenix Pro Backups";
  sandbox.write_config(tarvenix::backup::record_text(tarvenix::backup::to_json(
      tarvenix::backup::VaultConfig{extra.string(), true})));
  {
    TestConnection db(sandbox.db_file());
    fill_shop(db, megabytes, restore ? (invoices > 0 ? invoices : 100000) : 0);
    db.exec("PRAGMA wal_checkpoint(TRUNCATE)");
  }
  if (restore) return time_restores(sandbox, runs);
  const auto baseline_folder = sandbox.root() / "baseline";
  std::filesystem::create_directories(baseline_folder);

  // pigz compresses on every core, as the backup does; without it only gzip's one core is timed.
  const bool has_pigz = shell("command -v pigz > /dev/null 2>&1");
  std::vector<double> ours, baseline, parallel;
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
    double bare = baseline_once(sandbox.db_file(), baseline_folder, "gzip");
    double bare_parallel = has_pigz ? baseline_once(sandbox.db_file(), baseline_folder, "pigz") : 0;
    if (run == 0) continue;
    ours.push_back(took);
    baseline.push_back(bare);
    parallel.push_back(bare_parallel);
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
  std::printf("VACUUM INTO + gzip -6 (one core) median: %.3f s\n", median(baseline));
  if (has_pigz) std::printf("VACUUM INTO + pigz -6 (%u cores) median: %.3f s\n", std::thread::hardware_concurrency(), median(parallel));
  std::printf("ratio: %.2f to VACUUM INTO + gzip on one core", median(ours) / median(baseline));
  if (has_pigz) std::printf(", %.2f to VACUUM INTO + pigz on all cores", median(ours) / median(parallel));
  else std::printf(" (pigz is not installed: the baseline on all cores was not timed)");
  std::printf(" (goal: at most 1.30)\n");
  return 0;
}
