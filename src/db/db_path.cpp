/*
 * Resolves the per-user data folder from the environment, with the account database as last
 * resort, and creates it on the way to the database path. An empty path serves internally as the
 * sign for "not found", and only app_data_dir turns it into an error.
 */
#include "db/db_path.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

namespace tarvenix {
namespace {

std::filesystem::path absolute_env(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0' || *value != '/') return {};
  return value;
}

std::filesystem::path home_dir() {
  if (auto home = absolute_env("HOME"); !home.empty()) return home;
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf gives -1 when the system states no limit; 16384 bytes are used then.
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  // A missing account entry is no error for getpwuid_r: it returns 0 and leaves `found` null.
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr ||
      found->pw_dir == nullptr || found->pw_dir[0] != '/') {
    return {};
  }
  return found->pw_dir;
}

}  // namespace

Result<std::filesystem::path> app_data_dir() {
  std::filesystem::path base = absolute_env("XDG_DATA_HOME");
  if (base.empty()) {
    std::filesystem::path home = home_dir();
    if (home.empty()) return Failure{"no home folder: HOME is not set and the account has none"};
    base = home / ".local" / "share";
  }
  return base / std::string(kAppIdentifier);
}

bool ensure_private_dir(const std::filesystem::path& dir) {
  std::filesystem::path partial;
  // For /a/b this tries "/", "/a" and "/a/b" in turn, so each parent exists before its child.
  for (const auto& part : dir) {
    partial /= part;
    // EEXIST and the like are fine here; the final check decides.
    ::mkdir(partial.c_str(), 0700);
  }
  struct stat info {};
  return ::stat(dir.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

Result<std::filesystem::path> live_db_path() {
  auto dir = app_data_dir();
  if (!dir.ok()) return Failure{"Failed to resolve app_data_dir: " + dir.error()};
  ensure_private_dir(dir.value());
  return dir.value() / "tarvenix.db";
}

}  // namespace tarvenix
