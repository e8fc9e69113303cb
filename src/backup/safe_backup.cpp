#include "backup/safe_backup.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <mutex>
#include <set>
#include <thread>

#include "backup/device_id.h"
#include "backup/live_database.h"
#include "backup/locations.h"
#include "backup/vault.h"
#include "backup/work_files.h"
#include "backup_settings.h"
#include "db/database.h"
#include "db/db_path.h"
#include "platform/files.h"
#include "platform/text.h"
#include "platform/work_dir.h"
#include "platform/work_file.h"

namespace tarvenix::backup {
namespace {

constexpr const char* kVaultLabel = "System ZidoviVuzav";
constexpr const char* kDocumentsLabel = "Documents Folder";
constexpr const char* kCustomLabel = "Custom Secondary Folder";
constexpr const char* kDefaultBusinessName = "Tarvenix Store";

const std::string kIntegrityMessage =
    "Database integrity verification failed during backup. Your live database may need recovery — please "
    "contact Customer Support (" TARVENIX_SUPPORT_PHONE ").";

struct Moments {
  std::string created_at = "2026-01-01T00:00:00Z";
  std::string file_stamp = "backup";
  std::string local_date = "2026-01-01";
};

// All three from the database engine in one query, so they agree.
Moments read_moments(sqlite3* db) {
  Moments out;
  sqlite3_stmt* raw = nullptr;
  if (sqlite3_prepare_v2(db,
                         "SELECT strftime('%Y-%m-%dT%H:%M:%SZ', 'now'), strftime('%Y-%m-%d_%H-%M-%S', 'now', "
                         "'localtime'), strftime('%Y-%m-%d', 'now', 'localtime')",
                         -1, &raw, nullptr) != SQLITE_OK) {
    sqlite3_finalize(raw);
    return out;
  }
  if (sqlite3_step(raw) == SQLITE_ROW && sqlite3_column_type(raw, 0) == SQLITE_TEXT &&
      sqlite3_column_type(raw, 1) == SQLITE_TEXT && sqlite3_column_type(raw, 2) == SQLITE_TEXT) {
    out.created_at = reinterpret_cast<const char*>(sqlite3_column_text(raw, 0));
    out.file_stamp = reinterpret_cast<const char*>(sqlite3_column_text(raw, 1));
    out.local_date = reinterpret_cast<const char*>(sqlite3_column_text(raw, 2));
  }
  sqlite3_finalize(raw);
  return out;
}

// The backup type goes into file names; anything but letters, digits, "-"
// and "_" would let a caller's text choose another folder.
std::string file_name_part(const std::string& type) {
  std::string out = type;
  for (char& c : out) {
    bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    if (!plain) c = '_';
  }
  return out;
}

std::string joined(const std::vector<std::string>& items, const std::string& separator) {
  std::string out;
  for (const auto& item : items) out += (out.empty() ? "" : separator) + item;
  return out;
}

// Runs `work` on a thread of its own while the caller goes on, or right away
// when no thread can be had; joined when the object ends. `work` must not throw.
class Beside {
 public:
  explicit Beside(std::function<void()> work) {
    try {
      thread_ = std::thread(work);
    } catch (const std::system_error&) {
      work();
    }
  }
  ~Beside() { join(); }
  void join() {
    if (thread_.joinable()) thread_.join();
  }

