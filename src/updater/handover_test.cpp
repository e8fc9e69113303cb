/*
 * Runs the hand-over in a sandbox, from the check of the staged installer through the backup, the
 * record and the script to the launcher's start and the program's end. The fixture stages a
 * made-up installer with its digest; the tests then change the path, the version, the file, the
 * database or the folder's rights and look at the messages and at what was written. What is staged
 * is held outside the fixture, so SetUp clears it before staging its own.
 */
#include "updater/handover.h"

#include <gtest/gtest.h>

#include "platform/sha256.h"
#include "updater/download.h"
#include "updater/launcher_script.h"
#include "updater/test_support.h"
#include "testing/patience.h"

namespace tarvenix::updater {
namespace {

using namespace testing;

// An installer as a download leaves it: in the update folder and staged.
class Handover : public ::testing::Test {
 protected:
  // The installer has to be on disk before it is staged, since its canonical path and its digest
  // are both taken from the file. The rights are the owner's alone because a folder that others
  // can write into gets no script.
  void SetUp() override {
    clear_staged_installer();
    fs::create_directories(sandbox_.updates());
    fs::permissions(sandbox_.updates(), fs::perms::owner_all);
    write_text(installer_, installer_bytes(100000));
    stage_installer({fs::canonical(installer_), "1.2.0beta", platform::sha256_hex(read_text(installer_))});
  }

  // Nothing was written by a refused hand-over.
  void expect_nothing_written(const std::string& why) {
    EXPECT_FALSE(fs::exists(sandbox_.vault() / kPendingUpdateFile)) << why;
    EXPECT_FALSE(fs::exists(sandbox_.updates() / kScriptFileName)) << why;
    // Also covers a backup, whose file name is not known here. The script lies in the update
    // folder and needs its own check.
    EXPECT_EQ(names_in(sandbox_.vault()), std::vector<std::string>{}) << why;
  }

