/*
 * Small SQLite helpers for backup code that has to carry on when a database is damaged or
 * incomplete. The first three work on a connection the caller supplies and fold prepare and step
 * failures into a plain fallback value; the last one opens its own connection to the live database
 * and hands it to write_setting. No state is kept between calls.
 */
#include "backup/live_database.h"

#include "db/database.h"
#include "db/db_path.h"
#include "db/statement.h"
#include "platform/files.h"

namespace tarvenix::backup {

std::int64_t count_rows(sqlite3* db, const char* table) {
  auto statement = prepare_first(db, std::string("SELECT COUNT(*) FROM ") + table);
  if (!statement.ok() || statement.value() == nullptr) return 0;
  if (sqlite3_step(statement.value().get()) != SQLITE_ROW) return 0;
  return sqlite3_column_int64(statement.value().get(), 0);
}

std::optional<std::string> first_text(sqlite3* db, std::string_view sql) {
  auto statement = prepare_first(db, sql);
  if (!statement.ok() || statement.value() == nullptr) return std::nullopt;
  sqlite3_stmt* raw = statement.value().get();
  // The type is tested before the text is fetched, because sqlite3_column_text would turn a number
  // into text and hide the difference.
  if (sqlite3_step(raw) != SQLITE_ROW || sqlite3_column_type(raw, 0) != SQLITE_TEXT) return std::nullopt;
  return std::string(reinterpret_cast<const char*>(sqlite3_column_text(raw, 0)),
                     static_cast<std::size_t>(sqlite3_column_bytes(raw, 0)));
}

bool write_setting(sqlite3* db, std::string_view key, std::string_view value) {
  std::string sql = "INSERT OR REPLACE INTO settings ([key], value) VALUES ('" + std::string(key) + "', ?)";
  auto statement = prepare_first(db, sql);
  if (!statement.ok() || statement.value() == nullptr) return false;
  sqlite3_stmt* raw = statement.value().get();
  sqlite3_bind_text64(raw, 1, value.data(), value.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
  return sqlite3_step(raw) == SQLITE_DONE;
}

void write_setting_if_database_exists(std::string_view key, std::string_view value) {
  auto path = live_db_path();
  if (!path.ok() || !platform::has_file_info(path.value())) return;
  auto db = open_host_connection(path.value());
  if (!db.ok()) return;
  // Set before the write, so a lock held by another connection is waited out for up to five
  // seconds instead of failing the write at once.
  sqlite3_exec(db.value().get(), "PRAGMA busy_timeout = 5000;", nullptr, nullptr, nullptr);
  write_setting(db.value().get(), key, value);
}

}  // namespace tarvenix::backup
