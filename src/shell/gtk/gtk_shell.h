#pragma once
// The desktop window: one frameless GTK window holding the web view that
// shows the embedded page on the tarvenix://localhost origin.
#include <functional>

#include "shell/app_handle.h"
#include "shell/config.h"
#include "shell/invoker.h"

namespace tarvenix {

struct ShellHooks {
  // Called once after the window is set up, before the loop takes events.
  std::function<void(const AppHandlePtr&)> setup;
  // Called after the loop has ended and the plug-ins' exit hooks have run.
  std::function<void(const AppHandlePtr&)> loop_ended;
  // Print to the default printer without a dialog.
  bool silent_printing = false;
};

// Creates the plug-ins' window backend; valid once gtk_shell_run started.
class DesktopBackend;

// Builds the window, runs the event loop and returns the exit code
// (0 unless an exit was requested with another code). `add_plugins` is
// called with the window's desktop backend so plug-ins can be registered
// in their order before the page loads.
int gtk_shell_run(const AppConfig& config, Invoker& invoker, TaskRuntime& runtime, const ShellHooks& hooks,
                  const std::function<void(DesktopBackend&, const AppHandlePtr&)>& add_plugins);

}  // namespace tarvenix
