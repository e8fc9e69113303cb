#pragma once
// Making a backup: a consistent snapshot of the live database, proved sound,
// wrapped in an archive and written to every backup folder (or to one export
// file), with retention per folder and the outcome recorded.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "backup/archive.h"
#include "core/json.h"

namespace tarvenix::backup {

// The outcome of a backup run, failures included.
struct BackupResult {
  bool ok = false;  // at least one archive written (or an automatic run skipped)
  std::string message;
  std::string file_name;  // empty when no archive was built
  std::uint64_t size_bytes = 0;
  std::optional<BackupManifest> manifest;
  std::vector<std::string> targets_written;
  std::vector<std::string> failed_targets;
  std::vector<std::filesystem::path> written_files;  // beside targets_written, in its order; not in the JSON
};

// {"ok","message","file_name","size_bytes","manifest","targets_written","failed_targets"}
Json to_json(const BackupResult& result);

// A result that stopped before any archive was built.
BackupResult early_result(bool ok, std::string message);

// The work folder's name inside the temporary folder.
inline constexpr const char* kWorkFolderName = "Tarvenix_SafeBackup_Work";

// Makes one backup of the live database. `backup_type` defaults to "manual";
// `app_version` goes into the manifest. Without `export_path` the archive is
// written to the vault, the Documents backup folder and the extra folder (when
// set and different), each followed by that folder's retention, and the run is
// recorded in the vault status and the settings lastAutoBackup,
// lastAutoBackupStatus and lastAutoBackupError; with it, only that one file is
// written. The archive's name in the folders is
// "Tarvenix_<type>_<local stamp>.qzbackup", or, when a backup of that type was
// already made in that second, "Tarvenix_<type>_<stamp>_<n>.qzbackup" with the
// first n from 2 that is free: no backup replaces another. Each run first
// removes what runs stopped midway left behind (work_files.h). Never fails as
// a call: every failure is a result with `ok` false.
BackupResult perform_safe_backup(std::string_view app_version, const std::optional<std::string>& backup_type,
                                 const std::optional<std::string>& export_path);

// perform_safe_backup to the folders, but not yet counted: the archives are
// written and nothing else happens, no folder's retention and no record of
// the run, until keep_held_backup runs the retention of each folder written
// and records the run in the vault status (never in the settings);
// drop_held_backup deletes the archives again. For a restore's safety copy,
// which counts only when the restore does.
BackupResult perform_held_backup(std::string_view app_version, const std::string& backup_type);
void keep_held_backup(const BackupResult& held);
void drop_held_backup(const BackupResult& held);

// The folders a backup goes to now: the vault, the Documents backup folder
// and the extra folder when set and different (from the vault configuration,
// else the live database's setting customBackupDir, read without creating
// the database).
std::vector<std::filesystem::path> backup_folders();

// Keeps the newest archives of each kind in `folder` (14 automatic, 5 before
// an update, 5 before a restore, 5 before a factory reset, 10 others) and
// deletes the rest. Only names
// ending in ".qzbackup" exactly are looked at; failures are silent.
void apply_retention(const std::filesystem::path& folder);

}  // namespace tarvenix::backup
