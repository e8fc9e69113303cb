// The program's entry: the printing switch, the single-instance check, then
// the window with the embedded page.
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "app/host.h"
#include "app/single_instance.h"
#include "core/task_runtime.h"
#include "platform/memory.h"
#include "shell/config.h"
#include "shell/gtk/gtk_shell.h"
#include "shell/start_trace.h"

namespace tarvenix {

// Returns only for a second start (after the hand-over) or when the window's
// event loop has ended.
static int run() {
  platform::Fd listener = acquire_single_instance();
  if (!listener.valid()) return 0;
  start_trace("single instance held");

  // Before the runtime, so that it outlives the tasks the runtime joins at the end.
  AppConfig config = build_config_on_thread(embedded_assets());
  start_trace("configuration built");
  TaskRuntime runtime;
  CommandTable commands;
  register_commands(commands, runtime, config);
  Invoker invoker(commands, runtime);

  auto shared_listener = std::make_shared<platform::Fd>(std::move(listener));
  ShellHooks hooks;
  hooks.setup = [shared_listener](const AppHandlePtr& handle) { setup_hook(handle, std::move(*shared_listener)); };
  hooks.loop_ended = on_loop_ended;
  hooks.silent_printing = silent_printing_enabled();
  int code = gtk_shell_run(config, invoker, runtime, hooks, [&invoker](DesktopBackend& desktop, const AppHandlePtr& handle) {
    add_plugins(invoker, desktop, handle);
  });
  return code;
}

}  // namespace tarvenix

int main() {
  tarvenix::platform::limit_heap_arenas();
  tarvenix::start_trace("main");
  tarvenix::apply_printing_switch();
  int code = tarvenix::run();
  // Background threads (focus listener, network server) end with the process.
  std::fflush(nullptr);
  std::_Exit(code);
}
