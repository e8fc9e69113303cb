// Times saving one typical counter bill through execute_db_transaction's whole
// path (reading the argument, opening a connection, running 62 steps, closing)
// against a database that already holds 100,000 invoices.
//
//   db_transaction_benchmark [bills]   (default 2000; TMPDIR picks the disk)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "db/test_support.h"
#include "db/commands.h"
#include "db/transaction_engine.h"

namespace {

using tarvenix::Json;
using tarvenix::testing::TempDataHome;
using tarvenix::testing::TestConnection;
using tarvenix::testing::kPageSizedSchema;

constexpr int kExistingInvoices = 100'000;
// Sets both the number of products created and the lines of a bill, so that each line's number is
// also the id of an existing product.
constexpr int kLines = 20;
constexpr const char* kMoment = "2026-01-05T10:00:00.000Z";

void fill_history(const TestConnection& page) {
  // Has to come before BEGIN, since the mode cannot be changed to WAL inside a transaction. It is
  // stored in the file, so the connections that the commands open later use the log as well.
  page.exec("PRAGMA journal_mode = WAL");
  page.exec(kPageSizedSchema);
  page.exec("BEGIN");
  // The recursive query counts from 1 to kLines, and a new table numbers its rows from 1, giving
  // ids 1 to 20. Every bill takes one piece of each product, so the huge stock keeps the guarded
  // updates from running out.
  page.exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
            std::to_string(kLines) + ") INSERT INTO products (name, purchase_price, selling_price, stock) "
            "SELECT 'Product ' || i, 40, 50, 1000000000 FROM n");
  // Row 13 becomes INV-202502-00013 (13 % 12 + 1 = 2). The running number keeps the numbers
  // distinct for the unique index, and the 2025 prefix keeps them apart from the INV-202601-
  // numbers of the bills.
  page.exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
            std::to_string(kExistingInvoices) + ") INSERT INTO invoices (invoice_number, customer_id, type, "
            "subtotal, tax_total, total, created_by, created_at, customer_name, payment_method) "
            "SELECT printf('INV-2025%02d-%05d', i % 12 + 1, i), 0, 'GST', 500, 90, 590, 'Owner', "
            "'2025-06-01T10:00:00.000Z', 'Walk-in', 'Cash' FROM n");
  // One item per invoice, spread over the products: invoice 19 gets product 20, invoice 20 gets
  // product 1. The literal 20 has to follow kLines.
  page.exec("INSERT INTO invoice_items (invoice_id, product_id, name, quantity, price, total) "
            "SELECT id, id % 20 + 1, 'Product', 2, 50, 100 FROM invoices");
  page.exec("COMMIT");
}

