#include "updater/commands.h"

#include "core/command_args.h"
#include "core/task_runtime.h"
#include "updater/download.h"
#include "updater/handover.h"
#include "updater/manifest.h"
#include "updater/pending.h"

namespace tarvenix {

Reply check_update_manifest_command(const updater::UpdateHost& host, TaskRuntime& runtime) {
  Reply reply = runtime.blocking([&host] { return Reply::success(to_json(updater::check_update_manifest(host))); });
  if (reply.ok) return reply;
  // The blocking job itself failed: still a record, as every check outcome is.
  return Reply::success(to_json(updater::error_result("1.0.1", reply.error)));
}

Reply download_update_installer_command(const Json& args, const updater::UpdateHost& host, TaskRuntime& runtime) {
  CommandArgs reader("download_update_installer", args);
  auto url = reader.required_text("url");
  if (!url) return Reply::failure(url.error);
  auto version = reader.required_text("version");
  if (!version) return Reply::failure(version.error);
  auto expected = reader.optional_text("expectedSha256");
  if (!expected) return Reply::failure(expected.error);
  return runtime.blocking([&host, url = *url, version = *version, expected = *expected] {
    auto result = updater::download_update_installer(host, url, version, expected);
    return result.ok() ? Reply::success(to_json(result.value())) : Reply::failure(result.error());
  });
}

Reply apply_update_and_restart_command(const Json& args, const updater::UpdateHost& host, TaskRuntime& runtime) {
  CommandArgs reader("apply_update_and_restart", args);
  auto installer = reader.required_text("installerPath");
  if (!installer) return Reply::failure(installer.error);
  auto target = reader.required_text("targetVersion");
  if (!target) return Reply::failure(target.error);
  auto notes = reader.optional_text("notes");
  if (!notes) return Reply::failure(notes.error);
  auto fixes = reader.optional_text_array("fixes");
  if (!fixes) return Reply::failure(fixes.error);
  return runtime.blocking([&host, installer = *installer, target = *target, notes = *notes, fixes = *fixes] {
    auto applied = updater::apply_update_and_restart(host, installer, target, notes, fixes);
    return applied.ok() ? Reply::success() : Reply::failure(applied.error());
  });
}

Reply consume_pending_update_command(const std::string& running_version) {
  return Reply::success(updater::consume_pending_update(running_version));
}

std::filesystem::path launcher_path(const std::filesystem::path& program) {
  return program.parent_path() / "tarvenix-updater";
}

}  // namespace tarvenix
