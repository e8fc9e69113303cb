/*
 * These tests run against the real file system, environment and child processes instead of
 * substitutes. Scratch gives a test its own folder and redirects TMPDIR into it, so code that asks
 * for the temporary folder stays inside. The environment and the temporary-name counter belong to
 * the whole process, so tests that touch them must not overlap in threads of one process. Several
 * cases first plant an obstacle, then check both the result and what is left on disk.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>

#include "platform/files.h"
#include "platform/known_folders.h"
#include "platform/mounts.h"
#include "platform/process.h"
#include "platform/text.h"
#include "platform/work_dir.h"

namespace tarvenix::platform {
namespace {

namespace fs = std::filesystem;

// A fresh folder for one test, removed afterwards; TMPDIR points into it.
class Scratch {
 public:
  Scratch() {
    // The parent folder is looked up before TMPDIR is redirected below, and mkdtemp overwrites the
    // XXXXXX in this string with the name it made.
    std::string pattern = (fs::temp_directory_path() / "tarvenix-platform-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    root_ = pattern;
    const char* old = std::getenv("TMPDIR");
    // The value is copied because setenv may invalidate the pointer getenv returned.
    if (old != nullptr) old_tmpdir_ = old;
    fs::create_directories(temp());
    setenv("TMPDIR", temp().c_str(), 1);
  }
  ~Scratch() {
    if (old_tmpdir_) setenv("TMPDIR", old_tmpdir_->c_str(), 1);
    else unsetenv("TMPDIR");
    std::error_code ignored;
    // Owner rights are restored first, since a root folder left unwritable by a test could not be
    // emptied; errors are swallowed because a destructor must not throw.
    fs::permissions(root_, fs::perms::owner_all, ignored);
    fs::remove_all(root_, ignored);
  }
  const fs::path& root() const { return root_; }
  fs::path temp() const { return root_ / "tmp"; }

 private:
  fs::path root_;
  std::optional<std::string> old_tmpdir_;
};

std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> out;
  for (const auto& entry : fs::directory_iterator(folder)) out.push_back(entry.path().filename().string());
  // Directory order is unspecified, so the names are sorted to compare with a literal list.
  std::sort(out.begin(), out.end());
  return out;
}

// --- atomic writes -----------------------------------------------------------------

TEST(AtomicWrite, CreatesFoldersAndReplacesTheTargetWhole) {
  Scratch scratch;
  const fs::path target = scratch.root() / "a" / "b" / "record.json";
  ASSERT_EQ(write_file_atomically(target, "a long first version"), std::nullopt);
  struct stat before {};
  ::stat(target.c_str(), &before);
  // The second text is shorter on purpose: overwriting in place without truncation would leave the
  // tail of the first version behind "short".
  ASSERT_EQ(write_file_atomically(target, "short", 0600), std::nullopt);
  struct stat after {};
  ::stat(target.c_str(), &after);
  EXPECT_EQ(read_file(target), "short");
  EXPECT_NE(before.st_ino, after.st_ino) << "a new file was renamed over it, not truncated in place";
  EXPECT_EQ(after.st_mode & 0777, 0600u);
  // No temporary file may remain beside the target after two successful writes.
  EXPECT_EQ(names_in(target.parent_path()), std::vector<std::string>{"record.json"});
}

TEST(AtomicWrite, FailuresNameTheFileAndLeaveNothingBehind) {
  Scratch scratch;
  // A plain file stands where a folder is needed, so creating "sub" below it fails with error 20.
  std::ofstream(scratch.root() / "file") << "x";
  const fs::path folder = scratch.root() / "folder";
  fs::create_directories(folder / "busy" / "inside");

  // The parent cannot be made.
  EXPECT_EQ(write_file_atomically(scratch.root() / "file" / "sub" / "t.json", "x"),
            "Cannot create folder " + (scratch.root() / "file" / "sub").string() + ": Not a directory (os error 20)");

  // The temporary name is taken: numbered by the process-wide counter, and
  // created exclusively, so a planted file or link there is never written through.
  std::uint64_t n = next_temp_number();
  // The write takes the number after the one just drawn: if n is 7, the planted name ends in
  // ".8.tmp". Drawing another number in between would make the obstacle miss.
  const fs::path planted = folder / (".t.json." + std::to_string(getpid()) + "." + std::to_string(n + 1) + ".tmp");
  fs::create_symlink(scratch.root() / "file", planted);
  EXPECT_EQ(write_file_atomically(folder / "t.json", "x"),
            "Cannot write file " + planted.string() + ": File exists (os error 17)");
  EXPECT_EQ(read_file(scratch.root() / "file"), "x");
  fs::remove(planted);

  // The rename fails: a folder stands where the file should go.
  EXPECT_EQ(write_file_atomically(folder / "busy", "x"),
            "Failed finalizing file " + (folder / "busy").string() + ": Is a directory (os error 21)");
  // The failed rename must also have removed its temporary file, so only the folder that blocked
  // it remains.
  EXPECT_EQ(names_in(folder), std::vector<std::string>{"busy"});

  // A name that is not valid text gives way to "backup" in the temporary name.
  n = next_temp_number();
  const fs::path odd_planted = folder / (".backup." + std::to_string(getpid()) + "." + std::to_string(n + 1) + ".tmp");
  // A folder blocks the exclusive creation just as the link did, and its name shows up in the
  // error, which proves the "backup" fallback was used.
  fs::create_directory(odd_planted);
  EXPECT_EQ(write_file_atomically(folder / "\xff.json", "x"),
            "Cannot write file " + odd_planted.string() + ": File exists (os error 17)");
}

TEST(AtomicWrite, ANewFileNeverReplacesOneOfItsNames) {
  Scratch scratch;
  const fs::path folder = scratch.root() / "backups";
  // This makes both the backups folder and, inside it, a folder named like the third candidate.
  fs::create_directories(folder / "b_3.txt");
  std::ofstream(folder / "b.txt") << "first";
  // Candidate 1 is "b.txt", candidate 2 "b_2.txt", candidate 3 "b_3.txt".
  auto name = [](unsigned n) { return "b" + (n > 1 ? "_" + std::to_string(n) : std::string()) + ".txt"; };
  fs::path written;
  // Counting starts at 1, where b.txt is taken, so the text lands in b_2.txt.
  ASSERT_EQ(write_new_file_atomically(folder, name, 1, "second", 0600, written), std::nullopt);
  EXPECT_EQ(written, folder / "b_2.txt");
  // Counting starts at 2: b_2.txt was just written and b_3.txt is the folder, so candidate 4 is
  // the first free one.
  ASSERT_EQ(write_new_file_atomically(folder, name, 2, "third", 0600, written), std::nullopt);
  EXPECT_EQ(written, folder / "b_4.txt") << "a folder of the name counts as taken";
  EXPECT_EQ(read_file(folder / "b.txt"), "first");
  EXPECT_EQ(read_file(folder / "b_2.txt"), "second");
  EXPECT_EQ(read_file(folder / "b_4.txt"), "third");
  EXPECT_EQ(names_in(folder), (std::vector<std::string>{"b.txt", "b_2.txt", "b_3.txt", "b_4.txt"}));
}

// --- the private work folder ------------------------------------------------------------

TEST(PrivateWorkDir, UsedOnlyWhenItIsOurOwnPrivateFolder) {
  Scratch scratch;
  // Scratch has pointed TMPDIR at temp(), so this is the path PrivateWorkDir("Work") is expected
  // to try first.
  const fs::path fixed = scratch.temp() / "Work";
  const fs::path elsewhere = scratch.root() / "elsewhere";
  fs::create_directories(elsewhere);

  // plant puts something at the fixed path before the work folder is opened; fixed_used says
  // whether that path should be accepted or a fresh folder made instead.
  struct Case {
    const char* what;
    std::function<void()> plant;
    bool fixed_used;
  };
  const Case cases[] = {
      {"missing: made", [] {}, true},
      {"ours with mode 0700", [&] { fs::create_directory(fixed); fs::permissions(fixed, fs::perms::owner_all); }, true},
      {"a link to another folder", [&] { fs::create_directory_symlink(elsewhere, fixed); }, false},
      {"open to the group", [&] { fs::create_directory(fixed); ::chmod(fixed.c_str(), 0770); }, false},
      {"owned by someone else", [&] { fs::create_directory(fixed); ::chmod(fixed.c_str(), 0700); ::chown(fixed.c_str(), 65534, 65534); }, false},
      {"a file", [&] { std::ofstream(fixed) << "x"; }, false},
  };
  for (const auto& c : cases) {
    if (c.plant) c.plant();
    // Without root the chown fails and the folder stays ours, which would be accepted; the planted
    // folder is removed so the next case starts empty.
    if (std::string(c.what) == "owned by someone else" && ::geteuid() != 0) {
      fs::remove_all(fixed);
      continue;  // only root can give a folder away
    }
    // Declared outside the inner block so the path can still be checked after the PrivateWorkDir
    // is destroyed.
    fs::path used;
    {
      PrivateWorkDir work("Work");
      used = work.path();
      ASSERT_FALSE(used.empty()) << c.what << ": " << work.error();
      EXPECT_EQ(used == fixed, c.fixed_used) << c.what << ": " << used;
      EXPECT_EQ(work.is_fresh(), !c.fixed_used) << c.what;
      struct stat info {};
      // lstat does not follow links, so a link to a proper folder would fail the directory check.
      ASSERT_EQ(::lstat(used.c_str(), &info), 0);
      EXPECT_TRUE(S_ISDIR(info.st_mode)) << c.what;
      EXPECT_EQ(info.st_mode & 0777, 0700u) << c.what;
      EXPECT_EQ(info.st_uid, ::geteuid()) << c.what;
      // A file inside means that removing a fresh folder has to cope with contents.
      std::ofstream(used / "snapshot") << "x";
    }
    EXPECT_EQ(fs::exists(used), c.fixed_used) << c.what << ": a fresh folder goes when the work ends";
    // The folder behind the planted link must stay empty, or the snapshot was written through the
    // link.
    EXPECT_EQ(names_in(elsewhere), std::vector<std::string>{}) << c.what;
    // For the link case this removes the link itself, not its target.
    fs::remove_all(fixed);
  }
}

// --- Windows folders and names ----------------------------------------------------------------

TEST(KnownFolders, VariablesWinOverTheLinuxStandIns) {
  Scratch scratch;
  // HOME and XDG_DATA_HOME are saved too because they steer the fallbacks tested below.
  const char* names[] = {"ProgramData", "PUBLIC", "LOCALAPPDATA", "XDG_DATA_HOME", "SystemDrive", "USERPROFILE", "HOME",
                         "COMPUTERNAME"};
  std::map<std::string, std::optional<std::string>> saved;
  for (const char* name : names) {
    const char* value = std::getenv(name);
    // An unset variable is stored as nullopt, distinct from an empty one, so the restore can unset
    // it again.
    saved[name] = value ? std::optional<std::string>(value) : std::nullopt;
  }
  auto bases = [] {
    std::vector<std::string> out;
    for (const auto& base : shared_data_bases()) out.push_back(base.variable + "=" + base.folder.string());
    return out;
  };

  setenv("XDG_DATA_HOME", "/xdg", 1);
  setenv("ProgramData", "/pd", 1);
  setenv("PUBLIC", "/pub", 1);
  setenv("LOCALAPPDATA", "/local", 1);
  EXPECT_EQ(bases(), (std::vector<std::string>{"ProgramData=/pd", "PUBLIC=/pub", "LOCALAPPDATA=/local"}));
  unsetenv("ProgramData");
  unsetenv("PUBLIC");
  // Empty counts as unset, so this entry falls back to the XDG folder while the unset PUBLIC
  // disappears.
  setenv("LOCALAPPDATA", "", 1);
  EXPECT_EQ(bases(), (std::vector<std::string>{"ProgramData=/var/lib", "LOCALAPPDATA=/xdg"}));
  // Neither value may fall back: ProgramData is not absolute, and the byte in PUBLIC is not valid
  // UTF-8.
  setenv("ProgramData", "relative", 1);
  setenv("PUBLIC", "/\xff", 1);
  EXPECT_EQ(bases(), (std::vector<std::string>{"LOCALAPPDATA=/xdg"})) << "set but unusable: no candidate";

  unsetenv("SystemDrive");
  EXPECT_EQ(system_drive_root(), "/");
  setenv("SystemDrive", "/c", 1);
  EXPECT_EQ(system_drive_root(), "/c");
  setenv("HOME", "/home/anita", 1);
  unsetenv("USERPROFILE");
  EXPECT_EQ(user_profile_dir(), "/home/anita");
  setenv("USERPROFILE", "/profiles/anita", 1);
  EXPECT_EQ(user_profile_dir(), "/profiles/anita");
  // Here an empty value is an answer in itself and does not lead to the host name.
  setenv("COMPUTERNAME", "", 1);
  EXPECT_EQ(computer_name(), "");
  EXPECT_EQ(temp_dir(), scratch.temp());

  // The checks above are EXPECT, which carries on after a failure; an ASSERT would return early
  // and skip this restore.
  for (const auto& [name, value] : saved) {
    if (value) setenv(name.c_str(), value->c_str(), 1);
    else unsetenv(name.c_str());
  }
}

TEST(Mounts, OnlyFoldersOnAnotherDeviceThanTheRoot) {
  Scratch scratch;
  fs::create_directories(scratch.root() / "usb");
  std::vector<fs::path> parents = {scratch.root()};
  EXPECT_EQ(other_drive_roots(parents), std::vector<fs::path>{}) << "same device as /";
  // With "/" as the parent, /proc qualifies as a mount with its own device number, while /etc is
  // expected on the root's device.
  parents = {"/"};
  auto roots = other_drive_roots(parents);
  EXPECT_NE(std::find(roots.begin(), roots.end(), fs::path("/proc")), roots.end());
  EXPECT_EQ(std::find(roots.begin(), roots.end(), fs::path("/etc")), roots.end());
}

// --- text ----------------------------------------------------------------------

TEST(Text, Utf8TrimAndLowerCase) {
  EXPECT_TRUE(valid_utf8("Tarvenix ₹ दुकान"));
  // In turn: a byte UTF-8 never uses, an overlong form, an encoded surrogate, and a three-byte
  // character cut after two bytes.
  for (const char* bad : {"\xff", "\xc0\xaf", "\xed\xa0\x80", "\xe2\x82"}) EXPECT_FALSE(valid_utf8(bad)) << bad;
  EXPECT_EQ(trim_unicode_space("\u00a0 \t D:\\Backups \u3000\n"), "D:\\Backups");
  // An invalid byte is neither trimmed nor a reason to stop trimming the spaces around it.
  EXPECT_EQ(trim_unicode_space(" \xff "), "\xff");
  EXPECT_EQ(to_lower_unicode("/Media/ÄNDERUNG/Σ"), "/media/änderung/σ");
  EXPECT_EQ(to_lower_unicode("A\xff"), "a\xff");
}

// --- child processes -------------------------------------------------------------

TEST(ChildProcess, CapturesBothStreamsWhateverTheirOrder) {
  // More than a pipe holds on each stream, standard error first: reading one
  // stream to its end before the other would stall the child for ever.
  ProcessOutput ran =
      run_captured("sh", {"-c", "head -c 300000 /dev/zero >&2; head -c 200000 /dev/zero; cat; exit 3"});
  EXPECT_FALSE(ran.start_error);
  EXPECT_EQ(ran.err.size(), 300000u);
  EXPECT_EQ(ran.out.size(), 200000u);  // cat met the end of its input at once
  EXPECT_EQ(ran.exit_code, 3);

  // printf repeats its format for each argument, so the closing "||" shows that the empty argument
  // arrived, and the literal $HOME that no shell expanded it.
  ran = run_captured("printf", {"%s|", "two words", "it's", "$HOME", ""});
  EXPECT_EQ(ran.out, "two words|it's|$HOME||");

  ran = run_captured("/nonexistent/program", {});
  ASSERT_TRUE(ran.start_error);
  EXPECT_EQ(*ran.start_error, "No such file or directory (os error 2)");
}

TEST(ChildProcess, DetachedStartRunsInASessionOfItsOwn) {
  Scratch scratch;
  const fs::path out = scratch.root() / "session";
  // Field 6 of /proc/<pid>/stat is the session id.
  ASSERT_FALSE(start_detached("sh", {"-c", "echo $$ $(cut -d' ' -f6 /proc/$$/stat) > " + out.string() + ".tmp; mv " +
                                               out.string() + ".tmp " + out.string()}));
  // start_detached does not wait for the child, so this polls for up to 250 × 20 ms, or 5 seconds.
  // The child renames a finished file into place, so once the name exists its content is complete.
  for (int i = 0; i < 250 && !fs::exists(out); ++i) usleep(20000);
  std::ifstream in(out);
  // The starting values differ, so a file that never appeared fails both checks below.
  long pid = 0, session = -1;
  in >> pid >> session;
  EXPECT_GT(pid, 0);
  // A session's id is the process id of its leader, so equality means the shell leads its own
  // session.
  EXPECT_EQ(pid, session);
  EXPECT_EQ(*start_detached("/nonexistent/program", {}), "No such file or directory (os error 2)");
}

}  // namespace
}  // namespace tarvenix::platform
