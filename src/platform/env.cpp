/*
 * Reads environment variables as owned strings and builds the user's folder paths from them. The
 * two filtering readers start from env, and the XDG folders fall back to a path below home_dir
 * when their variable is unset, empty or relative.
 */
#include "platform/env.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/text.h"

namespace tarvenix::platform {

std::optional<std::string> env(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

std::optional<std::string> env_nonempty(const char* name) {
  auto value = env(name);
  if (!value || value->empty()) return std::nullopt;
  return value;
}

std::optional<std::string> env_text(const char* name) {
  auto value = env(name);
  if (!value || !valid_utf8(*value)) return std::nullopt;
  return value;
}

std::filesystem::path home_dir() {
  if (auto home = env_nonempty("HOME")) return *home;
  if (const passwd* pw = getpwuid(getuid()); pw != nullptr && pw->pw_dir != nullptr) return pw->pw_dir;
  return "/";
}

// With HOME=/home/u and XDG_DATA_HOME=data, the relative value is passed over and the result is
// /home/u/.local/share. env_nonempty guarantees the first character that is tested.
static std::filesystem::path xdg_dir(const char* variable, const char* fallback) {
  // The XDG rules ignore relative values.
  if (auto value = env_nonempty(variable); value && (*value)[0] == '/') return *value;
  return home_dir() / fallback;
}

std::filesystem::path user_data_home() { return xdg_dir("XDG_DATA_HOME", ".local/share"); }

std::filesystem::path user_state_home() { return xdg_dir("XDG_STATE_HOME", ".local/state"); }

}  // namespace tarvenix::platform
