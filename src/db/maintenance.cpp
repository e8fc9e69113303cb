#include "db/maintenance.h"

#include <sys/stat.h>

#include <optional>

#include "db/database.h"
#include "db/db_path.h"
#include "db/statement.h"

namespace tarvenix {
namespace {

std::optional<std::uint64_t> size_of_file(const std::filesystem::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  return static_cast<std::uint64_t>(info.st_size);
}

// Rows of `table`, 0 when they cannot be counted (a missing table, say).
std::int64_t count_rows(sqlite3* db, const char* table) {
  auto statement = prepare_first(db, std::string("SELECT COUNT(*) FROM ") + table);
  if (!statement.ok() || statement.value() == nullptr) return 0;
  if (sqlite3_step(statement.value().get()) != SQLITE_ROW) return 0;
  return sqlite3_column_int64(statement.value().get(), 0);
}

// The quick check's report of the first problem ("ok" when there is none), or
// the engine's description of why there is no report. The engine puts all the
// problems it finds into one row, line by line; the limit of one keeps the
// message to the problem that matters, and stops the check there.
Result<std::string> quick_check(sqlite3* db) {
  auto statement = prepare_first(db, "PRAGMA quick_check(1);");
  if (!statement.ok()) return Failure{statement.error()};
  sqlite3_stmt* raw = statement.value().get();
  if (sqlite3_step(raw) != SQLITE_ROW) return Failure{engine_message(db)};
  if (sqlite3_column_type(raw, 0) != SQLITE_TEXT) return Failure{"quick_check gave no text"};
  return std::string(reinterpret_cast<const char*>(sqlite3_column_text(raw, 0)),
                     static_cast<std::size_t>(sqlite3_column_bytes(raw, 0)));
}

bool equals_ok_ignoring_case(const std::string& text) {
  return text.size() == 2 && (text[0] | 0x20) == 'o' && (text[1] | 0x20) == 'k';
}

}  // namespace

Json to_json(const IntegrityReport& report) {
  Json out = Json::object();
  out["ok"] = report.ok;
  out["message"] = report.message;
  out["db_exists"] = report.db_exists;
  out["db_path"] = report.db_path;
  out["db_size_bytes"] = report.db_size_bytes;
  out["users_count"] = report.users_count;
  out["invoices_count"] = report.invoices_count;
  out["products_count"] = report.products_count;
  return out;
}

IntegrityReport run_integrity_check() {
  IntegrityReport report;
  auto path = live_db_path();
  if (!path.ok()) {
    report.message = path.error();
    return report;
  }
  report.db_path = path.value().string();
  auto size = size_of_file(path.value());
  if (!size) {
    report.ok = true;
    report.message = "Database not yet initialized";
    return report;
  }
  report.db_exists = true;
  report.db_size_bytes = *size;

  auto db = open_host_connection(path.value());
  if (!db.ok()) {
    report.message = "Unable to open database file: " + db.error();
    return report;
  }
  sqlite3* raw = db.value().get();
  sqlite3_exec(raw, "PRAGMA busy_timeout = 5000;", nullptr, nullptr, nullptr);
  auto first_line = quick_check(raw);
  if (!first_line.ok()) {
    report.message = "Database integrity verification failed: " + first_line.error();
    return report;
  }
  if (!equals_ok_ignoring_case(first_line.value())) {
    report.message = "Database corruption detected: " + first_line.value();
    return report;
  }
  report.ok = true;
  report.message = "Database integrity check passed";
  report.users_count = count_rows(raw, "users");
  report.invoices_count = count_rows(raw, "invoices");
  report.products_count = count_rows(raw, "products");
  return report;
}

Json check_db_integrity() { return to_json(run_integrity_check()); }

Reply checkpoint_db() {
  auto path = live_db_path();
  if (!path.ok()) return Reply::failure(path.error());
  if (!size_of_file(path.value())) return Reply::success();
  auto db = open_host_connection(path.value());
  if (!db.ok()) return Reply::failure(db.error());
  // The outcome, the checkpoint's own busy flag and frame counts included,
  // is not looked at: a checkpoint that cannot finish now will run later.
  sqlite3_exec(db.value().get(), "PRAGMA busy_timeout = 5000; PRAGMA wal_checkpoint(TRUNCATE);", nullptr, nullptr,
               nullptr);
  return Reply::success();
}

}  // namespace tarvenix
