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
// given the installer and "/S"; empty when this system has none), where the
// title and the status line are shown, and how the run is presented (the
// window runs it beside its own loop; without one it simply runs).
struct LauncherSetup {
  std::string installer_runner;
  std::function<void(const std::string& line)> show_title;
  std::function<void(const std::string& line)> show_status;
  std::function<void(const std::function<void()>& run)> present = [](const std::function<void()>& run) { run(); };
};

// Performs the hand-over's steps: waits for the old program (ten looks, 180 ms
// apart), stops what is left of it, runs the installer, starts the program
// again and, after a successful install only, deletes the installer.
void run_handover(const HandoverValues& values, const LauncherSetup& setup);

// The launcher's whole run for its command line (without the program name):
// refuses any other form than
//   -NoProfile -ExecutionPolicy Bypass -WindowStyle Hidden -File <script>
// and any script the generator would not write byte for byte; then runs it
// and removes the script. Returns the exit code.
int launcher_main(const std::vector<std::string>& args, const LauncherSetup& setup);

}  // namespace tarvenix::updater
