#pragma once
// The update commands. The three asynchronous ones run as a task and do their
// network, file and database work on the runtime's blocking pool.
#include "core/reply.h"
#include "updater/update_host.h"

namespace tarvenix {

class TaskRuntime;

// {} → update-check record; never an error text.
Reply check_update_manifest_command(const updater::UpdateHost& host, TaskRuntime& runtime);
// {url, version, expectedSha256?} → {installer_path, sha256, size_bytes}.
Reply download_update_installer_command(const Json& args, const updater::UpdateHost& host, TaskRuntime& runtime);
// {installerPath, targetVersion, notes?, fixes?} → null.
Reply apply_update_and_restart_command(const Json& args, const updater::UpdateHost& host, TaskRuntime& runtime);
// {} → {updated, from_version, to_version, notes, fixes}. Synchronous; never fails.
Reply consume_pending_update_command(const std::string& running_version);

// The launcher beside the running program's file ("tarvenix-updater").
std::filesystem::path launcher_path(const std::filesystem::path& program);

}  // namespace tarvenix
