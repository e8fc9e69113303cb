#pragma once
// The launcher's small progress window ("Tarvenix Pro Updater"): a title, a
// status line and a moving bar, shown while the hand-over runs.
#include "updater/launcher.h"

namespace tarvenix::updater {

// Opens the display when there is one and, if it opened, routes the setup's
// title and status lines into the window as well and presents the run in it.
// Returns false (the setup unchanged) when there is no display.
bool attach_progress_window(LauncherSetup& setup, int& argc, char**& argv);

}  // namespace tarvenix::updater
