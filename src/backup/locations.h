#pragma once
// The backup folders besides the vault: the Documents backup folder, the
// extra folder the owner picks, and suggestions for that extra folder.
#include <filesystem>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "backup/vault.h"
#include "core/result.h"
#include "core/json.h"

namespace tarvenix::backup {

inline constexpr std::string_view kBackupsFolder = "Tarvenix Pro Backups";

// <profile>/Documents/Tarvenix Pro Backups. Does not touch the disk.
std::filesystem::path documents_backup_dir();

// "Drive <root>": how a backup folder on another drive is labelled.
std::string drive_label(const std::filesystem::path& root);

// Whether files can be written in `folder`, or in its parent when the folder
// does not exist yet; creates nothing that stays.
bool folder_write_probe(const std::filesystem::path& folder);

// Two paths name the same folder when their components are equal as text
// (repeated and trailing separators and "." do not count; letter case does).
bool same_path(const std::filesystem::path& a, const std::filesystem::path& b);

// Sets or clears the extra folder (`path`: trimmed; blank clears, nothing
// leaves it) and the automatic-backup switch (nothing leaves it), saves the
// vault configuration and mirrors the folder into the setting
// customBackupDir of the live database (best effort). Answers the record as
// saved. Fails, saving nothing, with
//   "Selected folder '<path>' is not writable or inaccessible. Choose another drive/folder."
//   "Failed to create vault directory: <cause>"
// or the atomic write's message.
Result<VaultConfig> set_custom_backup_dir(const std::optional<std::string>& path,
                                          const std::optional<bool>& auto_enabled);

// One suggested extra folder.
struct BackupLocation {
  std::string label;
  std::string path;
  std::string category;  // "cloud_sync" or "drive"
  bool writable = false;
  bool exists = false;
};

// {"label","path","category","writable","exists"}
Json to_json(const BackupLocation& location);

// Suggested extra folders, each path once (compared lower-cased): the
// OneDrive folder, Google Drive folders, and a folder on each of
// `drive_roots`. Never fails.
std::vector<BackupLocation> detect_backup_locations(std::span<const std::filesystem::path> drive_roots);

// The same with the drives mounted now.
std::vector<BackupLocation> detect_backup_locations();

// Appends the suggestion unless its lower-cased path is in `seen`.
void add_backup_location(std::vector<BackupLocation>& list, std::set<std::string>& seen,
                         const std::filesystem::path& path, const std::string& label, const std::string& category);

}  // namespace tarvenix::backup
