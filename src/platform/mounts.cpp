/*
 * A folder counts as another drive when its st_dev differs from that of "/". The overload without
 * arguments only builds the list of parents and hands it to the one that scans.
 */
#include "platform/mounts.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "platform/env.h"

namespace tarvenix::platform {

constexpr std::size_t kMaxDrives = 23;

std::vector<std::filesystem::path> other_drive_roots(std::span<const std::filesystem::path> parents) {
  std::vector<std::filesystem::path> out;
  struct stat root {};
  if (::stat("/", &root) != 0) return out;
  for (const auto& parent : parents) {
    std::error_code ec;
    std::vector<std::filesystem::path> children;
    // An unreadable or missing parent sets ec and ends this loop instead of throwing; names
    // gathered so far are kept.
    for (std::filesystem::directory_iterator it(parent, ec), end; !ec && it != end; it.increment(ec)) {
      children.push_back(it->path());
    }
    // Directory order is unspecified, so sorting also fixes which folders survive the kMaxDrives
    // cut.
    std::sort(children.begin(), children.end());
    for (const auto& child : children) {
      struct stat info {};
      if (::stat(child.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_dev == root.st_dev) continue;
      out.push_back(child);
      if (out.size() == kMaxDrives) return out;
    }
  }
  return out;
}

std::vector<std::filesystem::path> other_drive_roots() {
  std::string user;
  if (auto name = env_nonempty("USER")) user = *name;
  else if (const passwd* pw = getpwuid(getuid()); pw != nullptr && pw->pw_name != nullptr) user = pw->pw_name;
  std::vector<std::filesystem::path> parents;
  // With an empty name the path would be "/media/" itself, and its per-user folders would be
  // examined as drives.
  if (!user.empty()) {
    parents.push_back(std::filesystem::path("/media") / user);
    parents.push_back(std::filesystem::path("/run/media") / user);
  }
  parents.push_back("/mnt");
  return other_drive_roots(parents);
}

}  // namespace tarvenix::platform
