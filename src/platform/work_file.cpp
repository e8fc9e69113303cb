#include "platform/work_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/os_error.h"

namespace tarvenix::platform {
namespace {

bool same_file(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Whether `fd` is still the file that `path` names.
bool still_named(int fd, const std::filesystem::path& path) {
  struct stat opened {}, named {};
  return ::fstat(fd, &opened) == 0 && ::lstat(path.c_str(), &named) == 0 && same_file(opened, named);
}

// flock's answers that mean the file system keeps no such locks.
bool locks_unsupported(int error) { return error == ENOLCK || error == EOPNOTSUPP || error == EINVAL || error == ENOSYS; }

bool process_ended(std::optional<pid_t> owner) {
  if (!owner || *owner <= 0 || *owner == ::getpid()) return false;
  return ::kill(*owner, 0) != 0 && errno == ESRCH;
}

}  // namespace

std::optional<std::string> create_work_file(const std::filesystem::path& file, unsigned mode, Fd& out) {
  // A cleaner that looked at the file between its creation and the lock may
  // have removed it: then it is made again. Each turn needs such a cleaner in
  // that instant, so a few turns always do.
  for (int attempt = 0; attempt < 16; ++attempt) {
    Fd fd(::open(file.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
    if (!fd.valid()) return os_error_text(errno);
    int locked;
    do {
      locked = ::flock(fd.get(), LOCK_EX);
    } while (locked != 0 && errno == EINTR);
    // Without locks the owner's process id in the file's name stands in (see remove_if_abandoned).
    if ((locked == 0 || locks_unsupported(errno)) && still_named(fd.get(), file)) {
      out = std::move(fd);
      return std::nullopt;
    }
  }
  return os_error_text(EAGAIN);
}

bool remove_if_abandoned(const std::filesystem::path& file, std::optional<pid_t> owner,
                         std::initializer_list<const char*> companions) {
  Fd fd(::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  struct stat info {};
  if (!fd.valid() || ::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0 && !(locks_unsupported(errno) && process_ended(owner))) return false;
  // Holding the lock: no run can take the file up again, and the name must
  // still be this file, not one created under it since it was opened.
  if (!still_named(fd.get(), file)) return false;
  for (const char* companion : companions) ::unlink((file.string() + companion).c_str());
  return ::unlink(file.c_str()) == 0;
}

}  // namespace tarvenix::platform
