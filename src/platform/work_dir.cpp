/*
 * Provides folders that are checked by lstat for owner and mode before a caller gets them. The
 * work folder tries its fixed name first and falls back to a random one; fresh_ records which was
 * taken and so decides whether the destructor deletes anything.
 */
#include "platform/work_dir.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/files.h"
#include "platform/known_folders.h"
#include "platform/os_error.h"

namespace tarvenix::platform {

// lstat, so that a link is judged as the link and never as what it points to.
static bool is_private_folder_of_ours(const std::filesystem::path& dir) {
  struct stat info {};
  return ::lstat(dir.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() &&
         (info.st_mode & 077) == 0;
}

PrivateWorkDir::PrivateWorkDir(const std::string& name) {
  std::filesystem::path base = temp_dir();
  std::filesystem::path fixed = base / name;
  // mkdir leaves an existing folder as it is, so EEXIST proves nothing about owner or mode and the
  // check below must decide. An existing folder with mode 0755 fails it, since 0755 & 077 is 055.
  if (::mkdir(fixed.c_str(), 0700) == 0 || errno == EEXIST) {
    if (is_private_folder_of_ours(fixed)) {
      path_ = fixed;
      return;
    }
  }
  // mkdtemp writes the chosen letters over the X's in place, so this string holds the real path
  // afterwards.
  std::string pattern = (base / (name + ".XXXXXX")).string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    error_ = "cannot create a private work folder in " + base.string() + ": " + os_error_text(errno);
    return;
  }
  path_ = pattern;
  fresh_ = true;
}

std::optional<std::filesystem::path> existing_private_work_dir(const std::string& name) {
  std::filesystem::path dir = temp_dir() / name;
  if (!is_private_folder_of_ours(dir)) return std::nullopt;
  return dir;
}

std::optional<std::string> ensure_own_folder(const std::filesystem::path& dir) {
  if (auto error = create_dirs(dir, 0700)) return error;
  struct stat info {};
  if (::lstat(dir.c_str(), &info) != 0) return os_error_text(errno);
  const char* problem = nullptr;
  // This test is looser than the work folder's: mode 0755 passes, as 0755 & 022 is 0.
  if (S_ISLNK(info.st_mode)) problem = "it is a link";
  else if (!S_ISDIR(info.st_mode)) problem = "it is not a folder";
  else if (info.st_uid != ::geteuid()) problem = "it belongs to another user";
  else if ((info.st_mode & 022) != 0) problem = "others can write into it";
  if (problem == nullptr) return std::nullopt;
  return dir.string() + " is not a private folder of this user: " + problem;
}

PrivateWorkDir::~PrivateWorkDir() {
  // A folder under the fixed name is kept for later runs. The flag is also false when creation
  // failed, so remove_all is not given an empty path.
  if (!fresh_) return;
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace tarvenix::platform