  // Declared before installer_, whose initialiser asks it for the update folder; members are
  // initialised in the order of their declaration.
  UpdateSandbox sandbox_;
  fs::path installer_ = sandbox_.updates() / "Tarvenix_Pro_1.2.0beta_setup.exe";
};

TEST_F(Handover, InstallerChecks) {
  // The folder's name begins with the update folder's own name, and the file gets the staged one's
  // bytes. A check that compared the paths as plain text prefixes would let it through.
  const fs::path sibling = sandbox_.temp() / "Tarvenix_Updates_old" / "Tarvenix_Pro_1.2.0beta_setup.exe";
  write_text(sibling, read_text(installer_));
  write_text(sandbox_.updates() / "Tarvenix_Pro_1.2.0beta_setup.exe.part", "MZ");
  // Same bytes under another name, with the extension in capitals. It gets as far as the
  // comparison with the staged path, so the extension's case does not matter.
  write_text(sandbox_.updates() / "Upper.EXE", read_text(installer_));
  write_text(sandbox_.updates() / "Tarvenix_Pro_1.2.0beta.deb", package_bytes(100000));
  write_text(sandbox_.updates() / "Tarvenix_Pro_1.2.0beta.deb.part", package_bytes(100000));
  fs::create_symlink(installer_, sandbox_.root() / "link.exe");
  struct Case {
    std::string path;
    std::string version;
    const char* error;  // nullptr: passes
  };
  const std::string in = sandbox_.updates().string();
  // The staged version is "1.2.0beta". " v1.2.0 beta " equals it once the v and the spaces are
  // left out, while "1.2.0" in the last row does not. The link passes because it leads to the
  // staged file.
  const Case cases[] = {
      {installer_.string(), " v1.2.0 beta ", nullptr},
      {installer_.string(), "1.2.0 beta", nullptr},
      {(sandbox_.root() / "link.exe").string(), "1.2.0beta", nullptr},
      {in + "/../Tarvenix_Updates/./Tarvenix_Pro_1.2.0beta_setup.exe", "1.2.0beta", nullptr},
      {in + "/nothing.exe", "1.2.0beta", "Downloaded installer file not found. Please download again."},
      {sibling.string(), "1.2.0beta", "Security error: Installer path outside verified update directory."},
      {in + "/Tarvenix_Pro_1.2.0beta_setup.exe.part", "1.2.0beta",
       "Security error: Installer path outside verified update directory."},
      {in, "1.2.0beta", "Security error: Installer path outside verified update directory."},
      {in + "/Upper.EXE", "1.2.0beta", "Security error: Installer path or version mismatch with staged download."},
      // A Debian package is an installer too, but only the staged one is run.
      {in + "/Tarvenix_Pro_1.2.0beta.deb", "1.2.0beta",
       "Security error: Installer path or version mismatch with staged download."},
      {in + "/Tarvenix_Pro_1.2.0beta.deb.part", "1.2.0beta",
       "Security error: Installer path outside verified update directory."},
      {installer_.string(), "1.2.0", "Security error: Installer path or version mismatch with staged download."},
  };
  // A refused hand-over has written nothing: no backup of the database, no
  // record, no script.
  sandbox_.seed(1);
  RecordingHost recorder("https://127.0.0.1:1/api/check_update.php");
  // Runs the whole command instead of the check alone, so each refusal also proves that nothing
  // was written. An unexpected success comes back as "(accepted)" and fails the comparison with
  // the expected message.
  auto refused_with = [&](const std::string& path, const std::string& version) {
    Status r = apply_update_and_restart(recorder.host, path, version, std::string("N"), std::nullopt);
    expect_nothing_written(path);
    return r.ok() ? std::string("(accepted)") : r.error();
  };
  for (const auto& c : cases) {
    // Rows that pass go through the check alone: the whole command would write a backup and a
    // record, and the refused rows count on an empty vault.
    if (c.error == nullptr) {
      auto r = check_staged_installer(c.path, c.version);
      EXPECT_TRUE(r.ok()) << c.path << ": " << r.error();
      continue;
    }
    EXPECT_EQ(refused_with(c.path, c.version), c.error) << c.path;
  }

  // The package refused in the table passes once it is the staged one, so it was refused for the
  // mismatch and not for its kind.
  const fs::path package = fs::canonical(sandbox_.updates() / "Tarvenix_Pro_1.2.0beta.deb");
  stage_installer({package, "1.2.0beta", platform::sha256_hex(read_text(package))});
  EXPECT_TRUE(check_staged_installer(package.string(), "1.2.0beta").ok());
  stage_installer({fs::canonical(installer_), "1.2.0beta", platform::sha256_hex(read_text(installer_))});

  // The file changed after its download.
  write_text(installer_, installer_bytes(100000, 'z'));
  EXPECT_EQ(refused_with(installer_.string(), "1.2.0beta"),
            "Security error: Staged installer integrity check failed before launch.");
  clear_staged_installer();
  EXPECT_EQ(refused_with(installer_.string(), "1.2.0beta"),
            "Security error: No verified update installer is staged. Please download again.");
  // With nothing staged, no file and no folder, the missing folder is the one reported, so that
  // check comes before the other two.
  fs::remove_all(sandbox_.updates());
  EXPECT_EQ(refused_with(installer_.string(), "1.2.0beta"),
            "Update cache directory does not exist. Please download update again.");
  EXPECT_TRUE(recorder.exit_codes.empty());
}

TEST_F(Handover, BackupFirstThenTheRecord) {
  // No database yet: the update goes on without a backup.
  auto info = prepare_update_handover("1.0.1", "  v1.2.0 beta", std::nullopt, std::nullopt);
  ASSERT_TRUE(info.ok()) << info.error();
  // The leading spaces and the v are gone from the version, but its inner space stays: "  v1.2.0
  // beta" becomes "1.2.0 beta". Notes and fixes that were not given are written as an empty string
  // and an empty list, not left out.
  EXPECT_EQ(read_text(sandbox_.vault() / kPendingUpdateFile),
            "{\n  \"from_version\": \"1.0.1\",\n  \"to_version\": \"1.2.0 beta\",\n  \"notes\": \"\",\n  \"fixes\": []\n}");

  // With a database, a pre-update backup lands in the vault.
  sandbox_.seed(2);
  info = prepare_update_handover("1.0.1", "1.2.0", std::string("Notes"), std::vector<std::string>{"A"});
  ASSERT_TRUE(info.ok()) << info.error();
  bool backed_up = false;
  for (const auto& name : names_in(sandbox_.vault())) backed_up |= name.find("pre_update") != std::string::npos;
  EXPECT_TRUE(backed_up);
  EXPECT_EQ(info.value().fixes, std::vector<std::string>{"A"});

  // A database that cannot be backed up halts the update before the record.
  fs::remove(sandbox_.vault() / kPendingUpdateFile);
  // A file of 8192 letters j has no SQLite header and cannot be read as a database. Its -wal and
  // -shm companions go as well, so that SQLite finds nothing of the old content beside it.
  write_text(sandbox_.db_file(), std::string(8192, 'j'));
  fs::remove(sandbox_.db_file().string() + "-wal");
  fs::remove(sandbox_.db_file().string() + "-shm");
  info = prepare_update_handover("1.0.1", "1.2.0", std::nullopt, std::nullopt);
  ASSERT_FALSE(info.ok());
  EXPECT_TRUE(info.error().starts_with("Pre-update safety backup failed (")) << info.error();
  EXPECT_TRUE(info.error().ends_with("). Update halted to keep your shop data safe.")) << info.error();
  EXPECT_FALSE(fs::exists(sandbox_.vault() / kPendingUpdateFile));
}

TEST_F(Handover, GoldenScript) {
  std::string golden = read_text(fs::path(TARVENIX_UPDATER_TESTDATA) / "apply_update_golden.ps1");
  // Quotes in the paths are doubled in the script, so o'brien becomes o''brien there and is read
  // back as it was. The one in the version is dropped, which turns "1.2.0 be'ta" into "1.2.0 beta"
  // for good.
  HandoverValues values{"1.2.0 be'ta", "Tarvenix Pro", "/home/o'brien/.cache/Tarvenix_Updates/Tarvenix_Pro_1.2.0beta_setup.exe",
                        "/opt/\u2018shop\u2019/Tarvenix Pro.exe"};
  EXPECT_EQ(apply_update_script(values).value(), golden);
  auto read = read_handover_values(golden);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->process_name, values.process_name);
  EXPECT_EQ(read->installer_path, values.installer_path);
  EXPECT_EQ(read->program_path, values.program_path);
  EXPECT_EQ(read->version, "1.2.0 beta");

