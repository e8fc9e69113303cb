// tarvenix-updater: finishes an update after the program has ended (see
// updater/launcher.h). Status lines go to standard output, and into a small
// window when there is a display.
#include <cstdio>
#include <string>
#include <vector>

#include "platform/env.h"
#include "update_settings.h"
#include "updater/launcher.h"
#include "updater/launcher_window.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  tarvenix::updater::LauncherSetup setup;
  // A Windows installer cannot run here: a build setting names the program
  // that installs a release from it. TARVENIX_TEST_INSTALLER_RUNNER is for
  // tests only and takes its place when set.
  setup.installer_runner = TARVENIX_INSTALLER_RUNNER;
  if (auto runner = tarvenix::platform::env("TARVENIX_TEST_INSTALLER_RUNNER")) setup.installer_runner = *runner;
  auto print = [](const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
  };
  setup.show_title = print;
  setup.show_status = print;
  tarvenix::updater::attach_progress_window(setup, argc, argv);
  return tarvenix::updater::launcher_main(args, setup);
}