 private:
  std::thread thread_;
};

// "PRAGMA integrity_check;" on the snapshot, on a connection of its own that
// does not create a missing file: a snapshot that vanished is not sound. The
// connection is read-write: on a read-only one the engine skips the CHECK
// constraints.
bool snapshot_is_sound(const std::filesystem::path& snapshot) {
  sqlite3* raw = nullptr;
  int rc = sqlite3_open_v2(snapshot.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
  Connection db(raw);
  if (rc != SQLITE_OK) return false;
  auto first = first_text(db.get(), "PRAGMA integrity_check;");
  return first && first->size() == 2 && ((*first)[0] | 0x20) == 'o' && ((*first)[1] | 0x20) == 'k';
}

void record_status_failure(const std::optional<std::string>& attempt_at, const std::string& message) {
  VaultStatus status;
  status.last_attempt_at = attempt_at;
  status.last_success_at = load_vault_status().last_success_at;
  status.last_status = "failed";
  status.last_error = message;
  save_vault_status(status);
}

// VACUUM INTO a new file in the work folder; sets `snapshot` to its path
// (also after a failure, when there is one) and answers the failure, or "".
// The name carries the process id and a counter besides type and stamp: two
// runs of one type in the same second must not share (and delete) each
// other's file. The file is created empty as a locked work file, held in
// `hold` until the run has done with it, so that a run stopped midway leaves
// it to the next run's or start's clean-up and no other run takes it away.
std::string capture_snapshot(sqlite3* db, const platform::PrivateWorkDir& work, const std::string& type,
                             const std::string& stamp, std::filesystem::path& snapshot, platform::Fd& hold) {
  if (work.path().empty()) return work.error();
  snapshot = work.path() / ("snap_" + file_name_part(type) + "_" + stamp + "." + std::to_string(::getpid()) + "." +
                            std::to_string(platform::next_temp_number()) + ".db");
  if (auto error = platform::create_work_file(snapshot, 0600, hold)) {
    snapshot.clear();
    return *error;
  }
  // The snapshot is read back at once and never kept, so it need not reach
  // the disk: VACUUM INTO writes it with the live connection's synchronous
  // level, which is turned off for that one statement.
  std::string level = first_text(db, "SELECT CAST(synchronous AS TEXT) FROM pragma_synchronous").value_or("2");
  sqlite3_exec(db, "PRAGMA synchronous = OFF;", nullptr, nullptr, nullptr);
  std::string error;
  sqlite3_stmt* vacuum = nullptr;
  if (sqlite3_prepare_v2(db, "VACUUM INTO ?1", -1, &vacuum, nullptr) == SQLITE_OK) {
    sqlite3_bind_text(vacuum, 1, snapshot.c_str(), -1, SQLITE_TRANSIENT);
    if (sqlite3_step(vacuum) != SQLITE_DONE) error = engine_message(db);
  } else {
    error = engine_message(db);
  }
  sqlite3_finalize(vacuum);
  sqlite3_exec(db, ("PRAGMA synchronous = " + level + ";").c_str(), nullptr, nullptr, nullptr);
  return error;
}

struct Target {
  std::string label;
  std::filesystem::path folder;
};

std::vector<Target> backup_targets(sqlite3* db) {
  std::filesystem::path vault = resolve_safety_vault_dir();
  std::filesystem::path documents = documents_backup_dir();
  std::vector<Target> targets = {{kVaultLabel, vault}, {kDocumentsLabel, documents}};
  std::optional<std::string> extra = load_vault_config().custom_backup_dir;
  if (!extra && db != nullptr) extra = first_text(db, "SELECT value FROM settings WHERE [key] = 'customBackupDir'");
  if (extra && !platform::trim_unicode_space(*extra).empty() && !same_path(*extra, vault) &&
      !same_path(*extra, documents)) {
    targets.push_back({kCustomLabel, *extra});
  }
  return targets;
}

std::vector<std::filesystem::path> folders_of(const std::vector<Target>& targets) {
  std::vector<std::filesystem::path> out;
  for (const auto& target : targets) out.push_back(target.folder);
  return out;
}

// The archive names that runs of this process are writing now: two runs in
// the same second take names apart before either file exists.
std::mutex g_names_mutex;
std::set<std::string> g_names_in_use;

// The first name, of name(1), name(2), ..., that no run here is writing and
// no backup folder has, held until the object ends.
class NameClaim {
 public:
  NameClaim(const std::vector<Target>& targets, const std::function<std::string(unsigned)>& name) {
    std::lock_guard lock(g_names_mutex);
    for (number_ = 1;; ++number_) {
      name_ = name(number_);
      if (g_names_in_use.contains(name_)) continue;
      auto taken = [this](const Target& target) {
        std::error_code ec;  // a folder that cannot be looked into has no file of the name
        return std::filesystem::exists(std::filesystem::symlink_status(target.folder / name_, ec));
      };
      if (std::none_of(targets.begin(), targets.end(), taken)) break;
    }
    g_names_in_use.insert(name_);
  }
  ~NameClaim() {
    std::lock_guard lock(g_names_mutex);
    g_names_in_use.erase(name_);
  }
  NameClaim(const NameClaim&) = delete;
  NameClaim& operator=(const NameClaim&) = delete;

  unsigned number() const { return number_; }
  const std::string& name() const { return name_; }

 private:
  unsigned number_ = 1;
  std::string name_;
};

// Writes the archive into every backup folder under one new name, the first
// of a second's names free everywhere ("Tarvenix_<type>_<stamp>.qzbackup",
// then "..._2.qzbackup", ...), so that no backup ever replaces another. Should
// another process take that name in a folder meanwhile, the file there takes
// the next free one. Each folder's retention follows unless the run is held.
void write_to_folders(const std::vector<Target>& targets, const std::string& archive, const std::string& base,
                      bool held, BackupResult& result) {
  auto name = [&base](unsigned n) {
    return base + (n > 1 ? "_" + std::to_string(n) : "") + std::string(kArchiveExtension);
  };
  NameClaim claim(targets, name);
  result.file_name = claim.name();
  for (const auto& target : targets) {
    std::filesystem::path file;
    if (auto error =
            platform::write_new_file_atomically(target.folder, name, claim.number(), archive, kBackupFileMode, file)) {
      result.failed_targets.push_back(target.label + " failed: " + *error);
      continue;
    }
    if (result.written_files.empty()) result.file_name = file.filename().string();
    result.targets_written.push_back(target.label + " (" + file.string() + ")");
    result.written_files.push_back(file);
    if (!held) apply_retention(target.folder);
  }
}

std::string run_status_of(const BackupResult& result) {
  if (result.targets_written.empty()) return "failed";
  return result.failed_targets.empty() ? "ok" : "warning";
}

// The run to the folders in the vault status.
void record_run(const std::string& created_at, const BackupResult& result) {
  bool any = !result.targets_written.empty();
  VaultStatus status;
  status.last_attempt_at = created_at;
  status.last_success_at = any ? std::optional(created_at) : load_vault_status().last_success_at;
  status.last_status = run_status_of(result);
  if (!result.failed_targets.empty()) status.last_error = joined(result.failed_targets, " | ");
  status.targets_written = result.targets_written;
  status.failed_targets = result.failed_targets;
  save_vault_status(status);
}

// ... and in the live database's settings.
void record_run_in_settings(sqlite3* db, const std::string& created_at, const BackupResult& result) {
  if (!result.targets_written.empty()) write_setting(db, "lastAutoBackup", created_at);
  write_setting(db, "lastAutoBackupStatus", run_status_of(result));
  write_setting(db, "lastAutoBackupError", joined(result.failed_targets, " | "));
}

std::string outcome_message(const std::vector<std::string>& written, const std::vector<std::string>& failed) {
  if (written.empty()) return "Backup failed: " + joined(failed, "; ");
  if (failed.empty()) return "Safe verified backup created across " + std::to_string(written.size()) + " location(s).";
  return "Backup saved locally, but secondary location had an issue: " + joined(failed, "; ");
}

}  // namespace

Json to_json(const BackupResult& result) {
  Json out = Json::object();
  out["ok"] = result.ok;
  out["message"] = result.message;
  out["file_name"] = result.file_name;
  out["size_bytes"] = result.size_bytes;
  out["manifest"] = result.manifest ? to_json(*result.manifest) : Json(nullptr);
  out["targets_written"] = result.targets_written;
  out["failed_targets"] = result.failed_targets;
  return out;
}

BackupResult early_result(bool ok, std::string message) {
  BackupResult result;
  result.ok = ok;
  result.message = std::move(message);
  return result;
}

namespace {

// perform_safe_backup; a held run to the folders writes its archives only
// (see perform_held_backup).
BackupResult run_backup(std::string_view app_version, const std::string& type,
                        const std::optional<std::string>& export_path, bool held) {
  auto live_path = live_db_path();
  if (!live_path.ok()) return early_result(false, live_path.error());
  if (!platform::has_file_info(live_path.value())) return early_result(false, "Database file does not exist yet");

  auto live = open_host_connection(live_path.value());
  if (!live.ok()) {
    std::string message = "Cannot open store database for backup: " + live.error();
    if (type == "auto") record_status_failure(std::nullopt, message);
    return early_result(false, message);
  }
  sqlite3* db = live.value().get();
  sqlite3_exec(db, "PRAGMA busy_timeout = 5000;", nullptr, nullptr, nullptr);
  const Moments moments = read_moments(db);

  BackupManifest manifest;
  manifest.app_version = std::string(app_version);
  manifest.created_at = moments.created_at;
  manifest.local_date = moments.local_date;
  manifest.backup_type = type;
  manifest.users_count = count_rows(db, "users");
  if (type == "auto" && manifest.users_count == 0) {
    return early_result(true, "Skipped auto-backup: workspace not configured yet");
  }
  manifest.invoices_count = count_rows(db, "invoices");
  manifest.products_count = count_rows(db, "products");
  manifest.customers_count = count_rows(db, "customers");
  std::string business = first_text(db, "SELECT value FROM settings WHERE [key] = 'businessName'").value_or("");
  manifest.business_name = platform::trim_unicode_space(business).empty() ? kDefaultBusinessName : business;

  // What runs stopped midway left behind goes first.
  const std::vector<Target> targets = backup_targets(db);
  remove_abandoned_work_files(folders_of(targets));
  platform::PrivateWorkDir work(kWorkFolderName);
  std::filesystem::path snapshot;
  platform::Fd snapshot_held;
  std::string snapshot_error = capture_snapshot(db, work, type, moments.file_stamp, snapshot, snapshot_held);
  if (!snapshot_error.empty()) {
    // A half-written snapshot is of no use to anyone and holds shop data.
    if (!snapshot.empty()) ::unlink(snapshot.c_str());
    std::string message = "Failed to capture consistent database snapshot: " + snapshot_error;
    record_status_failure(moments.created_at, message);
    return early_result(false, message);
  }

  // The check, the digest and the compression only read the snapshot, so
  // they run side by side; their outcomes are then taken in that order.
  bool sound = false;
  platform::MappedFile snapshot_bytes;
  std::optional<std::string> read_error;
  std::string digest;
  Result<std::string> payload = Failure{""};
  {
    Beside check([&] { sound = snapshot_is_sound(snapshot); });
    read_error = snapshot_bytes.open(snapshot);
    if (!read_error) {
      Beside hash([&] { digest = sha256_hex(snapshot_bytes.view()); });
      payload = gzip_member(snapshot_bytes.view());
    }
  }
  ::unlink(snapshot.c_str());  // the mapping stays readable
  snapshot_held.reset();  // after the engine's connections to it are closed: it holds no lock of theirs
  if (!sound) {
    record_status_failure(moments.created_at, kIntegrityMessage);
    return early_result(false, kIntegrityMessage);
  }
  if (read_error) return early_result(false, "Failed to read temp snapshot: " + *read_error);

  manifest.device_id = machine_device_id();
  manifest.device_name = device_name();
  manifest.sha256_db = digest;
  manifest.raw_db_bytes = snapshot_bytes.view().size();
  snapshot_bytes = platform::MappedFile();  // the payload holds it now
  if (!payload.ok()) {
    BackupResult result = early_result(false, payload.error());
    result.manifest = manifest;
    return result;
  }
  const std::string archive = archive_bytes(manifest, payload.value());
  payload = Failure{""};
  const std::string base_name = "Tarvenix_" + file_name_part(type) + "_" + moments.file_stamp;

  BackupResult result;
  result.file_name = base_name + std::string(kArchiveExtension);
  result.size_bytes = archive.size();
  result.manifest = manifest;
  if (export_path) {
    if (auto error = platform::write_file_atomically(*export_path, archive, kBackupFileMode)) {
      result.failed_targets.push_back(*export_path + ": " + *error);
    } else {
      result.targets_written.push_back(*export_path);
      result.written_files.push_back(*export_path);
    }
  } else {
    write_to_folders(targets, archive, base_name, held, result);
    if (!held) {
      record_run(moments.created_at, result);
      record_run_in_settings(db, moments.created_at, result);
    }
  }
  result.ok = !result.targets_written.empty();
  result.message = outcome_message(result.targets_written, result.failed_targets);
  return result;
}

}  // namespace

BackupResult perform_safe_backup(std::string_view app_version, const std::optional<std::string>& backup_type,
                                 const std::optional<std::string>& export_path) {
  return run_backup(app_version, backup_type.value_or("manual"), export_path, false);
}

BackupResult perform_held_backup(std::string_view app_version, const std::string& backup_type) {
  return run_backup(app_version, backup_type, std::nullopt, true);
}

void keep_held_backup(const BackupResult& held) {
  if (!held.manifest || held.written_files.empty()) return;
  for (const auto& file : held.written_files) apply_retention(file.parent_path());
  record_run(held.manifest->created_at, held);
}

void drop_held_backup(const BackupResult& held) {
  for (const auto& file : held.written_files) ::unlink(file.c_str());
}

std::vector<std::filesystem::path> backup_folders() {
  auto live_path = live_db_path();
  Connection live;
  if (live_path.ok() && platform::has_file_info(live_path.value())) {
    sqlite3* raw = nullptr;
    sqlite3_open_v2(live_path.value().c_str(), &raw, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    live = Connection(raw);
  }
  return folders_of(backup_targets(live.get()));
}

void apply_retention(const std::filesystem::path& folder) {
  struct Archive {
    std::string name;
    std::int64_t age;
  };
  struct Kind {
    const char* marker;  // nullptr: every other archive
    std::size_t keep;
    std::vector<Archive> archives;
  };
  Kind kinds[] = {{"_auto_", 14, {}},
                  {"_pre_update_", 5, {}},
                  {"_pre_restore_", 5, {}},
                  {"_pre_reset_", 5, {}},
                  {nullptr, 10, {}}};

  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return;
  while (const dirent* entry = ::readdir(dir)) {
    std::string name = entry->d_name;
    if (!name.ends_with(kArchiveExtension) || !platform::valid_utf8(name)) continue;
    struct stat info {};
    if (::stat((folder / name).c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
    std::int64_t age = info.st_mtime > 0 ? static_cast<std::int64_t>(info.st_mtime) : 0;
    for (auto& kind : kinds) {
      if (kind.marker == nullptr || name.find(kind.marker) != std::string::npos) {
        kind.archives.push_back({std::move(name), age});
        break;
      }
    }
  }
  ::closedir(dir);
  for (auto& kind : kinds) {
    std::stable_sort(kind.archives.begin(), kind.archives.end(), [](const Archive& a, const Archive& b) {
      return a.age != b.age ? a.age > b.age : a.name > b.name;
    });
    for (std::size_t i = kind.keep; i < kind.archives.size(); ++i) ::unlink((folder / kind.archives[i].name).c_str());
  }
}

}  // namespace tarvenix::backup
