#pragma once
// The backup engine's named commands. The asynchronous ones run as a task on
// the runtime's workers and hand their file and database work to its blocking
// pool, so neither the window nor the other tasks wait for a backup.
#include <string>

#include "core/reply.h"

namespace tarvenix {

class TaskRuntime;

// {backupType?, customExportPath?} → backup result.
Reply create_safe_backup_command(const Json& args, TaskRuntime& runtime, const std::string& app_version);
// {} → backup result.
Reply run_auto_backup_if_needed_command(TaskRuntime& runtime, const std::string& app_version);
// {} → backup overview.
Reply get_backup_overview_command(TaskRuntime& runtime);
// {sourcePath, destPath} → null.
Reply copy_backup_file_to_command(const Json& args, TaskRuntime& runtime);
// {filePath?, rawContent?, withoutSafetyCopy?} → restore result.
Reply restore_safe_backup_command(const Json& args, TaskRuntime& runtime, const std::string& app_version);
// {path?, autoEnabled?} → {custom_backup_dir, auto_backup_enabled}. Synchronous.
Reply set_custom_backup_dir_command(const Json& args);
// {} → suggested locations. Synchronous.
Reply detect_backup_locations_command();

}  // namespace tarvenix