// The step list the point-of-sale screen sends for a GST bill of kLines goods
// lines with stock enforcement on.
Json bill_args(int number) {
  Json steps = Json::array();
  char invoice_number[32];
  std::snprintf(invoice_number, sizeof invoice_number, "INV-202601-%06d", number);

  // The invoice goes first because the item steps refer to its row id as $ref:invoiceId, known
  // only once this step has saved it. In these brace lists nlohmann makes an object of a list
  // whose members are all pairs led by a string, and an array of any other, so a step is an object
  // and its `values` an array.
  steps.push_back({{"query",
                    "INSERT INTO invoices (invoice_number, customer_id, type, subtotal, tax_total, discount, "
                    "round_off, total, paid_amount, status, created_by, created_at, customer_name, "
                    "payment_method) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"},
                   {"values", {invoice_number, 0, "GST", 1000.0, 180.0, 0.0, 0.0, 1180.0, 1180.0, "Paid", "Owner",
                               kMoment, "Walk-in", "Cash"}},
                   {"saveLastIdAs", "invoiceId"}});
  for (int line = 1; line <= kLines; ++line) {
    std::string name = "Product " + std::to_string(line);
    steps.push_back({{"query",
                      "INSERT INTO invoice_items (invoice_id, product_id, name, quantity, price, tax_rate, "
                      "tax_amount, total) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"},
                     {"values", {"$ref:invoiceId", line, name, 1, 50.0, 18.0, 9.0, 59.0}}});
    // With too little stock the WHERE clause matches no row. The change count 0 is then below
    // assertMinChanges, and the engine rolls the whole bill back with this assertError.
    steps.push_back({{"query",
                      "UPDATE products SET stock = stock - ? WHERE id = ? AND COALESCE(is_service, 0) = 0 "
                      "AND stock >= ?"},
                     {"values", {1, line, 1}},
                     {"assertMinChanges", 1},
                     {"assertError", "Insufficient live stock for \"" + name + "\" (concurrent checkout detected)."}});
    steps.push_back({{"query",
                      "INSERT INTO stock_movements (product_id, movement_type, quantity, previous_stock, "
                      "new_stock, reference_type, reference_id, reason, created_by, created_at) "
                      "VALUES (?, 'SALE', ?, ?, ?, 'INVOICE', ?, ?, ?, ?)"},
                     {"values", {line, -1, 100, 99, invoice_number, std::string("Sale #") + invoice_number, "Owner",
                                 kMoment}}});
  }
  steps.push_back({{"query", "INSERT INTO activity_logs (action, details, created_at) VALUES (?, ?, ?)"},
                   {"values", {"Invoice Created", std::string("Invoice ") + invoice_number + " for Walk-in", kMoment}}});
  return Json{{"steps", std::move(steps)}};
}

double seconds_of_one_bill(int number) {
  // Built before the clock starts, so that making the JSON is not counted as part of saving.
  Json args = bill_args(number);
  auto started = std::chrono::steady_clock::now();
  tarvenix::Reply reply = tarvenix::execute_db_transaction_command(args);
  std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
  // A failed bill ends the run: its time would stand for a rollback, not for a saved bill.
  if (!reply.ok) {
    std::fprintf(stderr, "bill %d failed: %s\n", number, reply.error.c_str());
    std::exit(1);
  }
  return took.count();
}

}  // namespace

int main(int argc, char** argv) {
  int bills = argc > 1 ? std::atoi(argv[1]) : 2000;
  // atoi gives 0 for text that is not a number, so that too falls back to 2000. At least one bill
  // is needed for the median below to have an element.
  if (bills <= 0) bills = 2000;

  TempDataHome home;
  // The page keeps its own connection open while the program runs; without it
  // every command's close would be the last one and checkpoint the log.
  TestConnection page(home.db_file());
  fill_history(page);

  // Numbered from 1,000,000 so that they do not meet the timed bills, which count from 0, in the
  // unique index on invoice_number. Their times are dropped.
  for (int i = 0; i < 50; ++i) seconds_of_one_bill(1'000'000 + i);  // warm the caches

  std::vector<double> times;
  times.reserve(static_cast<std::size_t>(bills));
  for (int i = 0; i < bills; ++i) times.push_back(seconds_of_one_bill(i));
  double total = 0;
  for (double t : times) total += t;
  std::sort(times.begin(), times.end());
  // For 2000 bills this is element 1000, the upper of the two middle ones, and p90 is element
  // 1800. Multiplying by 9 before dividing matters: 9 / 10 alone would be 0 in integers.
  double median = times[times.size() / 2];
  double p90 = times[times.size() * 9 / 10];

  std::printf("database: %s (%d invoices before the run)\n", home.db_file().c_str(), kExistingInvoices);
  std::printf("bill: 1 invoice, %d items, %d guarded stock updates, %d stock movements, 1 activity row (%d steps)\n",
              kLines, kLines, kLines, 2 + 3 * kLines);
  std::printf("bills timed: %d\n", bills);
  std::printf("median per bill: %.1f us (p90 %.1f us)\n", median * 1e6, p90 * 1e6);
  // The first rate is that of a typical bill, 2000 for a median of 0.0005 s; the second also
  // carries the slow outliers.
  std::printf("bills per second: %.0f at the median, %.0f over the whole run\n", 1 / median, bills / total);
  return 0;
}
