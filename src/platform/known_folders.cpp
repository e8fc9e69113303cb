/*
 * Environment variables become folders here, and each public function picks its own fallback.
 * folder_variable sorts a variable into three states; absolute_variable_or folds two of them into
 * "use the fallback", while shared_data_bases keeps them apart because an unusable value must
 * suppress its entry. Nothing is cached in these functions.
 */
#include "platform/known_folders.h"

#include <unistd.h>

#include "platform/env.h"

namespace tarvenix::platform {
namespace {

// A Windows folder variable: unset (or empty, which Windows cannot hold),
// unusable (not valid text, or not an absolute path), or a folder.
enum class Setting { Unset, Unusable, Folder };

Setting folder_variable(const char* name, std::filesystem::path& out) {
  auto raw = env_nonempty(name);
  if (!raw) return Setting::Unset;
  auto text = env_text(name);
  // The non-empty check above guarantees a first character to look at; a value such as "relative"
  // ends here as Unusable.
  if (!text || (*text)[0] != '/') return Setting::Unusable;
  out = *text;
  return Setting::Folder;
}

std::filesystem::path absolute_variable_or(const char* name, std::filesystem::path fallback) {
  std::filesystem::path folder;
  return folder_variable(name, folder) == Setting::Folder ? folder : fallback;
}

}  // namespace

std::vector<NamedFolder> shared_data_bases() {
  struct Base {
    const char* variable;
    std::optional<std::filesystem::path> unset;
  };
  const Base bases[] = {{"ProgramData", "/var/lib"}, {"PUBLIC", std::nullopt}, {"LOCALAPPDATA", user_data_home()}};
  std::vector<NamedFolder> out;
  for (const auto& base : bases) {
    std::filesystem::path folder;
    Setting setting = folder_variable(base.variable, folder);
    // ProgramData set to "relative" matches neither branch and yields no entry, whereas an unset
    // ProgramData yields /var/lib.
    if (setting == Setting::Folder) out.push_back({base.variable, folder});
    else if (setting == Setting::Unset && base.unset) out.push_back({base.variable, *base.unset});
  }
  return out;
}

std::filesystem::path system_drive_root() { return absolute_variable_or("SystemDrive", "/"); }

std::filesystem::path user_profile_dir() { return absolute_variable_or("USERPROFILE", home_dir()); }

std::optional<std::string> computer_name() {
  if (auto name = env_text("COMPUTERNAME")) return name;
  char host[256] = {};
  // The zeroed buffer and the one byte held back keep the name terminated even if gethostname
  // fills all it was offered.
  if (::gethostname(host, sizeof host - 1) != 0) return std::nullopt;
  return std::string(host);
}

std::filesystem::path temp_dir() { return absolute_variable_or("TMPDIR", "/tmp"); }

std::filesystem::path user_temp_dir() {
  return absolute_variable_or("TMPDIR", absolute_variable_or("XDG_CACHE_HOME", home_dir() / ".cache"));
}

}  // namespace tarvenix::platform
