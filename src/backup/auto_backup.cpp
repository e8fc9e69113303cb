/*
 * Works through the cheap tests first and lists the backups on disk only once the recorded time
 * and status already look good. A doubt about the last backup leads to a new one: a failed
 * connection, an unreadable time or an empty listing all fall through to perform_safe_backup.
 */
#include "backup/auto_backup.h"

#include "backup/overview.h"
#include "backup/vault.h"
#include "db/database.h"
#include "db/db_path.h"
#include "platform/files.h"
#include "platform/mounts.h"

namespace tarvenix::backup {
namespace {

constexpr double kRecentHours = 23.5;

// Hours since the last backup that wrote an archive; nothing when the
// setting is missing or not a time the engine can read.
std::optional<double> hours_since_last_backup(sqlite3* db) {
  sqlite3_stmt* raw = nullptr;
  std::optional<double> hours;
  // julianday gives NULL for text it can't parse; without the type test, column_double would turn
  // that into 0 hours, a backup made just now.
  if (sqlite3_prepare_v2(db,
                         "SELECT (julianday('now') - julianday(value)) * 24.0 FROM settings WHERE [key] = "
                         "'lastAutoBackup'",
                         -1, &raw, nullptr) == SQLITE_OK &&
      sqlite3_step(raw) == SQLITE_ROW && sqlite3_column_type(raw, 0) != SQLITE_NULL) {
    hours = sqlite3_column_double(raw, 0);
  }
  sqlite3_finalize(raw);
  return hours;
}

}  // namespace

BackupResult run_auto_backup_if_needed(std::string_view app_version,
                                       std::span<const std::filesystem::path> drive_roots) {
  if (!load_vault_config().auto_backup_enabled) return early_result(true, "Auto-backup disabled by user");
  auto path = live_db_path();
  if (!path.ok()) return early_result(false, path.error());
  if (!platform::has_file_info(path.value())) return early_result(true, "Database not initialized yet");
  {
    auto db = open_host_connection(path.value());
    if (db.ok()) {
      sqlite3_exec(db.value().get(), "PRAGMA busy_timeout = 5000;", nullptr, nullptr, nullptr);
      std::optional<double> hours = hours_since_last_backup(db.value().get());
      // A clock set back makes the age negative, say -2 hours; that counts as due.
      bool up_to_date = hours && *hours >= 0 && *hours < kRecentHours;
      if (up_to_date) {
        std::string last = load_vault_status().last_status;
        up_to_date = (last == "warning" || last == "ok") && !build_backup_overview(drive_roots).empty();
      }
      if (up_to_date) return early_result(true, "Auto-backup already up to date today");
    }
  }
  return perform_safe_backup(app_version, "auto", std::nullopt);
}

BackupResult run_auto_backup_if_needed(std::string_view app_version) {
  auto roots = platform::other_drive_roots();
  return run_auto_backup_if_needed(app_version, roots);
}

}  // namespace tarvenix::backup
