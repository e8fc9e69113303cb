#pragma once
// The hand-over: the named installer checked against the staged download,
// the pre-update safety backup, the pending-update record, the hand-over
// script and the launcher started, then the program's own end.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/result.h"
#include "updater/pending.h"
#include "updater/update_host.h"

namespace tarvenix::updater {

// The canonical path of `installer_path` when it is the staged installer of
// `target_version`, unchanged since its download; else the check's message.
Result<std::filesystem::path> check_staged_installer(const std::string& installer_path,
                                                     const std::string& target_version);

// The safety backup of type "pre_update" (skipped only when there is no
// database yet), the pending-update record and the database checkpoint.
// Fails when the backup fails; the record's and checkpoint's failures are
// ignored.
Result<PendingUpdateInfo> prepare_update_handover(const std::string& running_version,
                                                  const std::string& target_version,
                                                  const std::optional<std::string>& notes,
                                                  const std::optional<std::vector<std::string>>& fixes);

// The name the old program runs under: the program file's stem, "Tarvenix
// Pro" when that is empty or only white space.
std::string process_name_for(const std::filesystem::path& program);

// The command's work. On success the launcher runs and the program has been
// asked to end 200 ms from now.
Status apply_update_and_restart(const UpdateHost& host, const std::string& installer_path,
                                const std::string& target_version, const std::optional<std::string>& notes,
                                const std::optional<std::vector<std::string>>& fixes);

}  // namespace tarvenix::updater
