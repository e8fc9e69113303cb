#include "backup/restore.h"

#include <unistd.h>

#include "backup/archive.h"
#include "backup/live_database.h"
#include "backup/restore_copy.h"
#include "backup/safe_backup.h"
#include "backup/vault.h"
#include "db/database.h"
#include "db/db_path.h"
#include "platform/files.h"
#include "platform/text.h"
#include "platform/work_dir.h"

namespace tarvenix::backup {
namespace {

RestoreResult failed(std::string message, std::optional<std::string> rollback) {
  RestoreResult result;
  result.message = std::move(message);
  result.rollback_backup_path = std::move(rollback);
  return result;
}

// The safety backup of the data about to be replaced: the path of its first
// copy (the vault's, when that was written), or why none was made.
Result<std::string> take_safety_backup(std::string_view app_version) {
  BackupResult backup = perform_safe_backup(app_version, "pre_restore", std::nullopt);
  if (!backup.ok || backup.file_name.empty() || backup.written_files.empty()) return Failure{backup.message};
  return backup.written_files.front().string();
}

// The preserved settings: this PC's extra backup folder, as stored, when it
// is not blank.
PreservedSettings settings_to_keep(sqlite3* live) {
  auto folder = first_text(live, "SELECT value FROM settings WHERE [key] = 'customBackupDir'");
  if (!folder || platform::trim_unicode_space(*folder).empty()) return {};
  return {{"customBackupDir", *folder}};
}

// The archive's database is inflated into a file of its own in the private
// work folder while it is verified, restored from there and removed whatever
// the outcome (with anything the engine left beside it).
Result<RestoreCounts> restore_archive(sqlite3* live, const std::filesystem::path& path,
                                      const PreservedSettings& preserved) {
  platform::PrivateWorkDir work(kRestoreWorkFolderName);
  if (work.path().empty()) return Failure{work.error()};
  const std::filesystem::path extracted =
      work.path() / ("extracted_restore_" + std::to_string(::getpid()) + "_" +
                     std::to_string(platform::next_temp_number()) + ".db");
  auto manifest = extract_backup_archive(path, extracted);
  if (!manifest.ok()) return Failure{manifest.error()};
  auto outcome = restore_from_extracted_database(live, extracted, preserved);
  for (const char* suffix : {"", "-wal", "-shm", "-journal"}) ::unlink((extracted.string() + suffix).c_str());
  return outcome;
}

Result<RestoreCounts> restore_json_file(sqlite3* live, const std::filesystem::path& path,
                                        const PreservedSettings& preserved) {
  std::string text;
  if (auto error = platform::read_file(path, text)) return Failure{"Failed reading JSON backup: " + *error};
  if (!platform::valid_utf8(text)) return Failure{"Failed reading JSON backup: stream did not contain valid UTF-8"};
  return restore_from_json_backup(live, text, preserved);
}

Result<RestoreCounts> restore_input(sqlite3* live, const std::optional<std::string>& file_path,
                                    const std::optional<std::string>& raw_content,
                                    const PreservedSettings& preserved) {
  if (raw_content) return restore_from_json_backup(live, *raw_content, preserved);
  if (!file_path) return Failure{"No backup file selected"};
  // A path with a zero character names a shorter one to the system.
  if (file_path->find('\0') != std::string::npos || !platform::has_file_info(*file_path)) {
    return Failure{"Selected backup file does not exist."};
  }
  const std::filesystem::path path = *file_path;
  const std::string lower = platform::to_lower_unicode(*file_path);
  if (lower.ends_with(kArchiveExtension)) return restore_archive(live, path, preserved);
  if (lower.ends_with(".db") || lower.ends_with(".sqlite")) return restore_from_sqlite_file(live, path, preserved);
  return restore_json_file(live, path, preserved);
}

}  // namespace

Json to_json(const RestoreResult& result) {
  Json out = Json::object();
  out["ok"] = result.ok;
  out["message"] = result.message;
  out["restored_tables"] = result.restored_tables;
  out["restored_rows"] = result.restored_rows;
  out["rollback_backup_path"] = result.rollback_backup_path ? Json(*result.rollback_backup_path) : Json(nullptr);
  out["safety_backup_failed"] = result.safety_backup_failed;
  return out;
}

RestoreResult restore_over_live_database(const std::filesystem::path& live_file,
                                         const std::optional<std::string>& file_path,
                                         const std::optional<std::string>& raw_content) {
  auto live = open_host_connection(live_file);
  if (!live.ok()) return failed("Failed to open live database: " + live.error(), std::nullopt);
  sqlite3* db = live.value().get();
  if (sqlite3_exec(db, "PRAGMA busy_timeout = 5000; PRAGMA journal_mode = WAL;", nullptr, nullptr, nullptr) !=
      SQLITE_OK) {
    return failed(engine_message(db), std::nullopt);
  }

  auto outcome = restore_input(db, file_path, raw_content, settings_to_keep(db));
  live = Failure{""};  // closes the connection before the reply
  if (!outcome.ok()) return failed(outcome.error(), std::nullopt);
  RestoreResult result;
  result.ok = true;
  result.restored_tables = outcome.value().tables;
  result.restored_rows = outcome.value().rows;
  result.message = "Successfully restored " + std::to_string(result.restored_rows) + " record(s) across " +
                   std::to_string(result.restored_tables) + " tables cleanly!";
  return result;
}

RestoreResult perform_safe_restore(std::string_view app_version, const std::optional<std::string>& file_path,
                                   const std::optional<std::string>& raw_content, bool without_safety_copy) {
  auto live_path = live_db_path();
  if (!live_path.ok()) return failed(live_path.error(), std::nullopt);
  std::optional<std::string> rollback;
  if (platform::has_file_info(live_path.value())) {
    auto safety = take_safety_backup(app_version);
    if (safety.ok()) {
      rollback = std::move(safety).value();
    } else if (!without_safety_copy) {
      RestoreResult refused = failed(std::string(kNoSafetyCopy) + safety.error(), std::nullopt);
      refused.safety_backup_failed = true;
      return refused;
    }
  }
  RestoreResult result = restore_over_live_database(live_path.value(), file_path, raw_content);
  result.rollback_backup_path = std::move(rollback);
  return result;
}

}  // namespace tarvenix::backup
