#include "app/host.h"

#include <mutex>
#include <thread>

#include "app/commands.h"
#include "app/single_instance.h"
#include "backup/commands.h"
#include "backup/work_files.h"
#include "db/commands.h"
#include "db/maintenance.h"
#include "db/transaction_engine.h"
#include "lan/lan_commands.h"
#include "lan/lan_server.h"
#include "lan/session_store.h"
#include "shell/plugins/desktop_plugins.h"
#include "shell/plugins/sql.h"
#include "build_settings.h"
#include "updater/commands.h"

namespace tarvenix {
namespace {

// The commands are registered before the window and its handle exist; the
// setup hook hands the handle over here for the update commands' events and
// their exit request.
std::mutex handle_mutex;
AppHandlePtr running_handle;

AppHandlePtr current_handle() {
  std::lock_guard lock(handle_mutex);
  return running_handle;
}

updater::UpdateHost update_host(const AppConfig& config, const UpdateTarget& target) {
  updater::UpdateHost host;
  host.version = config.version_text;
  const std::string service = target.service.empty() ? std::string(TARVENIX_PRODUCT_SERVICE) : target.service;
  host.manifest_url = service + "/api/check_update.php";
  host.programs.ca_file = target.ca_file;
  std::error_code ec;
  host.program_path = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) host.program_path.clear();
  // The launcher is ours and lies beside this program, whichever program the
  // hand-over names.
  host.programs.script_host = launcher_path(host.program_path).string();
  if (!target.program_path.empty()) host.program_path = target.program_path;
  AppHandlePtr handle = current_handle();
  host.emit = [handle](const std::string& event, const Json& payload) {
    if (handle) (void)handle->emit_event(event, payload);
  };
  host.request_exit = [handle](int code) {
    if (handle) handle->request_exit(code);
  };
  return host;
}

}  // namespace

void register_commands(CommandTable& table, TaskRuntime& runtime, const AppConfig& config,
                       const UpdateTarget& target) {
  table.add("execute_db_transaction", CommandMode::Sync, execute_db_transaction_command);
  table.add("check_db_integrity", CommandMode::Sync, [](const Json&) { return Reply::success(check_db_integrity()); });
  table.add("checkpoint_db", CommandMode::Sync, [](const Json&) { return checkpoint_db(); });
  table.add("get_local_ip", CommandMode::Sync, lan::get_local_ip_command);
  table.add("get_lan_connection_info", CommandMode::Sync, lan::get_lan_connection_info_command);
  table.add("regenerate_lan_token", CommandMode::Sync, lan::regenerate_lan_token_command);
  table.add("end_lan_sessions", CommandMode::Sync, lan::end_lan_sessions_command);
  table.add("save_file_to_path", CommandMode::Sync, save_file_to_path_command);
  table.add("set_custom_backup_dir", CommandMode::Sync, set_custom_backup_dir_command);
  table.add("detect_backup_locations", CommandMode::Sync, [](const Json&) { return detect_backup_locations_command(); });
  table.add("create_safe_backup", CommandMode::Async, [&runtime, &config](const Json& args) {
    return create_safe_backup_command(args, runtime, config.version_text);
  });
  table.add("run_auto_backup_if_needed", CommandMode::Async, [&runtime, &config](const Json&) {
    return run_auto_backup_if_needed_command(runtime, config.version_text);
  });
  table.add("get_backup_overview", CommandMode::Async, [&runtime](const Json&) { return get_backup_overview_command(runtime); });
  table.add("copy_backup_file_to", CommandMode::Async,
            [&runtime](const Json& args) { return copy_backup_file_to_command(args, runtime); });
  table.add("restore_safe_backup", CommandMode::Async, [&runtime, &config](const Json& args) {
    Reply reply = restore_safe_backup_command(args, runtime, config.version_text);
    // The data the other counters' sessions were opened on is gone.
    if (reply.ok && reply.value.is_object() && reply.value.value("ok", false)) {
      lan::shared_session_store().end_all(lan::kSessionEndedRestored);
    }
    return reply;
  });
  table.add("check_update_manifest", CommandMode::Async, [&runtime, &config, target](const Json&) {
    return check_update_manifest_command(update_host(config, target), runtime);
  });
  table.add("download_update_installer", CommandMode::Async, [&runtime, &config, target](const Json& args) {
    return download_update_installer_command(args, update_host(config, target), runtime);
  });
  table.add("apply_update_and_restart", CommandMode::Async, [&runtime, &config, target](const Json& args) {
    return apply_update_and_restart_command(args, update_host(config, target), runtime);
  });
  table.add("consume_pending_update", CommandMode::Sync,
            [&config](const Json&) { return consume_pending_update_command(config.version_text); });
}

void add_plugins(Invoker& invoker, DesktopBackend& desktop, const AppHandlePtr& handle) {
  invoker.add_plugin(make_window_plugin(desktop));
  invoker.add_plugin(make_app_plugin(handle->config()));
  invoker.add_plugin(make_event_plugin(handle));
  invoker.add_plugin(make_os_plugin());
  invoker.add_plugin(make_window_state_plugin(desktop));
  invoker.add_plugin(make_shell_plugin(desktop));
  invoker.add_plugin(make_dialog_plugin(desktop));
  invoker.add_plugin(make_sql_plugin());
}

void setup_hook(const AppHandlePtr& handle, platform::Fd listener) {
  {
    std::lock_guard lock(handle_mutex);
    running_handle = handle;
  }
  if (listener.valid()) std::thread(focus_listener_thread, handle, std::move(listener)).detach();
  std::thread(lan::lan_server_thread, handle).detach();
  // What backups and restores stopped midway (a crash, a power cut) left in
  // the work and backup folders; beside the start, which needs none of it.
  std::thread([] { backup::remove_abandoned_work_files(); }).detach();
}

void on_loop_ended(const AppHandlePtr& handle) {
  // The page's connections are closed by now; fold the write-ahead log back
  // into the database file. Its outcome does not change how the program ends.
  (void)handle;
  (void)checkpoint_db();
}

}  // namespace tarvenix
