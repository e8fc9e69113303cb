#pragma once
// The safety vault: one machine-wide folder that holds the system copy of
// every backup and the backup engine's small records, chosen afresh on each
// use by a write probe over a fixed list of candidates.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json.h"

namespace tarvenix::backup {

inline constexpr std::string_view kProductFolder = "Tarvenix Pro";
inline constexpr std::string_view kVaultFolder = "ZidoviVuzav";
inline constexpr std::string_view kVaultConfigFile = "vault_config.json";
inline constexpr std::string_view kVaultStatusFile = "vault_status.json";

// The extra backup folder and the automatic-backup switch.
struct VaultConfig {
  std::optional<std::string> custom_backup_dir;
  bool auto_backup_enabled = true;
};

// The outcome of the last backup run.
struct VaultStatus {
  std::optional<std::string> last_attempt_at;
  std::optional<std::string> last_success_at;
  std::string last_status = "never";  // "ok", "warning", "failed" or "never"
  std::optional<std::string> last_error;
  std::vector<std::string> targets_written;
  std::vector<std::string> failed_targets;
};

// {"custom_backup_dir","auto_backup_enabled"}
Json to_json(const VaultConfig& config);
// {"last_attempt_at","last_success_at","last_status","last_error","targets_written","failed_targets"}
Json to_json(const VaultStatus& status);

// The written form of both records: two-space indents, no final newline.
std::string record_text(const Json& record);

// The record in `text`, or nothing when it is not one (bad JSON, a key given
// twice, a value of the wrong kind, a missing required key of the status).
std::optional<VaultConfig> parse_vault_config(std::string_view text);
std::optional<VaultStatus> parse_vault_status(std::string_view text);

// A vault candidate and the variable whose folder it lies in.
struct VaultRoot {
  std::string variable;
  std::filesystem::path folder;
};

// <base>/Tarvenix Pro/ZidoviVuzav for each shared data base (ProgramData,
// PUBLIC, LOCALAPPDATA), in that order.
std::vector<VaultRoot> vault_candidates();

// The folder taken when no candidate can be written: the system drive's
// Tarvenix Pro/ZidoviVuzav.
std::filesystem::path vault_last_resort();

// True when `folder` (and its missing parents) can be created and a probe
// file written in it; the probe file is removed again.
bool probe_writable(const std::filesystem::path& folder);

// The first candidate that probe_writable accepts (creating it), else the
// last resort, which is neither probed nor created. Never cached.
std::filesystem::path resolve_safety_vault_dir();

// The records in the vault; the defaults when a file is missing or unreadable.
VaultConfig load_vault_config();
VaultStatus load_vault_status();

// Writes the status record into the vault; every failure is silent.
void save_vault_status(const VaultStatus& status);

// Backup files hold the whole business database: readable by their owner only.
inline constexpr unsigned kBackupFileMode = 0600;

}  // namespace tarvenix::backup