  EXPECT_EQ(process_name_for("/opt/\u2018shop\u2019/Tarvenix Pro.exe"), "Tarvenix Pro");
  EXPECT_EQ(process_name_for("/usr/lib/tarvenix/tarvenix"), "tarvenix");
  EXPECT_EQ(process_name_for("/opt/x/   .exe"), "Tarvenix Pro");
}

// A value that would end its line in the script, and start a command of its
// own on the next, is refused before anything is written.
TEST_F(Handover, ValuesThatWouldBreakTheirLineAreRefused) {
  const HandoverValues good{"1.2.0", "Tarvenix Pro", "/home/shop/.cache/Tarvenix_Updates/setup.exe",
                            "/opt/tarvenix/Tarvenix Pro.exe"};
  ASSERT_TRUE(apply_update_script(good).ok());
  struct Case {
    std::string HandoverValues::*field;
    std::string text;
    const char* name;
  };
  // The rows cover CR and LF together and each alone, NUL, tab, DEL, NEL, the Unicode line
  // separator and a byte that is not UTF-8. The NUL row gives its length, 8 + 1 + 3 = 12, because
  // a plain literal would end at the NUL and leave an acceptable "Tarvenix".
  for (const Case& c : std::vector<Case>{
           {&HandoverValues::installer_path, "/tmp/a.exe\r\nStart-Process calc\r\n#", "installer path"},
           {&HandoverValues::version, "1.2.0\r\nStart-Process calc", "version"},
           {&HandoverValues::version, "1.2.0\nx", "version"},
           {&HandoverValues::program_path, "/opt/x\rStart-Process calc", "program path"},
           {&HandoverValues::process_name, std::string("Tarvenix\0Pro", 12), "process name"},
           {&HandoverValues::process_name, "Tarvenix\tPro", "process name"},
           {&HandoverValues::program_path, "/opt/x\x7f", "program path"},
           {&HandoverValues::program_path, "/opt/x\u0085y", "program path"},
           {&HandoverValues::installer_path, "/opt/x\u2028y", "installer path"},
           {&HandoverValues::version, "1.2.0\xff", "version"},
       }) {
    HandoverValues values = good;
    values.*(c.field) = c.text;
    auto script = apply_update_script(values);
    ASSERT_FALSE(script.ok()) << c.text;
    EXPECT_EQ(script.error(), "the " + std::string(c.name) +
                                  " holds a line break, a control character or bytes that are not text");
  }

  // the whole hand-over stops with nothing written: no backup, no record, no script
  RecordingHost recorder("https://127.0.0.1:1/api/check_update.php");
  sandbox_.seed(2);
  // The line break is in a folder's name, so the process name, taken from the stem, stays
  // "tarvenix". The message speaks of creating the script, yet the vault stays empty with a
  // database there to back up: the text is built before the backup is made.
  recorder.host.program_path = sandbox_.root() / "shop\r\nStart-Process calc" / "tarvenix";
  auto refused = apply_update_and_restart(recorder.host, installer_.string(), "1.2.0beta", std::nullopt, std::nullopt);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), "Failed creating update launcher script: the program path holds a line break, a control "
                             "character or bytes that are not text");
  expect_nothing_written("a line break in the program path");
}

