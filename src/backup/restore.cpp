#include "backup/restore.h"

#include <unistd.h>

#include "backup/archive.h"
#include "backup/live_database.h"
#include "backup/restore_copy.h"
#include "backup/safe_backup.h"
#include "db/database.h"
#include "db/db_path.h"
#include "platform/files.h"
#include "platform/text.h"
#include "platform/work_dir.h"

namespace tarvenix::backup {
namespace {

RestoreResult failed(std::string message) {
  RestoreResult result;
  result.message = std::move(message);
  return result;
}

// The preserved settings: this PC's extra backup folder, as stored, when it
// is not blank.
PreservedSettings settings_to_keep(sqlite3* live) {
  auto folder = first_text(live, "SELECT value FROM settings WHERE [key] = 'customBackupDir'");
  if (!folder || platform::trim_unicode_space(*folder).empty()) return {};
  return {{"customBackupDir", *folder}};
}

// The input, read and checked as far as that needs no live table: the text
// of a JSON export, or a database file, the one chosen or an archive's,
// unpacked and verified into the private work folder. The archive's database
// is a locked work file of the restore, removed when the input ends (with
// anything the engine left beside it).
struct Input {
  const std::string* json = nullptr;  // the text given, or `json_read`
  std::string json_read;
  std::filesystem::path database;
  bool unpacked = false;
  std::optional<platform::PrivateWorkDir> work;
  platform::Fd held;  // declared last, so closed first: after the files went, before the folder goes

  Input() = default;
  Input(const Input&) = delete;
  Input& operator=(const Input&) = delete;
  ~Input() {
    if (!unpacked) return;
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) ::unlink((database.string() + suffix).c_str());
  }
};

Status unpack_archive(const std::filesystem::path& path, Input& input) {
  input.work.emplace(kRestoreWorkFolderName);
  if (input.work->path().empty()) return Failure{input.work->error()};
  const std::filesystem::path extracted =
      input.work->path() / ("extracted_restore_" + std::to_string(::getpid()) + "_" +
                            std::to_string(platform::next_temp_number()) + ".db");
  auto manifest = extract_backup_archive(path, extracted, &input.held);
  if (!manifest.ok()) return Failure{manifest.error()};
  input.database = extracted;
  input.unpacked = true;
  return {};
}

Status read_json_file(const std::filesystem::path& path, Input& input) {
  std::string text;
  if (auto error = platform::read_file(path, text)) return Failure{"Failed reading JSON backup: " + *error};
  if (!platform::valid_utf8(text)) return Failure{"Failed reading JSON backup: stream did not contain valid UTF-8"};
  input.json_read = std::move(text);
  input.json = &input.json_read;
  return {};
}

Status read_input(const std::optional<std::string>& file_path, const std::optional<std::string>& raw_content,
                  Input& input) {
  if (raw_content) {
    input.json = &*raw_content;
    return {};
  }
  if (!file_path) return Failure{"No backup file selected"};
  // A path with a zero character names a shorter one to the system.
  if (file_path->find('\0') != std::string::npos || !platform::has_file_info(*file_path)) {
    return Failure{"Selected backup file does not exist."};
  }
  const std::filesystem::path path = *file_path;
  const std::string lower = platform::to_lower_unicode(*file_path);
  if (lower.ends_with(kArchiveExtension)) return unpack_archive(path, input);
  if (lower.ends_with(".db") || lower.ends_with(".sqlite")) {
    input.database = path;
    return {};
  }
  return read_json_file(path, input);
}

Result<RestoreCounts> restore_input(sqlite3* live, const Input& input, const PreservedSettings& preserved) {
  if (input.json) return restore_from_json_backup(live, *input.json, preserved);
  if (input.unpacked) return restore_from_extracted_database(live, input.database, preserved);
  return restore_from_sqlite_file(live, input.database, preserved);
}

RestoreResult restore_into(const std::filesystem::path& live_file, const Input& input) {
  auto live = open_host_connection(live_file);
  if (!live.ok()) return failed("Failed to open live database: " + live.error());
  sqlite3* db = live.value().get();
  if (sqlite3_exec(db, "PRAGMA busy_timeout = 5000; PRAGMA journal_mode = WAL;", nullptr, nullptr, nullptr) !=
      SQLITE_OK) {
    return failed(engine_message(db));
  }

  auto outcome = restore_input(db, input, settings_to_keep(db));
  live = Failure{""};  // closes the connection before the reply
  if (!outcome.ok()) return failed(outcome.error());
  RestoreResult result;
  result.ok = true;
  result.restored_tables = outcome.value().tables;
  result.restored_rows = outcome.value().rows;
  result.message = "Successfully restored " + std::to_string(result.restored_rows) + " record(s) across " +
                   std::to_string(result.restored_tables) + " tables cleanly!";
  return result;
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
  Input input;
  if (auto read = read_input(file_path, raw_content, input); !read.ok()) return failed(read.error());
  return restore_into(live_file, input);
}

// The safety copy is taken once the input has passed every check that needs
// no live table, and counts only when the restore succeeds: a refused
// restore drops it again, so that refused tries never push earlier copies
// out of the folders, and records no backup.
RestoreResult perform_safe_restore(std::string_view app_version, const std::optional<std::string>& file_path,
                                   const std::optional<std::string>& raw_content, bool without_safety_copy) {
  auto live_path = live_db_path();
  if (!live_path.ok()) return failed(live_path.error());
  Input input;
  if (auto read = read_input(file_path, raw_content, input); !read.ok()) return failed(read.error());

  BackupResult safety;
  if (platform::has_file_info(live_path.value())) {
    safety = perform_held_backup(app_version, "pre_restore");
    if (!safety.ok || safety.written_files.empty()) {
      safety.written_files.clear();
      if (!without_safety_copy) {
        RestoreResult refused = failed(std::string(kNoSafetyCopy) + safety.message);
        refused.safety_backup_failed = true;
        return refused;
      }
    }
  }
  RestoreResult result = restore_into(live_path.value(), input);
  if (!result.ok) {
    drop_held_backup(safety);
    return result;
  }
  keep_held_backup(safety);
  if (!safety.written_files.empty()) result.rollback_backup_path = safety.written_files.front().string();
  return result;
}

}  // namespace tarvenix::backup
