#include "backup/work_files.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>

#include "backup/restore.h"
#include "backup/safe_backup.h"
#include "backup/test_support.h"
#include "platform/work_file.h"
#include "testing/patience.h"

namespace tarvenix::backup {
namespace {

using testing::BackupSandbox;
using testing::names_in;
namespace fs = std::filesystem;

using Matches = std::function<bool(const std::string&)>;

std::vector<std::string> matching(const fs::path& folder, const Matches& matches) {
  std::vector<std::string> out;
  for (const auto& name : names_in(folder)) {
    if (matches(name)) out.push_back(name);
  }
  return out;
}

// A work folder as the backup engine makes it: private to this user.
fs::path work_folder(const BackupSandbox& sandbox, const char* name) {
  fs::path folder = sandbox.temp() / name;
  ::mkdir(folder.c_str(), 0700);
  return folder;
}

// A manual backup in a child process of the lowest priority, killed with
// SIGKILL the moment a file that `matches` is created in `folder`: what such
// a file of the run is left as.
std::vector<std::string> kill_backup_when(const fs::path& folder, const Matches& matches) {
  int watch = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  EXPECT_GE(::inotify_add_watch(watch, folder.c_str(), IN_CREATE), 0);
  pid_t child = ::fork();
  if (child == 0) {
    // Whenever this test's process wakes, it runs first.
    sched_param idle{};
    ::sched_setscheduler(0, SCHED_IDLE, &idle);
    perform_safe_backup("9.9.9", "manual", std::nullopt);
    ::_exit(0);
  }
  const auto end = std::chrono::steady_clock::now() + ::tarvenix::testing::patient(std::chrono::seconds(60));
  bool seen = false;
  while (!seen && std::chrono::steady_clock::now() < end) {
    pollfd ready{watch, POLLIN, 0};
    if (::poll(&ready, 1, 100) <= 0) {
      if (::waitpid(child, nullptr, WNOHANG) == child) break;  // ended before it was caught
      continue;
    }
    alignas(inotify_event) char buffer[4096];
    for (ssize_t n = ::read(watch, buffer, sizeof buffer), at = 0; n > 0 && at < n;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      if (event->len > 0 && matches(event->name)) seen = true;
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
  if (seen) ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  ::close(watch);
  return matching(folder, matches);
}

TEST(WorkFiles, WhatAKilledBackupLeftIsRemovedByTheNextStartOrBackup) {
  BackupSandbox sandbox;
  sandbox.seed(1);
  // Some 16 MB that do not compress: the run takes long enough to be caught midway.
  sandbox.exec("CREATE TABLE filler (b BLOB); WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 4000) "
               "INSERT INTO filler SELECT randomblob(4000) FROM n;");
  const fs::path work = work_folder(sandbox, kWorkFolderName);
  fs::create_directories(sandbox.vault());
  struct Case {
    const char* what;
    fs::path folder;
    Matches left;
    std::function<void()> next;
  };
  const Case cases[] = {
      {"the snapshot, removed by the next start", work,
       [](const std::string& name) { return name.starts_with("snap_"); },
       [] { remove_abandoned_work_files(); }},
      {"an archive being written, removed by the next backup", sandbox.vault(),
       [](const std::string& name) { return name.starts_with(".Tarvenix_manual_") && name.ends_with(".tmp"); },
       [] { EXPECT_TRUE(perform_safe_backup("9.9.9", "manual", std::nullopt).ok); }},
  };
  for (const auto& c : cases) {
    std::vector<std::string> left;
    for (int attempt = 0; attempt < 10 && left.empty(); ++attempt) left = kill_backup_when(c.folder, c.left);
    ASSERT_FALSE(left.empty()) << c.what << ": the run was never caught midway";
    c.next();
    EXPECT_EQ(matching(c.folder, c.left), std::vector<std::string>{}) << c.what;
    EXPECT_EQ(names_in(work), std::vector<std::string>{}) << c.what;
  }
}

TEST(WorkFiles, OnlyTheFilesOfRunsNoLongerRunningGo) {
  BackupSandbox sandbox;
  sandbox.seed(1);
  const fs::path work = work_folder(sandbox, kWorkFolderName);
  const fs::path unpacking = work_folder(sandbox, kRestoreWorkFolderName);
  fs::create_directories(sandbox.vault());
  fs::create_directories(sandbox.documents());
  auto id = [](pid_t pid, const char* separator) { return std::to_string(pid) + separator + "7"; };
  auto files_of = [&](pid_t pid) {
    return std::vector<fs::path>{work / ("snap_manual_2026-01-01_10-00-00." + id(pid, ".") + ".db"),
                                 unpacking / ("extracted_restore_" + id(pid, "_") + ".db"),
                                 sandbox.documents() / (".Tarvenix_auto_2026-01-01_10-00-00.qzbackup." + id(pid, ".") + ".tmp")};
  };

  // A run of another process that is still going, and one of this process.
  int ready[2], go[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(go), 0);
  pid_t other = ::fork();
  if (other == 0) {
    ::close(ready[0]);
    ::close(go[1]);
    std::vector<platform::Fd> held(3);
    for (std::size_t i = 0; i < held.size(); ++i) {
      if (platform::create_work_file(files_of(::getpid())[i], 0600, held[i])) ::_exit(1);
    }
    char byte = 1;
    (void)!::write(ready[1], &byte, 1);
    (void)!::read(go[0], &byte, 1);
    ::_exit(0);
  }
  ::close(ready[1]);
  ::close(go[0]);
  char byte = 0;
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);
  std::vector<platform::Fd> ours(3);
  for (std::size_t i = 0; i < ours.size(); ++i) ASSERT_EQ(platform::create_work_file(files_of(::getpid())[i], 0600, ours[i]), std::nullopt);
  // What an earlier release's run left: the same names, locked by no one, with the engine's files beside.
  const std::vector<fs::path> abandoned = files_of(999'999);
  for (const auto& file : abandoned) std::ofstream(file) << "x";
  std::ofstream(abandoned[0].string() + "-journal") << "x";
  // Names of other kinds are never touched.
  const std::vector<fs::path> others = {sandbox.vault() / "notes.tmp", sandbox.vault() / ".vault_status.json.1.2.tmp",
                                        work / "keep.db", sandbox.documents() / "Tarvenix_manual_x.qzbackup"};
  for (const auto& file : others) std::ofstream(file) << "x";

  ASSERT_TRUE(perform_safe_backup("9.9.9", "manual", std::nullopt).ok);
  for (const auto& file : abandoned) EXPECT_FALSE(fs::exists(file)) << file;
  EXPECT_FALSE(fs::exists(abandoned[0].string() + "-journal"));
  for (const auto& file : files_of(other)) EXPECT_TRUE(fs::exists(file)) << file;
  for (const auto& file : files_of(::getpid())) EXPECT_TRUE(fs::exists(file)) << file;
  for (const auto& file : others) EXPECT_TRUE(fs::exists(file)) << file;

  // Once both runs have ended, the next start takes their files away too.
  ::close(go[1]);
  ::waitpid(other, nullptr, 0);
  ours.clear();
  remove_abandoned_work_files();
  for (const auto& file : files_of(other)) EXPECT_FALSE(fs::exists(file)) << file;
  for (const auto& file : files_of(::getpid())) EXPECT_FALSE(fs::exists(file)) << file;
  for (const auto& file : others) EXPECT_TRUE(fs::exists(file)) << file;
  ::close(ready[0]);
}

}  // namespace
}  // namespace tarvenix::backup
