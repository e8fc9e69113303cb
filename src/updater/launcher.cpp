#include "updater/launcher.h"

#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <thread>

#include "platform/env.h"
#include "platform/files.h"
#include "platform/process.h"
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
    if (pid == self || ::stat(it->path().c_str(), &info) != 0 || info.st_uid != me) continue;
    if (executable_stem(it->path()) == name) out.push_back(pid);
  }
  return out;
}

void run_handover(const HandoverValues& values, const LauncherSetup& setup) {
  setup.show_title("Installing Tarvenix Pro v" + values.version + "...");
  setup.show_status("Applying latest fixes and updates safely. Tarvenix Pro will restart automatically.");
  pause_ms(250);

  for (int i = 0; i < 10; ++i) {
    if (processes_named(values.process_name).empty()) break;
    pause_ms(180);
  }
  for (int pid : processes_named(values.process_name)) ::kill(pid, SIGKILL);
  pause_ms(400);

  bool install_ok = false;
  std::optional<platform::ProcessOutput> ran;
  if (!setup.installer_runner.empty()) {
    auto result = platform::run_captured(setup.installer_runner, {values.installer_path, "/S"});
    if (!result.start_error) ran = std::move(result);
  }
  if (!ran) {
    setup.show_status("Update cancelled or skipped. Reopening Tarvenix Pro...");
  } else if (ran->exit_code == 0) {
    install_ok = true;
    setup.show_status("Update installed! Restarting Tarvenix Pro...");
  } else {
    setup.show_status("Installer exited with code " + std::to_string(ran->exit_code) + ". Reopening Tarvenix Pro...");
  }

  pause_ms(600);
  for (const auto& candidate : restart_candidates(values.program_path)) {
    std::error_code ec;
    if (!fs::exists(candidate, ec)) continue;
    (void)platform::start_detached(candidate.string(), {});
    break;
  }
  if (install_ok) remove_quietly(values.installer_path);
}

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
    auto again = apply_update_script(*values);
    genuine = again.ok() && again.value() == text;
  }
  if (!genuine) {
    setup.show_status("Refused: " + script.string() + " is not a hand-over script of this program.");
    return 3;
  }
  setup.present([&] { run_handover(*values, setup); });
  remove_quietly(script);
  return 0;
}

}  // namespace tarvenix::updater
