/*
 * Finishes an update once the old program has been asked to end. launcher_main reads the script
 * and accepts it only when the generator gives back the same text from the values found in it.
 * run_handover then waits for the old program, kills what is left of it, calls install_release and
 * starts the first program it finds. Titles and status lines go through the callbacks in
 * LauncherSetup, which launcher_main wraps for the run so that they reach the log too. A failed
 * install still goes on to the restart step.
 */
#include "updater/launcher.h"

#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <memory>
#include <thread>

#include "platform/env.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/text.h"
#include "updater/manifest.h"
#include "updater/update_host.h"

namespace tarvenix::updater {
namespace {

namespace fs = std::filesystem;

void pause_ms(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

bool all_digits(const std::string& text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

// The stem of the file a process runs; a replaced file reads "<path> (deleted)".
std::string executable_stem(const fs::path& proc_entry) {
  std::error_code ec;
  std::string target = fs::read_symlink(proc_entry / "exe", ec).string();
  if (ec) return {};
  constexpr std::string_view kDeleted = " (deleted)";
  // Without the cut, a replaced "/usr/bin/tarvenix (deleted)" would give the stem "tarvenix
  // (deleted)" and the old program would be missed.
  if (target.ends_with(kDeleted)) target.resize(target.size() - kDeleted.size());
  return fs::path(target).stem().string();
}

// The candidates to start again, in order: the hand-over's program, then the
// program under ProgramFiles and LOCALAPPDATA when those are set.
std::vector<fs::path> restart_candidates(const std::string& program) {
  std::vector<fs::path> out;
  if (!program.empty()) out.emplace_back(program);
  for (const char* variable : {"ProgramFiles", "LOCALAPPDATA"}) {
    if (auto base = platform::env_nonempty(variable)) out.push_back(fs::path(*base) / "Tarvenix Pro" / "Tarvenix Pro.exe");
  }
  return out;
}

constexpr const char* kInstalled = "Update installed! Restarting Tarvenix Pro...";

// Why a package was not installed, in the installer's words: pkexec's
// refusal (its code 126: the user dismissed the request or was not allowed),
// else apt's first error line ("E: ...", the cause; those after it follow
// from it), else the first line of its error output, else its exit code. No
// full stop at the end: the status line goes on.
std::string install_failure(const platform::ProcessOutput& ran, bool through_pkexec) {
  // Code 126 has this meaning only from pkexec; from a named runner it is treated as an ordinary
  // failure.
  if (through_pkexec && ran.exit_code == 126) return "permission to install it was refused";
  std::string first_error, first_line;
  std::string text = utf8_lossy(ran.err);
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line(platform::trim_unicode_space(std::string_view(text).substr(at, end - at)));
    at = end + 1;
    if (line.empty()) continue;
    // Output of "W: x", "E: No space." and "E: y" gives "No space": the first E: line wins over
    // the earlier warning, and the full stop is cut off below.
    if (line.starts_with("E: ") && first_error.empty()) first_error = line.substr(3);
    if (first_line.empty()) first_line = line;
  }
  std::string reason = !first_error.empty() ? first_error : first_line;
  constexpr std::string_view kPkexec = "Error executing command as another user: ";
  if (reason.starts_with(kPkexec)) reason.erase(0, kPkexec.size());
  while (!reason.empty() && (reason.back() == '.' || reason.back() == ' ')) reason.pop_back();
  if (reason.empty()) return "the installer ended with exit code " + std::to_string(ran.exit_code);
  return reason;
}

}  // namespace

std::vector<int> processes_named(const std::string& name) {
  std::vector<int> out;
  std::error_code ec;
  const uid_t me = ::getuid();
  const pid_t self = ::getpid();
  for (fs::directory_iterator it("/proc", ec), end; !ec && it != end; it.increment(ec)) {
    std::string entry = it->path().filename().string();
    if (!all_digits(entry)) continue;
    int pid = std::atoi(entry.c_str());
    struct stat info {};
    // The launcher skips itself because run_handover kills the processes listed here, and other
    // users' processes are left alone. A failed stat can mean that the process ended after the
    // folder was listed.
    if (pid == self || ::stat(it->path().c_str(), &info) != 0 || info.st_uid != me) continue;
    if (executable_stem(it->path()) == name) out.push_back(pid);
  }
  return out;
}

InstallOutcome install_release(const std::string& installer_path, const std::string& installer_runner) {
  const std::string reopening = ". Reopening Tarvenix Pro...";
  if (installer_kind_of(installer_path) == InstallerKind::windows_installer) {
    // Stays empty both when no runner is named and when the runner cannot be started, so the two
    // share one status line.
    std::optional<platform::ProcessOutput> ran;
    if (!installer_runner.empty()) {
      auto result = platform::run_captured(installer_runner, {installer_path, "/S"});
      if (!result.start_error) ran = std::move(result);
    }
    if (!ran) return {false, "Update cancelled or skipped" + reopening};
    if (ran->exit_code == 0) return {true, kInstalled};
    return {false, "Installer exited with code " + std::to_string(ran->exit_code) + reopening};
  }
  const bool as_root = installer_runner.empty();
  const std::string program = as_root ? "pkexec" : installer_runner;
  // With -y apt-get goes on without waiting for an answer. The package is given by its path:
  // apt-get takes an argument with a slash in it as a file, not as a package name.
  const std::vector<std::string> args =
      as_root ? std::vector<std::string>{"/usr/bin/apt-get", "install", "-y", installer_path} : std::vector<std::string>{installer_path};
  auto ran = platform::run_captured(program, args);
  if (ran.start_error)
    return {false, "Update not installed: " + program + " could not be started (" + *ran.start_error + ")" + reopening};
  if (ran.exit_code == 0) return {true, kInstalled};
  return {false, "Update not installed: " + install_failure(ran, as_root) + reopening};
}

void run_handover(const HandoverValues& values, const LauncherSetup& setup) {
  setup.show_title("Installing Tarvenix Pro v" + values.version + "...");
  setup.show_status("Applying latest fixes and updates safely. Tarvenix Pro will restart automatically.");
  pause_ms(250);

  for (int i = 0; i < 10; ++i) {
    if (processes_named(values.process_name).empty()) break;
    pause_ms(180);
  }
  // Looked up anew after at most 10 x 180 ms = 1.8 s, so only processes still running are killed.
  // The pause after it gives them time to go, as kill may return before they have ended.
  for (int pid : processes_named(values.process_name)) ::kill(pid, SIGKILL);
  pause_ms(400);

  InstallOutcome outcome = install_release(values.installer_path, setup.installer_runner);
  setup.show_status(outcome.status);
  if (!outcome.installed) setup.keep_status_shown();

  pause_ms(600);
  for (const auto& candidate : restart_candidates(values.program_path)) {
    std::error_code ec;
    if (!fs::exists(candidate, ec)) continue;
    (void)platform::start_detached(candidate.string(), {});
    break;
  }
  if (outcome.installed) remove_quietly(values.installer_path);
}

// Gives 2 for a wrong command line, 1 for a script that cannot be read, 3 for one that is refused
// and 0 once the steps have run, even when the install itself failed.
int launcher_main(const std::vector<std::string>& args, const LauncherSetup& setup) {
  static const std::vector<std::string> kForm = {"-NoProfile", "-ExecutionPolicy", "Bypass", "-WindowStyle",
                                                 "Hidden",     "-File"};
  if (args.size() != kForm.size() + 1 || !std::equal(kForm.begin(), kForm.end(), args.begin())) {
    setup.show_status("tarvenix-updater runs only the program's hand-over script: "
               "-NoProfile -ExecutionPolicy Bypass -WindowStyle Hidden -File <script>");
    return 2;
  }
  const fs::path script = args.back();
  std::string text;
  if (auto error = platform::read_file(script, text)) {
    setup.show_status("Cannot read " + script.string() + ": " + *error);
    return 1;
  }
  auto values = read_handover_values(text);
  bool genuine = false;
  if (values) {
    // read_handover_values looks only at the line count and the four lines that carry values.
    // Writing the script again and comparing the whole text is what catches a change in the other
    // 66 lines.
    auto again = apply_update_script(*values);
    genuine = again.ok() && again.value() == text;
  }
  if (!genuine) {
    setup.show_status("Refused: " + script.string() + " is not a hand-over script of this program.");
    return 3;
  }
  LauncherSetup logged = setup;
  const fs::path log = script.parent_path() / kLogFileName;
  // Shared by the two wrapped callbacks and their copies, so title and status lines land in one
  // text in the order shown.
  auto lines = std::make_shared<std::string>();
  // The whole log is written again with each line: a few lines, each one
  // in place as soon as it is shown.
  auto also_logged = [log, lines](const std::function<void(const std::string&)>& show) {
    return [log, lines, show](const std::string& line) {
      show(line);
      *lines += line + "\n";
      (void)platform::write_file_atomically(log, *lines, 0600);
    };
  };
  logged.show_title = also_logged(setup.show_title);
  logged.show_status = also_logged(setup.show_status);
  // The run holds references to locals of this function and the script is removed right after, so
  // present must not return before the run has ended.
  setup.present([&] { run_handover(*values, logged); });
  remove_quietly(script);
  return 0;
}

}  // namespace tarvenix::updater
