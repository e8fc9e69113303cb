#pragma once
// The program's assembly, shared by the window and the test harness: its
// command table, its plug-ins in their order, the setup hook and the exit
// handler.
#include <string>

#include "platform/net.h"
#include "shell/app_handle.h"
#include "shell/command_table.h"
#include "shell/desktop.h"
#include "shell/invoker.h"

namespace tarvenix {

// Where the update commands find releases and which program a hand-over
// starts again. The program itself always takes the defaults: the maker's
// service, the system's certificate authorities and its own file. Only the
// test harness sets them, to a loopback release service with a certificate
// of the test's making and a stand-in for the program.
struct UpdateTarget {
  std::string service;       // "https://host[:port]"; empty: the maker's product service
  std::string ca_file;       // empty: the system's certificate authorities
  std::string program_path;  // empty: this program's own file
};

// Fills the table of the program's named commands. The backup commands hand
// their work to the runtime's blocking pool and stamp backups with the
// configuration's version.
void register_commands(CommandTable& table, TaskRuntime& runtime, const AppConfig& config,
                       const UpdateTarget& target = {});

// Registers the plug-ins: the shell's built-in group (window, app, event),
// then OS information, window-state persistence, URL opening, file dialogs
// and SQL access, in that order.
void add_plugins(Invoker& invoker, DesktopBackend& desktop, const AppHandlePtr& handle);

// Starts the long-lived threads: the focus listener (when `listener` is
// valid) and the local-network server, and the clean-up of what backups and
// restores stopped midway left behind. Nothing else runs here.
void setup_hook(const AppHandlePtr& handle, platform::Fd listener);

// The exit handler, after the event loop has ended and the plug-ins closed
// their connections.
void on_loop_ended(const AppHandlePtr& handle);

}  // namespace tarvenix
