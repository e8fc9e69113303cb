#pragma once
// Restoring a backup over the live database: a safety backup of the current
// data first, then the copy engine the input calls for (archive, database
// file or JSON export), with this PC's extra backup folder kept.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/json.h"

namespace tarvenix::backup {

// The outcome of a restore, failures included.
struct RestoreResult {
  bool ok = false;  // the data was restored and committed
  std::string message;
  std::uint64_t restored_tables = 0;
  std::uint64_t restored_rows = 0;
  std::optional<std::string> rollback_backup_path;  // the safety backup, when one was written and kept
  bool safety_backup_failed = false;  // refused because no safety backup could be written
};

// {"ok","message","restored_tables","restored_rows","rollback_backup_path","safety_backup_failed"}
Json to_json(const RestoreResult& result);

// The work folder's name inside the temporary folder, where the database of
// an archive is taken out to while it is restored.
inline constexpr const char* kRestoreWorkFolderName = "Tarvenix_SafeRestore_Work";

// The start of the refusal when the safety backup failed; the backup's own
// message follows.
inline constexpr std::string_view kNoSafetyCopy =
    "Nothing was restored, because the safety copy of your current data could not be saved: ";

// Restores `raw_content` as a JSON export when given, else the file at
// `file_path`, chosen by its name's ending in any letter case: ".qzbackup" an
// archive (unpacked and verified before anything changes), ".db" or ".sqlite"
// a database file, anything else a JSON export. Once the input has passed the
// checks that need no live table (it is there, an archive is sound, a JSON
// file is text), a safety backup of type "pre_restore" (stamped with
// `app_version`) is written when the live database file exists. It counts
// only when the restore succeeds (perform_held_backup): a refused restore
// deletes it again and records no backup, so the backup folders and the
// vault status are as they were, and `rollback_backup_path` is null. When the
// safety backup fails, nothing is restored (`safety_backup_failed` set,
// kNoSafetyCopy and the backup's message), unless `without_safety_copy`: the
// user was told there will be no copy and chose to go on. Never fails as a
// call: every failure is a result with `ok` false, after which the live data
// are as they were. Besides the copy engines' texts, the messages are
//   "Successfully restored <rows> record(s) across <tables> tables cleanly!"
//   "Failed to open live database: <cause>" (or the cause alone from its settings)
//   "No backup file selected"
//   "Selected backup file does not exist."
//   "Failed reading JSON backup: <cause>"
// and those of live_db_path and extract_backup_archive.
RestoreResult perform_safe_restore(std::string_view app_version, const std::optional<std::string>& file_path,
                                   const std::optional<std::string>& raw_content, bool without_safety_copy = false);

// perform_safe_restore without the safety backup: reads the input, opens
// `live_file` and restores the input into it, with the same messages; the
// result names no safety backup. The benchmark times the two apart.
RestoreResult restore_over_live_database(const std::filesystem::path& live_file,
                                         const std::optional<std::string>& file_path,
                                         const std::optional<std::string>& raw_content);

}  // namespace tarvenix::backup
