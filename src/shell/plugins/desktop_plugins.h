#pragma once
// The shell's plug-ins that act on the desktop: window, app, event, URL
// opening, file dialogs, OS information and window-state persistence.
#include <memory>

#include "shell/app_handle.h"
#include "shell/desktop.h"
#include "shell/plugin.h"

namespace tarvenix {

std::unique_ptr<Plugin> make_window_plugin(DesktopBackend& desktop);
std::unique_ptr<Plugin> make_app_plugin(const AppConfig& config);
std::unique_ptr<Plugin> make_event_plugin(AppHandlePtr handle);
std::unique_ptr<Plugin> make_os_plugin();
std::unique_ptr<Plugin> make_window_state_plugin(DesktopBackend& desktop);
std::unique_ptr<Plugin> make_shell_plugin(DesktopBackend& desktop);
std::unique_ptr<Plugin> make_dialog_plugin(DesktopBackend& desktop);

// Only web, mail and telephone addresses may be opened from the page.
bool openable_address(const std::string& address);

}  // namespace tarvenix
