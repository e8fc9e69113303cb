#include "app/host.h"

#include <thread>

#include "app/commands.h"
#include "app/single_instance.h"
#include "db/maintenance.h"
#include "db/transaction_engine.h"
#include "shell/plugins/desktop_plugins.h"
#include "shell/plugins/sql.h"

namespace tarvenix {

void register_commands(CommandTable& table) {
  table.add("execute_db_transaction", CommandMode::Sync, execute_db_transaction_dispatch);
  table.add("check_db_integrity", CommandMode::Sync, [](const Json&) { return Reply::success(check_db_integrity()); });
  table.add("checkpoint_db", CommandMode::Sync, [](const Json&) { return checkpoint_db(); });
  table.add("save_file_to_path", CommandMode::Sync, save_file_to_path_command);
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
  if (listener.valid()) std::thread(focus_listener_thread, handle, std::move(listener)).detach();
}

void on_loop_ended(const AppHandlePtr& handle) {
  // The page's connections are closed by now; fold the write-ahead log back
  // into the database file. Its outcome does not change how the program ends.
  (void)handle;
  (void)checkpoint_db();
}

}  // namespace tarvenix
