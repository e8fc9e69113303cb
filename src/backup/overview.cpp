/*
 * Gathers the backups scattered over the PC into one list and wraps it in the JSON reply for the
 * backup screens. folders_to_search fixes the folders and their order, read_backup_entry turns the
 * files of one folder into entries, and build_backup_overview sorts the entries and then drops
 * repeats. The order of those steps matters: the sort is stable, so among equal copies the one
 * from the folder searched first is kept. A folder or file that cannot be read drops out and does
 * not stop the listing. The configuration and status are loaded afresh for each reply.
 */
#include "backup/overview.h"

#include <dirent.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <set>

#include "backup/archive.h"
#include "backup/live_database.h"
#include "backup/locations.h"
#include "backup/vault.h"
#include "db/database.h"
#include "platform/files.h"
#include "platform/mounts.h"
#include "platform/text.h"

namespace tarvenix::backup {
namespace {

// In bytes; a smaller .db file is skipped before SQLite is asked to open it.
constexpr std::uint64_t kMinimumPlainCopy = 4096;

struct Folder {
  std::filesystem::path path;
  std::string label;
};

// A vault root and the installer's folders inside it.
void add_vault_root(std::vector<Folder>& folders, const std::filesystem::path& root, std::string label) {
  // The four folders are added whether or not they exist; read_backup_entry returns without
  // entries for one it cannot open.
  std::filesystem::path installer = root / "installer_safety_backups";
  folders.push_back({root, std::move(label)});
  folders.push_back({installer, "Pre-Uninstall / Pre-Update Vault"});
  folders.push_back({installer / "pre_install", "Pre-Update Safety Snapshot"});
  folders.push_back({installer / "before_uninstall", "Before Uninstall Snapshot"});
}

// The position in this list decides which label a backup carries when the same file lies in
// several folders, so the vault in use goes first and the other drives last.
std::vector<Folder> folders_to_search(const std::filesystem::path& vault, std::span<const std::filesystem::path> drives) {
  std::vector<Folder> folders;
  add_vault_root(folders, vault, "System ZidoviVuzav");
  for (const auto& candidate : vault_candidates()) {
    if (platform::is_folder(candidate.folder) && !same_path(candidate.folder, vault)) {
      add_vault_root(folders, candidate.folder, "ZidoviVuzav (" + candidate.variable + ")");
    }
  }
  std::filesystem::path documents = documents_backup_dir();
  folders.push_back({documents, "Documents Folder"});
  folders.push_back({documents / "Before_Uninstall", "Before Uninstall Backup"});
  if (auto extra = load_vault_config().custom_backup_dir; extra && !platform::trim_unicode_space(*extra).empty()) {
    folders.push_back({*extra, "Custom Secondary Folder"});
  }
  for (const auto& root : drives) {
    std::filesystem::path backups = root / kBackupsFolder;
    if (platform::has_file_info(backups)) folders.push_back({backups, drive_label(root)});
  }
  return folders;
}

// Copies only what the manifest knows; id, file name, path, label and size are filled in by
// read_backup_entry.
BackupListEntry archive_entry(const BackupManifest& m) {
  BackupListEntry entry;
  entry.created_at = m.created_at;
  entry.local_date = m.local_date;
  entry.backup_type = m.backup_type;
  entry.business_name = m.business_name;
  entry.invoices_count = m.invoices_count;
  entry.products_count = m.products_count;
  entry.customers_count = m.customers_count;
  entry.sha256_db = m.sha256_db;
  entry.format = "qzbackup";
  return entry;
}

// A plain copy left by the installer, opened read-only: listing it must not
// change it (a read-write open could replay or create its journal files).
std::optional<BackupListEntry> plain_copy_entry(const std::filesystem::path& file) {
  sqlite3* raw = nullptr;
  int rc = sqlite3_open_v2(file.c_str(), &raw, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
  // Takes over the handle before the result is checked, because SQLite can hand one back even when
  // opening fails, and it still has to be closed.
  Connection db(raw);
  // count_rows answers 0 for a missing table as well as an empty one, so a file that is not such a
  // database ends here too.
  if (rc != SQLITE_OK || count_rows(db.get(), "users") == 0) return std::nullopt;
  BackupListEntry entry;
  // Text in place of a time: "S" is above the digits in byte order, so these entries sort ahead of
  // archives dated like "2020-01-01T00:00:00Z".
  entry.created_at = "Safety Snapshot";
  entry.local_date = "Installer Snapshot";
  entry.backup_type = "uninstall_safety";
  entry.invoices_count = count_rows(db.get(), "invoices");
  entry.products_count = count_rows(db.get(), "products");
  entry.customers_count = count_rows(db.get(), "customers");
  entry.business_name =
      first_text(db.get(), "SELECT value FROM settings WHERE [key] = 'businessName'").value_or("Tarvenix Store");
  entry.sha256_db = sha256_hex(platform::read_file(file).value_or(""));
  entry.format = "raw_db";
  return entry;
}

}  // namespace

Json to_json(const BackupListEntry& e) {
  Json out = Json::object();
  out["id"] = e.id;
  out["file_name"] = e.file_name;
  out["file_path"] = e.file_path;
  out["location_label"] = e.location_label;
  out["created_at"] = e.created_at;
  out["local_date"] = e.local_date;
  out["backup_type"] = e.backup_type;
  out["business_name"] = e.business_name;
  out["invoices_count"] = e.invoices_count;
  out["products_count"] = e.products_count;
  out["customers_count"] = e.customers_count;
  out["size_bytes"] = e.size_bytes;
  out["sha256_db"] = e.sha256_db;
  out["format"] = e.format;
  return out;
}

void read_backup_entry(const std::filesystem::path& folder, const std::string& label,
                       std::vector<BackupListEntry>& list) {
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return;
  // The names are collected and the directory closed before files are opened, so the handle is not
  // held while archives and databases are read.
  std::vector<std::string> names;
  while (const dirent* item = ::readdir(dir)) names.emplace_back(item->d_name);
  ::closedir(dir);
  for (const auto& name : names) {
    std::filesystem::path file = folder / name;
    struct stat info {};
    // lstat: a link is not a regular file, so a planted one is not followed.
    if (name.empty() || !platform::valid_utf8(name) || ::lstat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
      continue;
    }
    std::optional<BackupListEntry> entry;
    std::string id_prefix;
    // The ending is compared with letter case, so a file named Backup.QZBACKUP is left out.
    if (name.ends_with(kArchiveExtension)) {
      if (auto manifest = read_archive_manifest(file)) entry = archive_entry(*manifest);
    } else if (name.ends_with(".db") && name.find("tarvenix") != std::string::npos &&
               static_cast<std::uint64_t>(info.st_size) >= kMinimumPlainCopy) {
      entry = plain_copy_entry(file);
      id_prefix = "rawdb_";
    }
    if (!entry) continue;
    // The file name is part of the id, and for plain copies a prefix as well:
    // "rawdb_<digest>_tarvenix_nameless.db". The folder is not, so copies of one file in two
    // folders share an id.
    entry->id = id_prefix + entry->sha256_db + "_" + name;
    entry->file_name = name;
    entry->file_path = file.string();
    entry->location_label = label;
    entry->size_bytes = static_cast<std::uint64_t>(info.st_size);
    list.push_back(std::move(*entry));
  }
}

void sort_backup_entries(std::vector<BackupListEntry>& list) {
  std::stable_sort(list.begin(), list.end(),
                   [](const BackupListEntry& a, const BackupListEntry& b) { return a.created_at > b.created_at; });
}

std::vector<BackupListEntry> build_backup_overview(std::span<const std::filesystem::path> drive_roots) {
  std::vector<BackupListEntry> found;
  for (const auto& folder : folders_to_search(resolve_safety_vault_dir(), drive_roots)) {
    read_backup_entry(folder.path, folder.label, found);
  }
  sort_backup_entries(found);
  // One archive written to several folders is listed once, where it sorts first.
  std::vector<BackupListEntry> out;
  std::set<std::string> seen;
  for (auto& entry : found) {
    // An archive with the same digest under another name is a separate entry, because the name is
    // in the key; plain copies follow the same rule.
    if (seen.insert(entry.sha256_db + "_" + entry.file_name).second) out.push_back(std::move(entry));
  }
  return out;
}

std::vector<BackupListEntry> build_backup_overview() {
  auto roots = platform::other_drive_roots();
  return build_backup_overview(roots);
}

Json get_backup_overview(std::span<const std::filesystem::path> drive_roots) {
  VaultConfig config = load_vault_config();
  VaultStatus status = load_vault_status();
  std::vector<BackupListEntry> backups = build_backup_overview(drive_roots);
  if (config.custom_backup_dir) {
    std::string trimmed(platform::trim_unicode_space(*config.custom_backup_dir));
    // Only a last run marked "ok" is overruled, so the stored error of a failed run stays visible.
    // The change is made to the local copy and is not saved.
    if (!trimmed.empty() && !folder_write_probe(trimmed) && status.last_status == "ok") {
      status.last_status = "warning";
      status.last_error = "Secondary folder '" + trimmed + "' is disconnected or cannot be written to.";
    }
  }
  Json out = Json::object();
  out["system_vault_dir"] = resolve_safety_vault_dir().string();
  out["documents_dir"] = documents_backup_dir().string();
  out["custom_backup_dir"] = config.custom_backup_dir ? Json(*config.custom_backup_dir) : Json(nullptr);
  out["auto_backup_enabled"] = config.auto_backup_enabled;
  out["status"] = to_json(status);
  out["backups"] = Json::array();
  for (const auto& entry : backups) out["backups"].push_back(to_json(entry));
  out["suggested_locations"] = Json::array();
  for (const auto& location : detect_backup_locations(drive_roots)) out["suggested_locations"].push_back(to_json(location));
  return out;
}

Json get_backup_overview() {
  auto roots = platform::other_drive_roots();
  return get_backup_overview(roots);
}

// The whole source is in memory before the destination is touched, so an unreadable source leaves
// an existing destination as it was.
Status copy_backup_file_to(const std::filesystem::path& source, const std::filesystem::path& destination) {
  std::string bytes;
  if (auto error = platform::read_file(source, bytes)) return Failure{"Failed reading backup file: " + *error};
  if (auto error = platform::write_file_atomically(destination, bytes, kBackupFileMode)) return Failure{*error};
  return {};
}

}  // namespace tarvenix::backup
