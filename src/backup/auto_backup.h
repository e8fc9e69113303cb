#pragma once
// At most one automatic backup a day, with no timer in the host: the page
// asks at start, and this decides whether a backup is due.
#include <span>
#include <string_view>

#include "backup/safe_backup.h"

namespace tarvenix::backup {

// Answers at once ("Auto-backup disabled by user", "Database not initialized
// yet", "Auto-backup already up to date today") or runs an automatic backup.
// A backup is up to date when the setting lastAutoBackup is less than 23.5
// hours old (and not in the future), the last run was "ok" or "warning", and
// at least one backup is listed on `drive_roots` and the backup folders.
BackupResult run_auto_backup_if_needed(std::string_view app_version,
                                       std::span<const std::filesystem::path> drive_roots);
BackupResult run_auto_backup_if_needed(std::string_view app_version);

}  // namespace tarvenix::backup
