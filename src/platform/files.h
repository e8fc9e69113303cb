#pragma once
// File helpers shared by the host.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tarvenix::platform {

// Writes `data` to a fresh temporary file beside `target` (created
// exclusively), flushes it to disk, renames it over the target and flushes
// the folder (best effort). Returns the failure's description, or nothing.
std::optional<std::string> write_file_atomically(const std::filesystem::path& target, std::string_view data,
                                                 unsigned mode = 0644);

// Reads a whole file; nothing when it cannot be read.
std::optional<std::string> read_file(const std::filesystem::path& path);

// Creates the folder and its parents with the mode for new levels; false on failure.
bool make_dirs(const std::filesystem::path& dir, unsigned mode = 0700);

}  // namespace tarvenix::platform
