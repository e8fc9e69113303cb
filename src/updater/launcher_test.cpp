/*
 * Runs the launcher program on generated hand-over scripts and checks its exit code, its printed
 * lines and the files it leaves behind. The fixture lays out a sandbox with an installer file and
 * a stub program whose start leaves a marker. A test then chooses how the install ends, through
 * TARVENIX_TEST_INSTALLER_RUNNER or a stub pkexec on the PATH, writes a script and launches. Those
 * choices reach the launcher through this process's environment, so they have to be set before
 * launch() and must not leak into the next case or test.
 */
#include "updater/launcher.h"

#include <gtest/gtest.h>
#include <signal.h>

#include "platform/env.h"
#include "platform/random.h"
#include "updater/test_support.h"
#include "testing/patience.h"

namespace tarvenix::updater {
namespace {

using namespace testing;

// The launcher program run as the program starts it, on a script of the
// program's generator, with stub installers and a stub program to restart.
class Launcher : public ::testing::Test {
 protected:
  Launcher() {
    // Status lines only: no window opens during the tests.
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    write_text(installer_, installer_bytes(100000));
    // Starting the stub creates the marker file, so its existence is the proof that the launcher
    // restarted the program.
    write_stub(program_, "echo started >> '" + marker_.string() + "'");
  }
  ~Launcher() override {
    unsetenv("TARVENIX_TEST_INSTALLER_RUNNER");
    for (int pid : processes_named(stand_in_name_)) ::kill(pid, SIGKILL);
  }

  // Has to be called again before another accepted run, because such a run removes the script.
  fs::path write_script(const HandoverValues& values) {
    write_text(script_, apply_update_script(values).value());
    return script_;
  }
  HandoverValues values() const { return {"1.2.0", stand_in_name_, installer_.string(), program_.string()}; }

  // A launcher that cannot be started throws and so fails the test at once; a launcher that ran
  // and ended with an error code is returned for the test to judge.
  platform::ProcessOutput launch(const std::vector<std::string>& args) {
    auto ran = platform::run_captured(TARVENIX_UPDATER_LAUNCHER, args);
    if (ran.start_error) throw std::runtime_error(*ran.start_error);
    return ran;
  }
  // The argument form the launcher accepts. RunsOnlyItsOwnScripts shows that a shortened or
  // different list ends with exit code 2.
  std::vector<std::string> args_for(const fs::path& script) const {
    return {"-NoProfile", "-ExecutionPolicy", "Bypass", "-WindowStyle", "Hidden", "-File", script.string()};
  }

