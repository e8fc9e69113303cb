#pragma once
// What the backup screens show: every backup found on this PC (archives and
// the installer's plain database copies), listed once each, newest first,
// beside the backup folders, the switch, the last run and the suggestions.
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "core/result.h"
#include "core/json.h"

namespace tarvenix::backup {

struct BackupListEntry {
  std::string id;
  std::string file_name;
  std::string file_path;
  std::string location_label;
  std::string created_at;
  std::string local_date;
  std::string backup_type;
  std::string business_name;
  std::int64_t invoices_count = 0;
  std::int64_t products_count = 0;
  std::int64_t customers_count = 0;
  std::uint64_t size_bytes = 0;
  std::string sha256_db;
  std::string format;  // "qzbackup" or "raw_db"
};

// {"id","file_name","file_path","location_label","created_at","local_date","backup_type",
//  "business_name","invoices_count","products_count","customers_count","size_bytes","sha256_db","format"}
Json to_json(const BackupListEntry& entry);

// Appends an entry for every archive with a readable manifest, and every
// plain copy "…tarvenix….db" of at least 4,096 bytes with users, found
// directly in `folder`, labelled `label`. Never fails.
void read_backup_entry(const std::filesystem::path& folder, const std::string& label,
                       std::vector<BackupListEntry>& list);

// Newest first by created_at (byte order), keeping the search order of equals.
void sort_backup_entries(std::vector<BackupListEntry>& list);

// Every backup in the vault, the other vault candidates, the Documents backup
// folder, the extra folder and the backup folder of each of `drive_roots`,
// with their installer sub-folders, sorted, each archive once. Never fails.
std::vector<BackupListEntry> build_backup_overview(std::span<const std::filesystem::path> drive_roots);
std::vector<BackupListEntry> build_backup_overview();

// {"system_vault_dir","documents_dir","custom_backup_dir","auto_backup_enabled","status","backups",
//  "suggested_locations"}; the status says "warning" when the last run was
// "ok" but the extra folder cannot be written now. Never fails.
Json get_backup_overview(std::span<const std::filesystem::path> drive_roots);
Json get_backup_overview();

// Copies the file at `source` to `destination` atomically. Fails with
// "Failed reading backup file: <cause>" or the atomic write's message.
Status copy_backup_file_to(const std::filesystem::path& source, const std::filesystem::path& destination);

}  // namespace tarvenix::backup
