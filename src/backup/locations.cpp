/*
 * Chooses and checks folders that can hold extra copies of a backup. Detection builds candidate
 * paths from the OneDrive variable, the user profile and the given drive roots, and passes each
 * through add_backup_location, which drops repeats and probes the rest. Choosing a folder runs the
 * other way: it is probed first, then stored in the vault configuration, and last copied into the
 * live database's settings. The configuration file is therefore the record that counts, and the
 * setting only a mirror.
 */
#include "backup/locations.h"

#include "backup/live_database.h"
#include "platform/env.h"
#include "platform/files.h"
#include "platform/known_folders.h"
#include "platform/mounts.h"
#include "platform/text.h"

namespace tarvenix::backup {
namespace {

constexpr const char* kReadOnlyProbeFile = ".tarvenix_probe_ro.tmp";

std::vector<std::string> components(const std::filesystem::path& path) {
  std::vector<std::string> out;
  bool first = true;
  for (const auto& part : path) {
    std::string text = part.string();
    // A trailing separator yields an empty last part, so "/a/./b/" becomes "/", "a", "b", the same
    // as "/a/b". A leading "." is kept, so "./a" and "a" stay different.
    if (text.empty() || (text == "." && !first)) continue;
    out.push_back(std::move(text));
    first = false;
  }
  return out;
}

}  // namespace

std::filesystem::path documents_backup_dir() { return platform::user_profile_dir() / "Documents" / kBackupsFolder; }

std::string drive_label(const std::filesystem::path& root) { return "Drive " + root.string(); }

bool folder_write_probe(const std::filesystem::path& folder) {
  std::filesystem::path where = folder;
  if (!platform::has_file_info(where)) {
    // A root is its own parent and a bare relative name has none, so neither offers another folder
    // to test.
    if (!folder.has_parent_path() || folder.parent_path() == folder) return false;
    where = folder.parent_path();
    // Only one level up is tried: for /usb/x/y with x missing the answer is false.
    if (!platform::has_file_info(where)) return false;
  }
  return platform::write_probe_file(where / kReadOnlyProbeFile);
}

bool same_path(const std::filesystem::path& a, const std::filesystem::path& b) { return components(a) == components(b); }

Result<VaultConfig> set_custom_backup_dir(const std::optional<std::string>& path,
                                          const std::optional<bool>& auto_enabled) {
  VaultConfig config = load_vault_config();
  if (path) {
    std::string trimmed(platform::trim_unicode_space(*path));
    if (trimmed.empty()) {
      config.custom_backup_dir.reset();
    } else {
      // Probed before anything is saved, so a refused folder also leaves the switch as it was.
      if (!probe_writable(trimmed)) {
        return Failure{"Selected folder '" + trimmed +
                       "' is not writable or inaccessible. Choose another drive/folder."};
      }
      config.custom_backup_dir = trimmed;
    }
  }
  if (auto_enabled) config.auto_backup_enabled = *auto_enabled;

  std::filesystem::path vault = resolve_safety_vault_dir();
  if (auto error = platform::create_dirs(vault)) return Failure{"Failed to create vault directory: " + *error};
  if (auto error = platform::write_file_atomically(vault / kVaultConfigFile, record_text(to_json(config)),
                                                    kBackupFileMode)) {
    return Failure{*error};
  }
  // Runs after the file is saved, so a failed save leaves the setting alone; a cleared folder is
  // mirrored as empty text.
  write_setting_if_database_exists("customBackupDir", config.custom_backup_dir.value_or(""));
  return config;
}

Json to_json(const BackupLocation& location) {
  Json out = Json::object();
  out["label"] = location.label;
  out["path"] = location.path;
  out["category"] = location.category;
  out["writable"] = location.writable;
  out["exists"] = location.exists;
  return out;
}

void add_backup_location(std::vector<BackupLocation>& list, std::set<std::string>& seen,
                         const std::filesystem::path& path, const std::string& label, const std::string& category) {
  // The first caller wins: a path seen again keeps its earlier label and is not probed a second
  // time.
  if (!seen.insert(platform::to_lower_unicode(path.string())).second) return;
  list.push_back({label, path.string(), category, folder_write_probe(path), platform::has_file_info(path)});
}

std::vector<BackupLocation> detect_backup_locations(std::span<const std::filesystem::path> drive_roots) {
  std::vector<BackupLocation> list;
  std::set<std::string> seen;
  // Linux has no OneDrive registry key; the variable is what a sync client sets.
  if (auto one_drive = platform::env_text("OneDrive")) {
    if (!platform::trim_unicode_space(*one_drive).empty() && platform::is_folder(*one_drive)) {
      add_backup_location(list, seen, std::filesystem::path(*one_drive) / kBackupsFolder, "OneDrive Sync Folder",
                          "cloud_sync");
    }
  }
  // Google Drive's desktop client shows itself as a drive holding "My Drive".
  for (const auto& root : drive_roots) {
    std::filesystem::path my_drive = root / "My Drive";
    if (platform::is_folder(my_drive)) {
      add_backup_location(list, seen, my_drive / kBackupsFolder, "Google Drive (" + my_drive.string() + ")",
                          "cloud_sync");
    }
  }
  if (std::filesystem::path google = platform::user_profile_dir() / "Google Drive"; platform::is_folder(google)) {
    add_backup_location(list, seen, google / kBackupsFolder, "Google Drive Folder", "cloud_sync");
  }
  // A Google Drive root also gets an entry here, since its path differs from the one under "My
  // Drive"; both are offered.
  for (const auto& root : drive_roots) {
    if (platform::is_folder(root)) {
      add_backup_location(list, seen, root / kBackupsFolder, drive_label(root) + " (Safe Secondary Drive)", "drive");
    }
  }
  return list;
}

std::vector<BackupLocation> detect_backup_locations() {
  auto roots = platform::other_drive_roots();
  return detect_backup_locations(roots);
}

}  // namespace tarvenix::backup
