/*
 * Checks the staged installer once more and hands the update to a detached script, after which
 * this program asks to exit. apply_update_and_restart runs the steps in order: verify, build the
 * script text, back up and save the pending-update record, write the script, start it, schedule
 * the exit. A failure in a step returns at once, so the program goes on running unless the script
 * was started. The staged record set by the download is what path, version and hash are held
 * against.
 */
#include "updater/handover.h"

#include <chrono>
#include <thread>

#include "backup/safe_backup.h"
#include "db/maintenance.h"
#include "platform/files.h"
#include "platform/known_folders.h"
#include "platform/os_error.h"
#include "platform/process.h"
#include "platform/sha256.h"
#include "platform/text.h"
#include "platform/work_dir.h"
#include "updater/download.h"
#include "updater/launcher_script.h"
#include "updater/manifest.h"

namespace tarvenix::updater {
namespace {

namespace fs = std::filesystem;

// Also the answer for a file inside the folder whose extension is not an installer's.
constexpr const char* kOutsideFolder = "Security error: Installer path outside verified update directory.";

// Component by component, so "Tarvenix_Updates2" is not inside "Tarvenix_Updates".
bool lies_inside(const fs::path& inner, const fs::path& outer) {
  // Equal paths count as inside, because the loop ends when `outer` is used up; the caller rules
  // that case out itself.
  auto a = inner.begin(), b = outer.begin();
  for (; b != outer.end(); ++a, ++b)
    if (a == inner.end() || *a != *b) return false;
  return true;
}

// A Windows installer's ".exe" or a Debian package's ".deb", in any case.
bool has_installer_extension(const fs::path& file) {
  std::string name = file.filename().string();
  std::size_t dot = name.rfind('.');
  // A name such as ".exe" has its dot at position 0 and counts as having no extension.
  if (dot == std::string::npos || dot == 0 || !platform::valid_utf8(name)) return false;
  std::string extension = ascii_lower(std::string_view(name).substr(dot + 1));
  return extension == "exe" || extension == "deb";
}

// Where the Windows build fell back to "C:\Program Files\Tarvenix Pro\Tarvenix Pro.exe".
fs::path default_program_path() {
  return platform::system_drive_root() / "Program Files" / "Tarvenix Pro" / "Tarvenix Pro.exe";
}

}  // namespace

// Both paths are made canonical before they are compared, so links and ".." are resolved and
// cannot disguise a file outside the folder.
Result<fs::path> check_staged_installer(const std::string& installer_path, const std::string& target_version) {
  std::error_code ec;
  fs::path folder = fs::canonical(update_dir(), ec);
  if (ec) return Failure{"Update cache directory does not exist. Please download update again."};
  fs::path installer = fs::canonical(installer_path, ec);
  if (ec) return Failure{"Downloaded installer file not found. Please download again."};
  if (!lies_inside(installer, folder) || installer == folder) return Failure{kOutsideFolder};
  if (!has_installer_extension(installer)) return Failure{kOutsideFolder};

  std::optional<StagedInstaller> staged = staged_installer();
  if (!staged) return Failure{"Security error: No verified update installer is staged. Please download again."};
  // The staged version was sanitised when it was recorded, so the target needs the same treatment
  // to compare equal; sanitize_version turns "2.0 (beta)" into "2.0beta".
  std::string expected_version = sanitize_version(strip_version_prefix(target_version));
  // Lying in the folder is not enough: it must be the very file that was staged, under the version
  // it was staged for.
  if (staged->path != installer || staged->version != expected_version)
    return Failure{"Security error: Installer path or version mismatch with staged download."};

  // The file has been on disk since the download and may have changed, so its current bytes are
  // hashed again instead of relying on the earlier result.
  std::string content;
  if (auto error = platform::read_file(installer, content)) return Failure{"Failed verifying staged installer: " + *error};
  if (platform::sha256_hex(content) != staged->sha256)
    return Failure{"Security error: Staged installer integrity check failed before launch."};
  return installer;
}

Result<PendingUpdateInfo> prepare_update_handover(const std::string& running_version,
                                                  const std::string& target_version,
                                                  const std::optional<std::string>& notes,
                                                  const std::optional<std::vector<std::string>>& fixes) {
  backup::BackupResult backup = backup::perform_safe_backup(running_version, std::string("pre_update"), std::nullopt);
  // A missing database leaves nothing to back up, so that failure lets the update go on. It is
  // recognised by this phrase in the message; rewording it in the backup code would make such
  // updates halt.
  if (!backup.ok && backup.message.find("does not exist yet") == std::string::npos)
    return Failure{"Pre-update safety backup failed (" + backup.message +
                   "). Update halted to keep your shop data safe."};
  PendingUpdateInfo info{running_version, strip_version_prefix(target_version), notes.value_or(""),
                         fixes.value_or(std::vector<std::string>{})};
  // Saved after the backup has been dealt with, so an update halted there leaves no pending record
  // behind.
  save_pending_update(info);
  (void)checkpoint_db();
  return info;
}

std::string process_name_for(const fs::path& program) {
  std::string stem = program.stem().string();
  // The script needs a usable process name, so an empty, blank or non-UTF-8 stem gives way to the
  // default. "Tarvenix Pro.exe" yields "Tarvenix Pro".
  if (stem.empty() || !platform::valid_utf8(stem) || platform::trim_unicode_space(stem).empty()) return "Tarvenix Pro";
  return stem;
}

Status apply_update_and_restart(const UpdateHost& host, const std::string& installer_path,
                                const std::string& target_version, const std::optional<std::string>& notes,
                                const std::optional<std::vector<std::string>>& fixes) {
  // Runs before the backup and any writing, so a refused installer leaves no trace on disk.
  auto installer = check_staged_installer(installer_path, target_version);
  if (!installer.ok()) return Failure{installer.error()};
  // The script is made first: a value that cannot stand in it stops the
  // hand-over before anything is written. Its version is the record's.
  fs::path program = host.program_path.empty() ? default_program_path() : host.program_path;
  HandoverValues values{strip_version_prefix(target_version), process_name_for(program),
                        utf8_lossy(installer.value().string()), utf8_lossy(program.string())};
  auto script_text = apply_update_script(values);
  if (!script_text.ok()) return Failure{"Failed creating update launcher script: " + script_text.error()};
  // From here on the hand-over changes stored data; a later failure returns an error but does not
  // take back the backup or the pending record.
  auto info = prepare_update_handover(host.version, target_version, notes, fixes);
  if (!info.ok()) return Failure{info.error()};

  const fs::path folder = update_dir();
  // The launcher starts the installer and the program this script names, so
  // it is written only into a folder that no one else can have put or changed.
  if (auto error = platform::ensure_own_folder(folder)) return Failure{"Failed creating update launcher script: " + *error};
  const fs::path script = folder / kScriptFileName;
  // Written atomically so that the script host cannot read a half-written file; mode 0600 lets
  // just the owner read and change it.
  if (auto error = platform::write_file_atomically(script, script_text.value(), 0600))
    return Failure{"Failed creating update launcher script: " + *error};
  // Detached because the script has to go on running after this program has exited.
  if (auto error = platform::start_detached(host.programs.script_host, {"-NoProfile", "-ExecutionPolicy", "Bypass",
                                                                        "-WindowStyle", "Hidden", "-File",
                                                                        script.string()}))
    return Failure{"Failed launching installer: " + *error};
  // The pause gives the successful return time to reach the caller before the program goes down.
  // The callback is copied into the thread, since `host` may be gone by then, and an empty one is
  // skipped.
  std::thread([exit = host.request_exit] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    if (exit) exit(0);
  }).detach();
  return {};
}

}  // namespace tarvenix::updater