  // The restarted program runs detached; give it a moment to leave its mark.
  bool marker_appears() {
    // If patient_tries returns its 100 unchanged, this waits about 2 seconds (100 times 20 ms)
    // before it gives up.
    for (int i = 0; i < tarvenix::testing::patient_tries(100); ++i) {
      if (fs::exists(marker_)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }

  // Must stay the first member: the paths below are initialised from it, in the order of
  // declaration.
  UpdateSandbox sandbox_;
  const std::string stand_in_name_ = "tvx-old-" + platform::random_hex(6);
  fs::path installer_ = sandbox_.updates() / "Tarvenix_Pro_1.2.0_setup.exe";
  fs::path program_ = sandbox_.root() / "program" / "tarvenix";
  fs::path marker_ = sandbox_.root() / "restarted.marker";
  fs::path script_ = sandbox_.updates() / "apply_update.ps1";
};

// The two lines an accepted run prints before its status line. The version in it has to match the
// one in values().
const std::string kTitle = "Installing Tarvenix Pro v1.2.0...\n"
                           "Applying latest fixes and updates safely. Tarvenix Pro will restart automatically.\n";

// Four ways an .exe install can end: success, exit code 2, a runner that does not exist and no
// runner at all. The launcher itself exits with 0 in all four, starts the program again and
// removes the script; the installer is deleted only after a success, so it is still there for
// another attempt.
TEST_F(Launcher, InstallerOutcomes) {
  const fs::path log = sandbox_.root() / "runner.log";
  struct Case {
    std::string runner;  // "" : none configured
    const char* status;
    bool installer_kept;
  };
  // The first stub writes a bar after each argument it gets, which makes the borders between
  // arguments visible in the log.
  const Case cases[] = {
      {write_stub(sandbox_.root() / "runner-ok", "printf '%s|' \"$@\" > '" + log.string() + "'").string(),
       "Update installed! Restarting Tarvenix Pro...", false},
      {write_stub(sandbox_.root() / "runner-two", "exit 2").string(),
       "Installer exited with code 2. Reopening Tarvenix Pro...", true},
      {(sandbox_.root() / "no-such-runner").string(), "Update cancelled or skipped. Reopening Tarvenix Pro...", true},
      {"", "Update cancelled or skipped. Reopening Tarvenix Pro...", true},
  };
  for (const auto& c : cases) {
    std::error_code ignored;
    // A marker left by the previous case would let marker_appears() succeed without a restart.
    fs::remove(marker_, ignored);
    // The successful case deletes the installer, so it is written anew for each case.
    write_text(installer_, installer_bytes(100000));
    setenv("TARVENIX_TEST_INSTALLER_RUNNER", c.runner.c_str(), 1);
    auto ran = launch(args_for(write_script(values())));
    EXPECT_EQ(ran.exit_code, 0) << c.runner;
    EXPECT_EQ(ran.out, kTitle + c.status + "\n") << c.runner;
    EXPECT_TRUE(marker_appears()) << c.runner;
    EXPECT_EQ(fs::exists(installer_), c.installer_kept) << c.runner;
    EXPECT_FALSE(fs::exists(script_)) << c.runner;
  }
  // Only the first stub writes this log, so the later cases leave it alone. It shows two
  // arguments: the installer's path and /S.
  EXPECT_EQ(read_text(log), installer_.string() + "|/S|");
}

// A Debian package goes to pkexec and apt-get (stubs on the PATH here), or
// to a named runner; a failed install says why, and either way the program
// starts again.
TEST_F(Launcher, DebianPackageOutcomes) {
  const fs::path bin = sandbox_.root() / "bin";
  const fs::path package = sandbox_.updates() / "Tarvenix_Pro_1.2.0.deb";
  const fs::path log = sandbox_.root() / "installer.log";
  // Each case replaces the PATH for its launch, so the old value is kept to be put back
  // afterwards.
  const std::string saved_path = platform::env("PATH").value_or("/usr/bin:/bin");
  const std::string records = "printf '%s|' \"$@\" > '" + log.string() + "'; ";
  struct Case {
    std::string pkexec;  // the stub's body; "": none on the PATH
    std::string runner;
    const char* status;
    const char* arguments;  // what the installer was given, with the package as @
  };
  // The expected lines show how a reason is taken from the installer's error output. "Error
  // executing command as another user: No authentication agent found." loses its prefix, and of
  // the two "E: " lines only the first is shown, without its "E: ". Exit code 126 with "Not
  // authorized" becomes a refused permission, and a silent failure is named by its exit code, as
  // with 3. In the last case pkexec would fail, so its success proves that a named runner is used
  // instead.
  const Case cases[] = {
      {records + "exit 0", "", "Update installed! Restarting Tarvenix Pro...", "/usr/bin/apt-get|install|-y|@|"},
      {records + "printf 'Error executing command as another user: Not authorized\\n\\nThis incident has been reported.\\n' >&2; exit 126",
       "", "Update not installed: permission to install it was refused. Reopening Tarvenix Pro...", nullptr},
      {"printf 'Error executing command as another user: No authentication agent found.\\n' >&2; exit 127", "",
       "Update not installed: No authentication agent found. Reopening Tarvenix Pro...", nullptr},
      {"echo 'Reading package lists...'; printf 'E: Could not get lock /var/lib/dpkg/lock-frontend. It is held by "
       "process 4242 (apt)\\nE: Unable to acquire the dpkg frontend lock\\n' >&2; exit 100",
       "", "Update not installed: Could not get lock /var/lib/dpkg/lock-frontend. It is held by process 4242 (apt). "
       "Reopening Tarvenix Pro...", nullptr},
      {"exit 3", "", "Update not installed: the installer ended with exit code 3. Reopening Tarvenix Pro...", nullptr},
      {"", "", "Update not installed: pkexec could not be started (No such file or directory (os error 2)). Reopening "
       "Tarvenix Pro...", nullptr},
      {"exit 1", write_stub(sandbox_.root() / "runner", records + "exit 0").string(),
       "Update installed! Restarting Tarvenix Pro...", "@|"},
  };
  for (const auto& c : cases) {
    std::error_code ignored;
    // Emptying the directory removes the pkexec of the previous case; otherwise the case without
    // one would find it.
    fs::remove_all(bin, ignored);
    fs::create_directories(bin);
    fs::remove(marker_, ignored);
    fs::remove(log, ignored);
    if (!c.pkexec.empty()) write_stub(bin / "pkexec", c.pkexec);
    write_text(package, package_bytes(100000));
    // With the stub directory as the whole PATH, a pkexec installed on the machine cannot be
    // found. The stub bodies still work, as printf, echo and exit are built into the shell.
    setenv("PATH", bin.c_str(), 1);
    setenv("TARVENIX_TEST_INSTALLER_RUNNER", c.runner.c_str(), 1);
    HandoverValues with_package = values();
    with_package.installer_path = package.string();
    auto ran = launch(args_for(write_script(with_package)));
    setenv("PATH", saved_path.c_str(), 1);
    EXPECT_EQ(ran.exit_code, 0) << c.status;
    EXPECT_EQ(ran.out, kTitle + c.status + "\n");
    // The log file beside the script must hold the same text as the standard output.
    EXPECT_EQ(read_text(sandbox_.updates() / kLogFileName), ran.out);
    EXPECT_TRUE(marker_appears()) << c.status;
    // The expected fate of the package follows from the status text: "Update not installed" does
    // not begin with "Update installed", so the package must then still exist.
    const bool installed = std::string(c.status).starts_with("Update installed");
    EXPECT_EQ(fs::exists(package), !installed) << c.status;
    if (c.arguments) {
      std::string expected = c.arguments;
      // The table is built with a placeholder for the package path, so "@|" becomes the path
      // followed by a bar.
      expected.replace(expected.find('@'), 1, package.string());
      EXPECT_EQ(read_text(log), expected);
    }
  }
}

TEST_F(Launcher, StopsTheOldProgramFirst) {
  const fs::path stand_in = sandbox_.root() / stand_in_name_;
  fs::copy_file("/bin/sleep", stand_in);
  // The returned value is an error when the start failed, so false means the process was started.
  ASSERT_FALSE(platform::start_detached(stand_in.string(), {"60"}));
  for (int i = 0; i < tarvenix::testing::patient_tries(50) && processes_named(stand_in_name_).empty(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_EQ(processes_named(stand_in_name_).size(), 1u);
  const int pid = processes_named(stand_in_name_).front();

  // The runner sees whether the old program still runs when it is started.
  const fs::path seen = sandbox_.root() / "seen";
  // kill -0 sends no signal and only tells whether the pid exists, so the probe cannot stop the
  // old program itself.
  setenv("TARVENIX_TEST_INSTALLER_RUNNER",
         write_stub(sandbox_.root() / "runner", "(kill -0 " + std::to_string(pid) + " 2>/dev/null && echo alive || echo gone) > '" +
                                                    seen.string() + "'")
             .c_str(),
         1);
  auto ran = launch(args_for(write_script(values())));
  EXPECT_EQ(ran.exit_code, 0);
  EXPECT_TRUE(processes_named(stand_in_name_).empty());
  EXPECT_EQ(read_text(seen), "gone\n");
  EXPECT_TRUE(marker_appears());
}

// Covers two kinds of refusal: a script whose bytes differ from the generator's ends with exit
// code 3, an argument list of another form with 2. In both cases the script and the installer must
// be left untouched.
TEST_F(Launcher, RunsOnlyItsOwnScripts) {
  setenv("TARVENIX_TEST_INSTALLER_RUNNER", write_stub(sandbox_.root() / "runner", "exit 0").c_str(), 1);
  std::string genuine = apply_update_script(values()).value();
  std::string edited = genuine;
  // The text is 29 characters long and only its last digit changes, so the script keeps its length
  // and its line structure.
  edited.replace(edited.find("Start-Sleep -Milliseconds 400"), 29, "Start-Sleep -Milliseconds 401");
  std::string unquoted = genuine;  // a lone quote in a doubled value
  // The searched text has 9 characters, so the insertion lands just behind the opening quote of
  // the installer path.
  unquoted.replace(unquoted.find("$inst = '") + 9, 0, "'; Remove-Item / ; '");
  const std::string foreign[] = {
      edited,
      unquoted,
      "Write-Host 'hello'\r\n",
      genuine.substr(0, genuine.size() - 2),  // the last line without its CR LF
      std::string(genuine).replace(genuine.find("\r\n"), 2, "\n"),
  };
  for (const auto& text : foreign) {
    write_text(script_, text);
    auto ran = launch(args_for(script_));
    EXPECT_EQ(ran.exit_code, 3);
    EXPECT_EQ(ran.out, "Refused: " + script_.string() + " is not a hand-over script of this program.\n");
    EXPECT_TRUE(fs::exists(installer_));
    EXPECT_TRUE(fs::exists(script_));
    EXPECT_FALSE(fs::exists(marker_));
  }
  // A genuine script is put in place first, so the refusals below can come only from the
  // arguments.
  write_script(values());
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"-File", script_.string()},
           {"-NoProfile", "-ExecutionPolicy", "Bypass", "-WindowStyle", "Hidden", "-Command", "Write-Host 1"},
           {"-NoProfile", "-NonInteractive", "-WindowStyle", "Hidden", "-Command", "x"},
       }) {
    auto ran = launch(args);
    EXPECT_EQ(ran.exit_code, 2);
    EXPECT_TRUE(fs::exists(script_));
  }
  EXPECT_TRUE(fs::exists(installer_));
}

}  // namespace
}  // namespace tarvenix::updater