TEST_F(Handover, StartsTheLauncherAndEndsTheProgram) {
  RecordingHost recorder("https://127.0.0.1:1/api/check_update.php");
  const fs::path log = sandbox_.root() / "launcher.log";
  // Stands in for the script host and writes each argument followed by a bar, so the log shows
  // where one ends and the next begins.
  recorder.host.programs.script_host =
      write_stub(sandbox_.root() / "launcher-stub", "for a in \"$@\"; do printf '%s|' \"$a\" >> '" + log.string() +
                                                        ".part'; done; mv '" + log.string() + ".part' '" +
                                                        log.string() + "'")
          .string();
  recorder.host.program_path = sandbox_.root() / "it's" / "tarvenix";
  ASSERT_TRUE(apply_update_and_restart(recorder.host, installer_.string(), "v1.2.0 beta", std::string("N"),
                                       std::vector<std::string>{"F"})
                  .ok());
  const fs::path script = sandbox_.updates() / kScriptFileName;
  EXPECT_EQ(read_text(script), apply_update_script({"1.2.0 beta", "tarvenix", fs::canonical(installer_).string(),
                                                     recorder.host.program_path.string()})
                                   .value());
  EXPECT_NE(read_text(script).find("it''s/tarvenix'"), std::string::npos);
  // The stub writes its arguments aside and moves them in whole, so the log is complete once it exists.
  ASSERT_TRUE(wait_until([&] { return fs::exists(log); }));
  EXPECT_EQ(read_text(log), "-NoProfile|-ExecutionPolicy|Bypass|-WindowStyle|Hidden|-File|" + script.string() + "|");
  EXPECT_TRUE(fs::exists(sandbox_.vault() / kPendingUpdateFile));
  // The end is asked for with a delay, so the call may return before the code is recorded. The
  // lock is taken anew for each look, which leaves the recorder free to write in between.
  ASSERT_TRUE(wait_until([&] {
    std::lock_guard lock(recorder.mutex);
    return !recorder.exit_codes.empty();
  }));
  {
    std::lock_guard lock(recorder.mutex);
    EXPECT_EQ(recorder.exit_codes, std::vector<int>{0});
  }

  // A folder others can write into gets no script; the backup and record stay.
  fs::remove(script);
  fs::permissions(sandbox_.updates(), fs::perms::owner_all | fs::perms::others_write);
  auto refused = apply_update_and_restart(recorder.host, installer_.string(), "1.2.0beta", std::nullopt, std::nullopt);
  ASSERT_FALSE(refused.ok());
  EXPECT_TRUE(refused.error().starts_with("Failed creating update launcher script: ")) << refused.error();
  EXPECT_FALSE(fs::exists(script));
  fs::permissions(sandbox_.updates(), fs::perms::owner_all);

  // A launcher that cannot start leaves the backup and the record; the program keeps running.
  recorder.host.programs.script_host = (sandbox_.root() / "no-launcher").string();
  auto failed = apply_update_and_restart(recorder.host, installer_.string(), "1.2.0beta", std::nullopt, std::nullopt);
  ASSERT_FALSE(failed.ok());
  EXPECT_TRUE(failed.error().starts_with("Failed launching installer: ")) << failed.error();
  EXPECT_TRUE(fs::exists(sandbox_.vault() / kPendingUpdateFile));
  // Twice the 200 ms after which the program would be asked to end. The one recorded code is the
  // first run's, so the failed start has added none.
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  std::lock_guard lock(recorder.mutex);
  EXPECT_EQ(recorder.exit_codes.size(), 1u);
}

}  // namespace
}  // namespace tarvenix::updater
