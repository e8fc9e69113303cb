#pragma once
// Environment variables and the user's folders, the Linux stand-ins for the
// Windows locations the program was specified against.
#include <filesystem>
#include <optional>
#include <string>

namespace tarvenix::platform {

// The variable's value, or nothing when unset. An empty value counts as set.
std::optional<std::string> env(const char* name);

// The variable's value when set and not empty.
std::optional<std::string> env_nonempty(const char* name);

// The variable's value when set and valid UTF-8 (what Windows calls valid
// text); an empty value counts as set.
std::optional<std::string> env_text(const char* name);

// $HOME, else the password database's home folder, else "/".
std::filesystem::path home_dir();

// $XDG_DATA_HOME, else $HOME/.local/share (the roaming application-data folder).
std::filesystem::path user_data_home();

// $XDG_STATE_HOME, else $HOME/.local/state (window state and other UI leftovers).
std::filesystem::path user_state_home();

}  // namespace tarvenix::platform
