/*
 * Turns the page's JSON arguments into calls on the backup engine and the results back into
 * replies. Arguments are read and checked on the calling side, so a bad one is answered before any
 * work is queued; the slow calls then run through runtime.blocking. A backup or restore that was
 * carried out replies with success whatever its outcome, which travels inside the result, while
 * copying and saving the folder turn their own errors into failure replies.
 */
#include "backup/commands.h"

#include "backup/auto_backup.h"
#include "backup/locations.h"
#include "backup/overview.h"
#include "backup/restore.h"
#include "backup/safe_backup.h"
#include "core/command_args.h"
#include "core/task_runtime.h"
#include "platform/memory.h"

namespace tarvenix {
namespace {

// A backup or a restore holds the whole file and its archive in memory on a
// worker thread; once they are freed, the heap gives them back, or the host
// would keep hundreds of megabytes after each backup of a large shop.
Reply after_whole_file_work(Json outcome) {
  // The outcome was built before this call, so buffers local to the backup or restore are already
  // freed and their pages can be returned.
  platform::release_heap();
  return Reply::success(std::move(outcome));
}

}  // namespace

Reply create_safe_backup_command(const Json& args, TaskRuntime& runtime, const std::string& app_version) {
  CommandArgs reader("create_safe_backup", args);
  auto type = reader.optional_text("backupType");
  if (!type) return Reply::failure(type.error);
  auto export_path = reader.optional_text("customExportPath");
  if (!export_path) return Reply::failure(export_path.error);
  // The texts are copied into the task, but app_version is held by reference: the caller's string
  // must outlive the work.
  return runtime.blocking([type = *type, export_path = *export_path, &app_version] {
    return after_whole_file_work(backup::to_json(backup::perform_safe_backup(app_version, type, export_path)));
  });
}

Reply run_auto_backup_if_needed_command(TaskRuntime& runtime, const std::string& app_version) {
  return runtime.blocking(
      [&app_version] { return after_whole_file_work(backup::to_json(backup::run_auto_backup_if_needed(app_version))); });
}

Reply get_backup_overview_command(TaskRuntime& runtime) {
  // Skips after_whole_file_work, which is kept for backups and restores.
  return runtime.blocking([] { return Reply::success(backup::get_backup_overview()); });
}

Reply copy_backup_file_to_command(const Json& args, TaskRuntime& runtime) {
  CommandArgs reader("copy_backup_file_to", args);
  auto source = reader.required_text("sourcePath");
  if (!source) return Reply::failure(source.error);
  auto destination = reader.required_text("destPath");
  if (!destination) return Reply::failure(destination.error);
  return runtime.blocking([source = *source, destination = *destination] {
    auto copied = backup::copy_backup_file_to(source, destination);
    return copied.ok() ? Reply::success() : Reply::failure(copied.error());
  });
}

Reply restore_safe_backup_command(const Json& args, TaskRuntime& runtime, const std::string& app_version) {
  CommandArgs reader("restore_safe_backup", args);
  auto file_path = reader.optional_text("filePath");
  if (!file_path) return Reply::failure(file_path.error);
  auto raw_content = reader.optional_text("rawContent");
  if (!raw_content) return Reply::failure(raw_content.error);
  auto without_copy = reader.optional_bool("withoutSafetyCopy");
  if (!without_copy) return Reply::failure(without_copy.error);
  // Moving spares a second copy of rawContent, however long it is. A missing withoutSafetyCopy
  // counts as false, so leaving the safety copy out has to be asked for.
  return runtime.blocking([file_path = std::move(*file_path), raw_content = std::move(*raw_content),
                           without_copy = (*without_copy).value_or(false), &app_version] {
    return after_whole_file_work(
        backup::to_json(backup::perform_safe_restore(app_version, file_path, raw_content, without_copy)));
  });
}

Reply set_custom_backup_dir_command(const Json& args) {
  CommandArgs reader("set_custom_backup_dir", args);
  auto path = reader.optional_text("path");
  if (!path) return Reply::failure(path.error);
  auto auto_enabled = reader.optional_bool("autoEnabled");
  if (!auto_enabled) return Reply::failure(auto_enabled.error);
  // An absent argument is passed on as an empty optional, not replaced by a default here.
  auto saved = backup::set_custom_backup_dir(*path, *auto_enabled);
  return saved.ok() ? Reply::success(backup::to_json(saved.value())) : Reply::failure(saved.error());
}

Reply detect_backup_locations_command() {
  // Starts as an array so that finding no location gives [] and not null.
  Json out = Json::array();
  for (const auto& location : backup::detect_backup_locations()) out.push_back(backup::to_json(location));
  return Reply::success(out);
}

}  // namespace tarvenix
