#pragma once
// The Windows folders and names the backup engine was designed around, and
// their Linux stand-ins. Each Windows variable keeps its meaning: when it is
// set, its value is used as on Windows (so tests point it at temporary
// folders); otherwise the Linux equivalent applies.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tarvenix::platform {

// A base folder and the Windows variable that names it.
struct NamedFolder {
  std::string variable;
  std::filesystem::path folder;
};

// The bases of the shared data folders, in the order ProgramData, PUBLIC,
// LOCALAPPDATA. A variable set to valid, non-empty text gives its value when
// that is an absolute path and no entry otherwise; an unset (or empty) one
// gives /var/lib for ProgramData, no entry for PUBLIC, and the XDG data folder
// for LOCALAPPDATA.
std::vector<NamedFolder> shared_data_bases();

// Where the Windows build's fixed "C:\…" folders lie: $SystemDrive when it is
// an absolute path, else "/".
std::filesystem::path system_drive_root();

// The user's profile folder: $USERPROFILE when it is an absolute path, else
// the home folder.
std::filesystem::path user_profile_dir();

// The computer's name: $COMPUTERNAME when it is set to valid text (an empty
// value included), else the host name; nothing when neither is available.
std::optional<std::string> computer_name();

// The temporary folder: $TMPDIR when it is an absolute path, else /tmp.
std::filesystem::path temp_dir();

// The user's own temporary folder, for files no other user may touch:
// $TMPDIR when it is an absolute path, else $XDG_CACHE_HOME when it is one,
// else ~/.cache.
std::filesystem::path user_temp_dir();

}  // namespace tarvenix::platform
