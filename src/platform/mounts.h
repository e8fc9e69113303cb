#pragma once
// The other drives of the machine, the Linux stand-in for drive letters D to Z.
#include <filesystem>
#include <span>
#include <vector>

namespace tarvenix::platform {

// The folders directly inside each of `parents`, in that order and by name
// within each, that lie on another device than "/" (mount points of removable
// or second disks); at most 23, the number of letters from D to Z. Folders
// that cannot be read are left out.
std::vector<std::filesystem::path> other_drive_roots(std::span<const std::filesystem::path> parents);

// The same for /media/$USER, /run/media/$USER and /mnt.
std::vector<std::filesystem::path> other_drive_roots();

}  // namespace tarvenix::platform
