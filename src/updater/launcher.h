#pragma once
// The update launcher (tarvenix-updater), the program's stand-in for the
// script host: it runs only a hand-over script that this program's own
// generator would have written, and performs its steps natively.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "updater/launcher_script.h"

namespace tarvenix::updater {

// The processes of this user whose executable's stem is `name` (a replaced
// executable still counts), this process left out.
std::vector<int> processes_named(const std::string& name);

// Where the launcher's steps go: the installer runner (a program that is
// given the installer and "/S", or a Debian package alone; empty when this
// build names none), where the title and the status line are shown, how the
// run is presented (the window runs it beside its own loop; without one it
// simply runs), and what keeps the status of a failed install in view after
// the run (the window stays until it is closed).
struct LauncherSetup {
  std::string installer_runner;
  std::function<void(const std::string& line)> show_title;
  std::function<void(const std::string& line)> show_status;
  std::function<void(const std::function<void()>& run)> present = [](const std::function<void()>& run) { run(); };
  std::function<void()> keep_status_shown = [] {};
};

// What the install step came to: whether the release is installed, and the
// status line that says so or says why not.
struct InstallOutcome {
  bool installed = false;
  std::string status;
};

// Installs the verified download. A Windows installer runs only through the
// runner, given "/S" ("Update cancelled or skipped" without one). A Debian
// package goes to the runner when one is named, else to the system's
// package manager as root: `pkexec apt-get install -y <package>`, which asks
// the user for the right to install; a refusal or a failed install says why.
InstallOutcome install_release(const std::string& installer_path, const std::string& installer_runner);

// Performs the hand-over's steps: waits for the old program (ten looks, 180 ms
// apart), stops what is left of it, runs the installer, starts the program
// again (the new version, or the old one after a failed install) and, after
// a successful install only, deletes the installer.
void run_handover(const HandoverValues& values, const LauncherSetup& setup);

// The launcher's whole run for its command line (without the program name):
// refuses any other form than
//   -NoProfile -ExecutionPolicy Bypass -WindowStyle Hidden -File <script>
// and any script the generator would not write byte for byte; then runs it
// and removes the script. The status lines of a run also go to
// "apply_update.log" beside the script, in place of the last run's, where
// the reason of a failed install can still be read later. Returns the exit
// code.
int launcher_main(const std::vector<std::string>& args, const LauncherSetup& setup);

}  // namespace tarvenix::updater
