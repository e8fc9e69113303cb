#pragma once
// Where the program keeps its per-user data, and where the business database
// "tarvenix.db" lies inside it.
#include <filesystem>
#include <string_view>

#include "core/result.h"

namespace tarvenix {

// The application identifier; it names the per-user data folder.
inline constexpr std::string_view kAppIdentifier = "com.vantorelli.tarvenixpro";

// The per-user application-data folder: $XDG_DATA_HOME/<identifier> when that
// variable holds an absolute path, else <home>/.local/share/<identifier>, the
// home folder being $HOME or the account's entry in the password database.
// Does not create the folder. Fails only when no home folder can be found.
Result<std::filesystem::path> app_data_dir();

// Creates `dir` and any missing parents, each new folder with mode 0700.
// Existing folders are left as they are. Returns false when `dir` is not a
// folder afterwards.
bool ensure_private_dir(const std::filesystem::path& dir);

// The full path of "tarvenix.db" in the application-data folder, which is
// created on the way (a failure to create it is left for the open to report).
// Fails with "Failed to resolve app_data_dir: <cause>".
Result<std::filesystem::path> live_db_path();

}  // namespace tarvenix
