/*
 * Picks the vault folder and moves its two small JSON records between disk and structs. Loading
 * goes from file text through a strict parse to a struct, with defaults when either step fails;
 * saving goes through to_json and record_text to an atomic write. Both start with
 * resolve_safety_vault_dir, which keeps no state, so two calls can land in different folders if
 * write access changes in between.
 */
#include "backup/vault.h"

#include "backup/record_fields.h"
#include "platform/files.h"
#include "platform/known_folders.h"

namespace tarvenix::backup {
namespace {

constexpr const char* kProbeFile = ".tarvenix_write_probe.tmp";

// An absent value is written as null rather than left out, so a record has the same keys whatever
// it holds.
Json text_or_null(const std::optional<std::string>& text) { return text ? Json(*text) : Json(nullptr); }

// Even a read probes for the vault, and so may create its folder.
std::optional<std::string> read_vault_file(std::string_view name) {
  return platform::read_file(resolve_safety_vault_dir() / name);
}

}  // namespace

Json to_json(const VaultConfig& config) {
  Json out = Json::object();
  out["custom_backup_dir"] = text_or_null(config.custom_backup_dir);
  out["auto_backup_enabled"] = config.auto_backup_enabled;
  return out;
}

Json to_json(const VaultStatus& status) {
  Json out = Json::object();
  out["last_attempt_at"] = text_or_null(status.last_attempt_at);
  out["last_success_at"] = text_or_null(status.last_success_at);
  out["last_status"] = status.last_status;
  out["last_error"] = text_or_null(status.last_error);
  out["targets_written"] = status.targets_written;
  out["failed_targets"] = status.failed_targets;
  return out;
}

// Bytes that are not valid UTF-8, as a path may contain, are replaced; the default handler would
// throw here.
std::string record_text(const Json& record) { return record.dump(2, ' ', false, Json::error_handler_t::replace); }

std::optional<VaultConfig> parse_vault_config(std::string_view text) {
  auto record = parse_record(text, {"custom_backup_dir", "auto_backup_enabled"});
  if (!record.ok()) return std::nullopt;
  RecordFields fields(record.value());
  VaultConfig config;
  config.custom_backup_dir = fields.text_or_null("custom_backup_dir");
  config.auto_backup_enabled = fields.boolean("auto_backup_enabled", true);
  // Checked once after all the reads, so one bad value rejects the record and no half-filled
  // struct gets out.
  if (!fields.ok()) return std::nullopt;
  return config;
}

std::optional<VaultStatus> parse_vault_status(std::string_view text) {
  auto record = parse_record(text, {"last_attempt_at", "last_success_at", "last_status", "last_error",
                                    "targets_written", "failed_targets"});
  if (!record.ok()) return std::nullopt;
  RecordFields fields(record.value());
  VaultStatus status;
  status.last_attempt_at = fields.text_or_null("last_attempt_at");
  status.last_success_at = fields.text_or_null("last_success_at");
  status.last_status = fields.text("last_status");
  status.last_error = fields.text_or_null("last_error");
  status.targets_written = fields.text_list("targets_written");
  status.failed_targets = fields.text_list("failed_targets");
  if (!fields.ok()) return std::nullopt;
  return status;
}

std::vector<VaultRoot> vault_candidates() {
  std::vector<VaultRoot> out;
  for (auto& base : platform::shared_data_bases()) {
    out.push_back({base.variable, base.folder / kProductFolder / kVaultFolder});
  }
  return out;
}

std::filesystem::path vault_last_resort() { return platform::system_drive_root() / kProductFolder / kVaultFolder; }

bool probe_writable(const std::filesystem::path& folder) {
  // A true result here is an error.
  if (platform::create_dirs(folder)) return false;
  return platform::write_probe_file(folder / kProbeFile);
}

std::filesystem::path resolve_safety_vault_dir() {
  // Order is preference: if ProgramData refuses and PUBLIC accepts, LOCALAPPDATA is not touched.
  for (const auto& candidate : vault_candidates()) {
    if (probe_writable(candidate.folder)) return candidate.folder;
  }
  return vault_last_resort();
}

VaultConfig load_vault_config() {
  auto text = read_vault_file(kVaultConfigFile);
  if (!text) return {};
  // A rejected record loses its good values too: with auto_backup_enabled false and
  // custom_backup_dir 5, the result is enabled with no extra folder.
  return parse_vault_config(*text).value_or(VaultConfig{});
}

VaultStatus load_vault_status() {
  auto text = read_vault_file(kVaultStatusFile);
  if (!text) return {};
  return parse_vault_status(*text).value_or(VaultStatus{});
}

// Replaces the whole record, so an earlier last_success_at survives only if the caller carries it
// over in `status`.
void save_vault_status(const VaultStatus& status) {
  std::filesystem::path vault = resolve_safety_vault_dir();
  // write_file_atomically creates the folder on the way; its outcome is not
  // the caller's concern.
  (void)platform::write_file_atomically(vault / kVaultStatusFile, record_text(to_json(status)), kBackupFileMode);
}

}  // namespace tarvenix::backup
